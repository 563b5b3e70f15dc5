#ifndef CIM_PROV_PROVIDERKIT_H
#define CIM_PROV_PROVIDERKIT_H

// The provider kit: what a CIM provider is made of, written once. A provider on the kit is a
// class's keys, properties, methods and indications as rows of data, plus small handlers for what
// a row cannot say. The kit owns the frames around them: the read hold, the snapshot, key
// formatting and parsing, the method frame with its exception conversion, and the lifecycle
// indication hooks. A class's own rules (how it parses its keys, how it reads a RAID level,
// signed or unsigned arithmetic) stay in its rows and handlers; the kit does not unify them.
//
// ---- Contract ----
// Ownership: rows are static data of the provider's source, borrowed by the kit for the
//   provider's life (ClassRows itself is copied). A snapshot is a plain value the provider's snapshot() fills; it owns its
//   texts and may borrow repository objects only as the request's look-ups (valid until the
//   request ends, never across requests). Lists returned by all()/byKey() belong to the kit.
// Locks, step by step:
//   instances (getInstance, enumerateInstances, instanceNames): InstanceProvider takes ONE
//     repository read hold; all()/byKey(), snapshot() and every property reader run inside it.
//   methods (MethodFrame::run): (1) the target is resolved and its snapshot copied under one read
//     hold; (2) the hold is released; (3) the handler runs with no repository lock: it may send
//     card commands and open update transactions (through their guard); (4) after a card command
//     it resolves any object it writes again by OID (resolveAgain) instead of using a pointer
//     taken before the command.
//   indications (LifecycleHooks): on the committing thread, inside the distributor's delivery;
//     the hooks only read (no card I/O, no transaction, no CIM server up-call).
// What a row may do: read its snapshot; format texts; answer "no value" (the property is left
//   out). What a row may not do: take a lock, send a card command, write the repository, keep a
//   pointer past the request, or throw for a value that is merely absent.
// Failures: a reader or snapshot() that cannot describe an object throws env::QelaException
//   (QVK_VERIFY); the instance templates convert it as InstanceProvider says. A method handler's
//   exceptions are converted by its row's FailurePolicy, the frame's by the frame's policy.
// Threads: the kit's types keep no state of their own between requests; a Request belongs to the
//   one thread that handles the request.
//
// ---- Writing a provider on the kit (guide) ----
// 1. Define the snapshot: a struct of the values the class shows, filled from one stored object.
// 2. Write the rows top to bottom as the class is described: a KeyCodec for the key property, the
//    key rows, then the property rows (name, CIM type, reader). A reader returns Value() when the
//    property has no value, so the property is left out.
// 3. Derive from RowProvider<Snapshot>, pass the ClassRows, and write the three small handlers:
//    all() (the objects an enumeration lists), byKey() (the objects a parsed key names) and
//    snapshot(). A provider with methods adds a MethodFrame and its MethodRows (handlers take a
//    MethodCall over the target's snapshot); a listening provider adds LifecycleHooks with a
//    ListenRow.
// Worked example (the storage configuration capabilities of every controller):
//
//     struct Caps { std::string sas; };
//     const KeyCodec CAPS_KEY{"InstanceID", KeyForm::BEFORE_SUFFIX,
//                             "_Storage_Configuration_Service_Capabilities",
//                             {"Parsing of Object Path Failed", env::TRACE_INFO, false, false,
//                              AbsentKey::FAILS}};
//     const PropertyRow<Caps> CAPS_KEYS[] = {
//         {"InstanceID", STRING, [](const Caps& c) -> Value { return CAPS_KEY.format(c.sas); }}};
//     const PropertyRow<Caps> CAPS_PROPS[] = {
//         {"ComputerSystem_Name", STRING, [](const Caps& c) -> Value { return c.sas; }},
//         {"ElementName", STRING, constant("Storage Configuration Capabilities")},
//         {"SupportedStorageElementTypes", UINT16, constantList({"2"})}};
//     const ClassRows<Caps> CAPS_ROWS{"StorageConfigurationCapabilitiesProvider",
//                                     "StorageConfigurationCapabilities", CAPS_KEY, rows(CAPS_KEYS),
//                                     rows(CAPS_PROPS)};
//
//     class StorageConfigurationCapabilitiesProvider : public RowProvider<Caps> {
//         ObjectList all() override;                      // the controller-line controllers
//         ObjectList byKey(const ParsedKey& key) override; // the controller of SAS key.head
//         Caps snapshot(fwk::dtype::RepositoryObject* object, Request& request) override;
//     };
//
// (cim/prov/smi13/dod/blockservices/StorageConfigurationCapabilitiesProvider.cpp is that
// provider.) A provider that needs more than rows and small handlers shows what the kit lacks:
// add it here once.

