#ifndef STANDINS_CIMHOST_CIMHOST_H
#define STANDINS_CIMHOST_CIMHOST_H

// The small part of a CMPI CIM server this machine lacks: it loads a CMPI provider (dlopen, or
// factories linked in), calls its four factories with a broker of its own and runs requests
// through the MI function tables, as a server would. Its broker implements the encapsulated
// objects (strings, arrays, paths, instances, arguments, datetimes, enumerations, results,
// contexts), thread attach/detach, indication delivery, the instance and association up-calls
// (answered by the loaded provider itself), classPathIsA over a class/superclass table, and the
// memory functions mark and release.
//
// Memory: objects the broker makes belong to the thread that makes them and are freed as a server
// frees them: a request's at the end of the host's request, those made after a mark when it is
// released, the rest when the thread ends. Attaching and detaching a thread frees nothing of the
// thread's, so a thread of the provider's own that delivers indications keeps whatever it does not
// release; the host counts what a thread holds (threadObjectsForTesting,
// deliveringThreadObjectsForTesting). That includes what the broker makes for itself on the
// caller's thread: prepareAttachThread reads each entry of the context it clones as a server
// does, its name a new string object of the calling thread (the request context carries three
// entries). The clone itself belongs to no thread; the detach of a thread attached with it
// consumes it, and an attach with a consumed context is refused (CMPI_RC_ERR_INVALID_HANDLE).
//
// Text forms (stable, for golden comparisons): a path is "namespace:Class.key=\"value\",..." with
// keys in name order; an instance is its path line then "  name = value" per property in name
// order; arrays are "{a,b}"; references are their path text.
//
// Threads: requests may run on several threads at once; indication delivery may come from any
// thread and is guarded by the host's own mutex.

#include "cim/adap/cmpi/Cmpi.h"

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

namespace cimhost {

struct ProviderEntries {
    CMPIInstanceMIFactory instance = nullptr;
    CMPIMethodMIFactory method = nullptr;
    CMPIAssociationMIFactory association = nullptr;
    CMPIIndicationMIFactory indication = nullptr;
};

// A command-line text the host refuses before it runs anything: a malformed object path or method
// argument. `position` is the 0-based index in `text` of the fault.
class InputError : public std::invalid_argument {
public:
    InputError(std::string text, std::size_t position, std::string reason);
    const std::string& text() const { return m_Text; }
    std::size_t position() const { return m_Position; }
    const std::string& reason() const { return m_Reason; }
    // "<what> at character N: <reason>", then the text and a caret under the fault.
    std::string describe(const std::string& what) const;

private:
    std::string m_Text;
    std::size_t m_Position;
    std::string m_Reason;
};

// Throw InputError unless `text` is a well-formed object path, "[namespace:]Class[.key=value,...]"
// (a value is a quoted text, backslash escaping '"' and '\', or a bare number or boolean), or a
// method argument or property, "name=value", "name:type=value" or "name:type[]=v1|v2|..." with a
// known type and values of that type.
void checkPath(const std::string& text);
void checkArgument(const std::string& text);

// What a request answered: the status and the returned items in text form.
struct Answer {
    int rc = 0;
    std::string message;
    std::vector<std::string> items;
    // Per item, the CMPI types of its path's keys, in name order: "name=pathType" and, for an
    // instance, "/propertyType" of its property of that name ("-" when it has none), joined by
    // ";" (e.g. "DeviceID=string/string;ResourceType=uint16/uint16"); "" for other data.
    std::vector<std::string> keyTypes;
    bool done = false;  // the provider called returnDone
};

class Host {
public:
    // Factories of the provider `name` in the library at `path`; throws std::runtime_error when
    // the library or a factory cannot be found. The library stays loaded for the process.
    static ProviderEntries load(const std::string& path, const std::string& name);

    // Whether the broker offers its memory functions (a broker may leave them out).
    enum class Memory { OFFERED, NOT_OFFERED };

    explicit Host(ProviderEntries entries, Memory memory = Memory::OFFERED);
    ~Host();
    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;

    // Calls the four factories (each with `rc`); answers the first non-zero factory status.
    Answer createMIs();
    // Calls the four clean-ups; answers the statuses in order, e.g. "0 0 0 0". `afterFirst`, when
    // given, runs between the first clean-up and the others, as another server thread's work.
    std::string cleanupAll(bool terminating, const std::function<void()>& afterFirst = {});
    // The five calls of a CIM server's stop thread, each with the terminating flag: the instance,
    // association and method clean-up, disableIndications and the indication clean-up. Answers
    // their statuses in order, e.g. "0 0 0 1 0" ("-" for a call of an MI whose factory the host
    // has not seen return, which it does not make). A server ends its process (exit()) right
    // after.
    std::string stopCalls();
    // What a server's stop did (stop, stopAsServer).
    struct ServerStop {
        // Per stop thread, in the order they started: the statuses of its stopCalls and the wall
        // time from its start to the end of its calls.
        std::vector<std::string> statuses;
        std::vector<std::chrono::nanoseconds> callTimes;
        // Stop threads that reached exit() while the process lived: the first ends it; each other
        // one would have run exit() beside it. A thread whose calls end more than EXIT_TIME after
        // the first got there finds no process (in a real server it never returns).
        int processEnds = 0;
    };
    // How long a server's process takes to end once its first stop thread calls exit() (the exit
    // handlers and static destructors of every library loaded): no stop thread whose calls end
    // later than that after the first reaches exit().
    static constexpr std::chrono::milliseconds EXIT_TIME{100};
    // Stops the provider as a CIM server stops on a signal: `threads` threads, started at once,
    // each making stopCalls while whatever else runs (requests, the provider's deliveries) goes on.
    // That server ends its process as soon as one of them has made its calls: `atProcessEnd` runs
    // then, on that thread, as exit() and its static destructors would, while the others may still
    // be in theirs (no real exit). Returns once all have ended.
    ServerStop stop(int threads, const std::function<void()>& atProcessEnd);
    // Stops the provider as a CIM server stops it on a signal that it sends again every `resend`
    // for as long as the process lives: each signal starts a new stop thread, which makes
    // stopCalls and then ends the process (as stop() records it). No signal follows the process's
    // end; whatever else runs goes on. Returns once every stop thread started has ended.
    ServerStop stopAsServer(std::chrono::milliseconds resend, const std::function<void()>& atProcessEnd);
    // The interval at which the server sends its stop signal again.
    static constexpr std::chrono::milliseconds SERVER_RESEND{1000};