#include "cim/adap/CimException.h"
#include "cim/adap/CimObjectPath.h"
#include "cim/adap/CimText.h"
#include "cim/adap/CimValue.h"
#include "cim/prov/IndicationProvider.h"
#include "cim/prov/InstanceProvider.h"
#include "cim/prov/Request.h"
#include "env/FunctionLogger.h"
#include "env/QelaException.h"
#include "env/Trace.h"
#include "fwk/dtype/OID.h"
#include "fwk/rep/Repository.h"
#include "fwk/rep/RepositoryQueryIntf.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

namespace cim {
namespace prov {
namespace kit {

using ObjectList = std::unique_ptr<fwk::rep::RepositoryObjectList>;

// ---- The request ----
// Request and RequestScope: cim/prov/Request.h.

// ---- Keys ----

// How a key text splits. Each class names its own form; the forms are kept apart on purpose.
enum class KeyForm {
    WHOLE,             // the whole text is the head; an empty text is refused
    TEXT,              // the whole text is the head, an empty one too (looked up as it is)
    BEFORE_SUFFIX,     // "<head><suffix>": the head ends where the suffix is first found
    AFTER_PREFIX,      // "<prefix>_<head>": the text after the first "_", the whole text without
                       // one (the prefix is not checked; format() writes `suffix` as the prefix)
    FIRST_UNDERSCORE,  // "<head>_<tail>" split at the first "_" ("<SAS>_<n>" of a volume)
    LAST_UNDERSCORE,   // "<head>_<tail>" split at the last "_"
};

// What an absent key property does: refused like a malformed key, fails as reading a null value
// fails (env::QelaException, code 1: the way of classes that read the key without a check), or is
// taken as an empty text.
enum class AbsentKey { REFUSED, FAILS, EMPTY_TEXT };

// A parsed key: its parts as text; the class converts them by its own rule.
struct ParsedKey {
    std::string head;
    std::string tail;
};

// What a class answers for a key it refuses (absent, empty, short or malformed): a trace at
// `level` ("<context>: <trace>", none when `trace` is null), then an empty list, or no list when
// `noList` (a getInstance then answers "not found" either way; the collection operations differ).
struct KeyRefusal {
    const char* trace;
    env::TraceLevel level;
    bool noList;
    bool withPath;  // the trace ends with " (<path>)"
    AbsentKey absent;
};

// The key of one class: its property, its text form and its refusal.
struct KeyCodec {
    const char* property;
    KeyForm form;
    const char* suffix;  // BEFORE_SUFFIX: the fixed text after the head; AFTER_PREFIX: the prefix
    KeyRefusal refusal;

    // The key text of `head` (and `tail`, for the two-part forms).
    std::string format(const std::string& head, const std::string& tail = std::string()) const;
    // The parts of `text`; nothing when the text does not have the codec's form (an empty text
    // has none but TEXT).
    std::optional<ParsedKey> split(const std::string& text) const;
    // The parts of the path's key property; nothing (after the refusal's trace) when the path has
    // no such key or the text does not have the form.
    std::optional<ParsedKey> parse(const cim::adap::CimObjectPath& path, const char* context) const;
    // The list a refused key answers: empty, or null when the refusal says so.
    ObjectList refused() const;
};

// ---- Properties ----

// What a reader answers: nothing (the property is left out), one text, or a list of texts.
class Value {
public:
    Value() = default;
    Value(std::string text) : m_Texts{std::move(text)}, m_Present(true) {}  // NOLINT: implicit on purpose
    Value(const char* text) : Value(std::string(text)) {}                  // NOLINT
    Value(std::optional<std::string> text)                                 // NOLINT
        : m_Texts(text ? std::vector<std::string>{std::move(*text)} : std::vector<std::string>{}),
          m_Present(text.has_value()) {}
    static Value list(std::vector<std::string> texts);
    // A value built already (an embedded instance): the row's type is not applied to it.
    static Value built(cim::adap::CimValue value);

    bool present() const { return m_Present; }
    // The CIM value of `type`: scalar for one text, an array for a list; an empty list is the null
    // value (as a list that never had a value added).
    cim::adap::CimValue toCim(cim::adap::CimValueType type) const;

private:
    std::vector<std::string> m_Texts;
    bool m_Present = false;
    bool m_List = false;
    std::optional<cim::adap::CimValue> m_Built;
};

template <typename Snapshot>
using Reader = std::function<Value(const Snapshot&)>;

// One property: its name, CIM type and reader.
template <typename Snapshot>
struct PropertyRow {
    const char* name;
    cim::adap::CimValueType type;
    Reader<Snapshot> read;
};

// A reader that answers `text` whatever the snapshot; and one that answers a constant list.
inline auto constant(std::string text) {
    return [text = std::move(text)](const auto&) -> Value { return text; };
}
inline auto constantList(std::initializer_list<const char*> texts) {
    std::vector<std::string> values(texts.begin(), texts.end());
    return [values = std::move(values)](const auto&) -> Value { return Value::list(values); };
}

// A view of a static array of rows.
template <typename Row>
struct Rows {
    const Row* first;
    std::size_t count;
    const Row* begin() const { return first; }
    const Row* end() const { return first + count; }
};
template <typename Row, std::size_t N>
Rows<Row> rows(const Row (&array)[N]) {
    return Rows<Row>{array, N};
}

// Adds the present values of `rows` read from `snapshot` to `properties`, in row order; a name
// already in the map keeps its first value.
template <typename Snapshot>
void addProperties(cim::adap::CimPropertyMap& properties, Rows<PropertyRow<Snapshot>> rows,
                   const Snapshot& snapshot) {
    for (PropertyRow<Snapshot> const& row : rows) {
        Value const value = row.read(snapshot);
        if (value.present())
            properties.emplace(row.name, value.toCim(row.type));
    }
}

// Everything the kit needs to know of a class.
template <typename Snapshot>
struct ClassRows {
    const char* providerName;  // "StorageConfigurationCapabilitiesProvider": prefix of trace names
    const char* classWord;     // the class after "<vendor>_"
    const KeyCodec& key;
    Rows<PropertyRow<Snapshot>> keys;
    Rows<PropertyRow<Snapshot>> properties;
};

// "<vendor>_<classWord>".
std::string creationClassName(const char* classWord);
// "<provider>::<operation>", the function-logger name of a step.
std::string stepName(const char* providerName, const char* operation);

// An instance provider whose instances are rows over a snapshot of one stored object. The kit
// writes getMappedObjectList (all() without a path, the key codec and byKey() with one) and the
// two populate hooks (keySnapshot() then the key rows, snapshot() then the other rows); the
// concrete provider writes the three handlers. Instance operations run inside a RequestScope.
template <typename Snapshot>
class RowProvider : public InstanceProvider {
public:
    // The rows are copied (their arrays and key codec stay borrowed).
    RowProvider(ProviderFacade* dispatcher, ClassRows<Snapshot> rows) : InstanceProvider(dispatcher), m_Rows(rows) {}

    std::string getCreationClassName() override { return creationClassName(m_Rows.classWord); }

    std::unique_ptr<fwk::rep::RepositoryObjectList> getMappedObjectList(
        const cim::adap::CimObjectPath* path) override {
        env::FunctionLogger fl(stepName(m_Rows.providerName, "getMappedObjectList"));
        if (path == nullptr)
            return all();
        std::optional<ParsedKey> key = m_Rows.key.parse(*path, fl.name());
        if (!key)
            return m_Rows.key.refused();
        return byKey(*key);
    }
    void populateKeyAttributes(cim::adap::CimPropertyMap& properties,
                               fwk::dtype::RepositoryObject* object) override {
        addProperties(properties, m_Rows.keys, keySnapshot(object, Request::current()));
    }
    void populateNonKeyAttributes(cim::adap::CimPropertyMap& properties,
                                  fwk::dtype::RepositoryObject* object) override {
        addProperties(properties, m_Rows.properties, snapshot(object, Request::current()));
    }