    void addClass(const std::string& className, const std::string& superClass);
    // Files `className` as a class the loaded provider serves in `nameSpace` (a server's provider
    // registration of instance, method and association classes; names compare in any case, a
    // namespace's one leading '/' aside). Once a namespace has a class filed, a request naming a
    // class of that namespace that is not filed there (the request's class, an association
    // class it filters by) answers
    // CIM_ERR_INVALID_CLASS (5) with the class name, and the provider is not asked. Requests of
    // namespaces without any class filed go to the provider as they are.
    void registerClass(const std::string& nameSpace, const std::string& className);
    // Files the classes of a registration file: "namespace class" per line, '#' starts a comment.
    // False when the file cannot be read.
    bool loadRegistration(const std::string& file);

    Answer enumerateInstances(const std::string& path, const std::vector<std::string>& properties = {},
                              bool withList = false);
    Answer enumerateInstanceNames(const std::string& path);
    Answer getInstance(const std::string& path, const std::vector<std::string>& properties = {},
                       bool withList = false);
    Answer deleteInstance(const std::string& path);
    // `arguments` here and for invokeMethod: "name=value" (a string), "name:type=value" (type one
    // of uint8 .. sint64, boolean, real32, real64, char16, datetime, ref, instance, string, null)
    // or "name:type[]=v1|v2|..." (an array of that type, its elements split at "|"; "name:type[]="
    // is an empty array, "name:ref[]=PATH|PATH" an array of references). An instance is written
    // as a path: an embedded instance of its class whose properties are the path's keys.
    Answer modifyInstance(const std::string& path, const std::vector<std::string>& arguments);
    Answer createInstance(const std::string& path, const std::vector<std::string>& arguments);
    // Items: "return = <value>", then "out <name> = <value>" per output argument.
    //
    // Every request throws InputError for a malformed path or argument before it calls the
    // provider. A value of type CMPI_null (type code 0) that the provider hands over (property,
    // key, argument, array element or returned data) fails the request with status 1, as a
    // server that cannot write such a value fails it.
    Answer invokeMethod(const std::string& path, const std::string& method,
                        const std::vector<std::string>& arguments);
    Answer associators(const std::string& path, const char* assocClass, const char* resultClass,
                       const char* role, const char* resultRole);
    Answer associatorNames(const std::string& path, const char* assocClass, const char* resultClass,
                           const char* role, const char* resultRole);
    Answer references(const std::string& path, const char* resultClass, const char* role);
    Answer referenceNames(const std::string& path, const char* resultClass, const char* role);
    Answer execQuery(const std::string& path, const std::string& query);

    // Indications: filter operations with a fixed filter, then enable/disable.
    Answer activateFilter(const std::string& classPath);
    Answer enableIndications();
    Answer disableIndications();
    // Indications delivered so far (text form, namespace first), and a wait for at least `count`
    // of them within `milliseconds`.
    std::vector<std::string> indications();
    // Forgets the indications delivered so far (a long run's texts would otherwise pile up here).
    void forgetIndications();
    bool waitForIndications(std::size_t count, int milliseconds);
    // While held, every indication up-call waits inside the server (as one that hands the
    // indication to another process may); releasing lets them finish. A wait for an up-call that
    // waits there, true when one does within `milliseconds`.
    void holdDeliveries(bool hold);
    bool waitForHeldDelivery(int milliseconds);
    // The same for the instance up-calls a provider makes while it serves a request (the broker's
    // enumerateInstances, enumerateInstanceNames and getInstance): while held, each waits inside
    // the server before it does anything.
    void holdUpcalls(bool hold);
    bool waitForHeldUpcall(int milliseconds);
    // From now on every indication up-call takes at least `cost` before it returns, as in a
    // server that takes a few hundred indications a second (about 3 ms each); 0 (the default, as
    // is a negative cost) returns at once. The time passes outside the host's mutex: requests and
    // other deliveries go on meanwhile. A delivery already in its up-call keeps the cost it began
    // with.
    void setDeliveryCost(std::chrono::microseconds cost);
    int attachCount();
    // Attaches refused because their context had been consumed by a detach.
    int refusedAttachCount();
    // The host's broker, for code that converts outside a request (benchmarks); objects it makes
    // on this thread live until freeThreadObjects or the thread ends.
    const CMPIBroker* broker();
    static void freeThreadObjects();
    // Test hooks: the objects the broker made that the calling thread still holds; and those the
    // thread of the last indication delivery held when the indication reached the server (its
    // own included).
    static std::size_t threadObjectsForTesting();
    std::size_t deliveringThreadObjectsForTesting();

    // Internal, used by the broker's C functions.
    struct Impl;

private:
    std::unique_ptr<Impl> m_Impl;
};

// Text of one value as the host prints it.
std::string dataText(const CMPIData& data);

} // namespace cimhost

#endif // STANDINS_CIMHOST_CIMHOST_H