    std::unique_ptr<cim::adap::CimInstance> getInstance(const cim::adap::CimObjectPath& path) override {
        RequestScope scope;
        return InstanceProvider::getInstance(path);
    }
    std::unique_ptr<cim::adap::CimInstances> enumerateInstances(const cim::adap::CimObjectPath& path) override {
        RequestScope scope;
        return InstanceProvider::enumerateInstances(path);
    }
    std::unique_ptr<cim::adap::CimInstanceNames> instanceNames(const cim::adap::CimObjectPath& path) override {
        RequestScope scope;
        return InstanceProvider::instanceNames(path);
    }

protected:
    // The objects an enumeration lists (under the read hold).
    virtual ObjectList all() = 0;
    // The objects a parsed key names, the first being the instance (under the read hold).
    virtual ObjectList byKey(const ParsedKey& key) = 0;
    // The values of `object` the rows read (under the read hold). Throws env::QelaException when
    // the object cannot be described.
    virtual Snapshot snapshot(fwk::dtype::RepositoryObject* object, Request& request) = 0;
    // The values the key rows read; snapshot() unless a class's snapshot costs more than its keys
    // (a path listing then never builds the rest).
    virtual Snapshot keySnapshot(fwk::dtype::RepositoryObject* object, Request& request) {
        return snapshot(object, request);
    }

    const ClassRows<Snapshot>& classRows() const { return m_Rows; }

private:
    const ClassRows<Snapshot> m_Rows;
};

// ---- Methods ----

// How a step answers an exception. A step that `catches` traces each of the three kinds of
// exception at its level ("<step>: caught CimException: <text>", "... QelaException: <text>",
// "... unexpected exception"); then a CimException or env::QelaException is answered with
// `answer` (a UINT32 return code) when set, else re-thrown as a CimException of the step keeping
// its code and message; anything else is re-thrown as CimException code 1 `otherText` when set,
// else passed on untraced to the frame around the step. A step that does not catch passes every
// failure on untouched (PASS_ON).
struct FailurePolicy {
    bool catches;
    env::TraceLevel cimLevel;
    env::TraceLevel qelaLevel;
    env::TraceLevel otherLevel;
    const char* answer;
    const char* otherText;
};
inline constexpr FailurePolicy PASS_ON{false, env::TRACE_OFF, env::TRACE_OFF, env::TRACE_OFF, nullptr, nullptr};

// Runs `body` under `policy` for the step `name`.
cim::adap::CimValue runStep(const char* name, const FailurePolicy& policy,
                            const std::function<cim::adap::CimValue()>& body);

// One call of a method: the target's snapshot (copied under the read hold, which is released
// now), the arguments, and the step name for traces.
template <typename Target>
struct MethodCall {
    const Target& target;
    const cim::adap::CimPropertyMap& inArgs;
    cim::adap::CimPropertyMap& outArgs;
    const char* name;  // "<provider>::<method step>"
};

// One method of a class: its lower-case name, the step name its traces carry, how its failures
// are answered and its handler (a member of the provider P).
template <typename P, typename Target>
struct MethodRow {
    const char* name;
    const char* step;
    FailurePolicy failure;
    cim::adap::CimValue (P::*handler)(MethodCall<Target>& call);
};

// What the method frame of a class answers on its own.
struct MethodFrameRows {
    const char* step;           // "StorageVolumeProvider::executeMethod"
    const char* targetMissing;  // ERROR "<step> - Method: <method>, <targetMissing>"
    const char* missingAnswer;  // return code when the path names no target
    const char* unknownAnswer;  // return code of a method the class has not ("<step> - Unsupported method - <m>")
    FailurePolicy failure;      // the frame's own conversion
};

// A UINT32 method return value.
cim::adap::CimValue returnCode(const std::string& code);

// The required in-parameter `name`: null (traced "<step>: Parameter <name> not found" or "...
// is Null" at DEBUG) when absent or null.
const cim::adap::CimValue* requiredParameter(const cim::adap::CimPropertyMap& inArgs, const char* name,
                                             const char* step);

// The extrinsic-method frame of provider P over target snapshots `Target`. P offers, publicly,
// `Target target(fwk::dtype::RepositoryObject* object, Request& request)` (run under the read
// hold; throws env::QelaException when the object cannot be a target) and the handlers its rows
// name.
//   1. under one read hold: P::getMappedObjectList(path), the first object's target(object);
//   2. the hold released, the row whose name is the lower-cased method name runs its handler
//      under its row's FailurePolicy, the whole under the frame's policy.
// A path that names nothing answers missingAnswer before the method name is looked at.
template <typename P, typename Target>
class MethodFrame {
public:
    MethodFrame(const MethodFrameRows& frame, Rows<MethodRow<P, Target>> methods) : m_Frame(frame), m_Methods(methods) {}

    cim::adap::CimValue run(P& provider, const cim::adap::CimObjectPath& path, const std::string& methodName,
                            const cim::adap::CimPropertyMap& inArgs, cim::adap::CimPropertyMap& outArgs) const {
        env::FunctionLogger fl(m_Frame.step);
        RequestScope scope;
        return runStep(fl.name(), m_Frame.failure, [&]() -> cim::adap::CimValue {
            std::optional<Target> target;
            {
                fwk::rep::RepositoryReadLock hold;
                std::unique_ptr<fwk::rep::RepositoryObjectList> list = provider.getMappedObjectList(&path);
                if (list != nullptr && !list->empty())
                    target.emplace(provider.target(list->front(), scope.request()));
            }
            if (!target) {
                env::Trace::traceErrorFormat("%s - Method: %s, %s", fl.name(), methodName.c_str(),
                                             m_Frame.targetMissing);
                return returnCode(m_Frame.missingAnswer);
            }
            std::string const lower = cim::adap::toLowerAscii(methodName);
            for (MethodRow<P, Target> const& row : m_Methods) {
                if (lower != row.name)
                    continue;
                env::FunctionLogger step(row.step);
                MethodCall<Target> call{*target, inArgs, outArgs, step.name()};
                return runStep(step.name(), row.failure, [&]() { return (provider.*row.handler)(call); });
            }
            env::Trace::traceErrorFormat("%s - Unsupported method - %s", fl.name(), methodName.c_str());
            return returnCode(m_Frame.unknownAnswer);
        });
    }

private:
    const MethodFrameRows& m_Frame;
    Rows<MethodRow<P, Target>> m_Methods;
};

// The stored object of `oid` as T, looked up again (after a card command, before writing): null
// when it is gone or of another type. Takes and releases its own read hold.
template <typename T>
T* resolveAgain(const fwk::dtype::OID& oid) {
    fwk::rep::RepositoryReadLock hold;
    return dynamic_cast<T*>(fwk::rep::RepositoryQueryIntf::getInstance(oid, true));
}

// ---- Indications ----

// What a listening provider listens to and says about its objects.
struct ListenRow {
    const char* providerName;           // prefix of the hooks' trace names
    const std::type_info* type;         // the repository class listened to (null: none, no registration)
    std::string description;            // given at registration
    // The identifying text of an indication about `object` (as a rule its controller's SAS
    // address); `step` names the calling step for the checks' messages.
    std::function<std::string(fwk::dtype::RepositoryObject* object, const char* step)> idText;
    // Whether `object` is one of the class's instances (empty: all objects of `type` are).
    std::function<bool(fwk::dtype::RepositoryObject* object)> concerns;
    // DEBUG trace "<step> - <skipped>" when an event's object is not one of them (null: none).
    const char* skipped;
};

// The default lifecycle hooks of a listening instance provider: an indication describes the
// object by the provider's own populate hooks (keys, the path on the local host and the
// dispatcher's namespace, the other properties) and carries the row's idText; a change describes
// the previous version by the non-key hook. An object the row's concerns() refuses raises
// nothing. Derive a provider from its instance base and LifecycleHooks, handing both to it.
class LifecycleHooks : public IndicationProvider {
public:
    // `instances` is the provider itself (its instance side), borrowed for the provider's life;
    // the row is copied.
    LifecycleHooks(InstanceProvider& instances, ListenRow row) : m_Instances(instances), m_Row(std::move(row)) {}

    void registerAsListener() override;
    void populateIndicationEvent(fwk::dtype::OID oid, cim::adap::CimObjectPath& path,
                                 cim::adap::CimPropertyMap& properties, std::string& idText) override;
    void populateIndicationChangeEvent(fwk::dtype::RepositoryObject* previous,
                                       cim::adap::CimPropertyMap& properties) override;

private:
    InstanceProvider& m_Instances;
    const ListenRow m_Row;
};

} // namespace kit
} // namespace prov
} // namespace cim

#endif // CIM_PROV_PROVIDERKIT_H
