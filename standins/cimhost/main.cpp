// cimhost: runs a CMPI provider library the way a CIM server would, for one command.

#include "standins/cimhost/CimHost.h"
#include "standins/cimhost/CommandLine.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace {

// Printed as it stands by --help. It repeats the verbs and argument forms that COMMANDS, check and
// the dispatch in main hold separately, so a change to one of them has to be made here too.
const char HELP[] = R"(usage: cimhost [--lib PATH] [--provider NAME] [--registration FILE] COMMAND ARGS...
       cimhost --help

Runs one request through a CMPI provider library, as a CIM server would.

  ei  PATH [PROP...]        enumerate instances (with properties: only those)
  ein PATH                  enumerate instance names
  gi  PATH [PROP...]        get an instance
  im  PATH METHOD [ARG...]  invoke a method; ARG is name=value (a string), name:type=value or
                            name:type[]=v1|v2|... (an array, split at "|"; name:type[]= is
                            empty), type one of uint8 uint16 uint32 uint64 sint8 sint16 sint32
                            sint64 boolean real32 real64 char16 datetime ref string null
  ci  PATH [ARG...]         create an instance with the properties ARG (written as for im)
  mi  PATH [ARG...]         modify an instance: set the properties ARG (written as for im)
  a   PATH [ASSOC]          associators             an  PATH [ASSOC]   associator names
  r   PATH [ASSOC]          references              rn  PATH [ASSOC]   reference names
  watch CLASSPATH[,CLASSPATH...] SECONDS [ACTION...]
                            activate a filter for each indication class, enable indications,
                            then make the simulated card act, and print the indications that
                            arrive within SECONDS. ACTION (simulated card only):
                              fail:CTRL:DRIVE  pull:CTRL:DRIVE  insert:CTRL:DRIVE
                              create:CTRL:DRIVE[,DRIVE...][:LEVEL]  delete:CTRL:TARGET
  summary                   registered profiles, software identity, and the controllers,
                            pools, volumes, extents, drives and logs, one line each, and what
                            the first controller is tied to by each association class

PATH is namespace:Class[.key="value",...], e.g. root/pg_interop:QVK_RegisteredProfile; a text
value is quoted, a number or boolean may stand bare.
--lib      the provider library (default libveltoint13cmpi.so)
--provider the provider's name (default QVK_SMIS13_DOD_Provider)
--registration
           the classes the provider serves, "namespace class" per line (default registration.txt
           beside this program, when there); a class of a listed namespace that is not listed
           answers status 5 (CIM_ERR_INVALID_CLASS) without asking the provider

Exit status: the request's CIM status (0 success); 2 for a command line the host refuses (it then
loads nothing); 1 when the provider cannot be loaded.
)";

// CIM status codes by number, for the status lines.
const char* const STATUS_NAMES[] = {
    "CIM_ERR_OK", "CIM_ERR_FAILED", "CIM_ERR_ACCESS_DENIED", "CIM_ERR_INVALID_NAMESPACE",
    "CIM_ERR_INVALID_PARAMETER", "CIM_ERR_INVALID_CLASS", "CIM_ERR_NOT_FOUND", "CIM_ERR_NOT_SUPPORTED",
    "CIM_ERR_CLASS_HAS_CHILDREN", "CIM_ERR_CLASS_HAS_INSTANCES", "CIM_ERR_INVALID_SUPERCLASS",
    "CIM_ERR_ALREADY_EXISTS", "CIM_ERR_NO_SUCH_PROPERTY", "CIM_ERR_TYPE_MISMATCH",
    "CIM_ERR_QUERY_LANGUAGE_NOT_SUPPORTED", "CIM_ERR_INVALID_QUERY", "CIM_ERR_METHOD_NOT_AVAILABLE",
    "CIM_ERR_METHOD_NOT_FOUND"};

// Code 5 gives "status 5 CIM_ERR_INVALID_CLASS: " and the message. Code 0, negative codes and
// codes past the table's last entry, 17, are shown by number alone, which keeps the index within
// the table.
std::string statusLine(const cimhost::Answer& a) {
    std::string line = "status " + std::to_string(a.rc);
    if (a.rc > 0 && a.rc < static_cast<int>(sizeof STATUS_NAMES / sizeof STATUS_NAMES[0]))
        line += std::string(" ") + STATUS_NAMES[a.rc];
    return line + ": " + a.message;
}

// Items are printed even when the status is not 0, so a partial answer is still seen. The status
// is handed back so that callers can use it as the exit status or stop on it.
int print(const cimhost::Answer& a) {
    for (auto const& item : a.items)
        std::cout << item << "\n";
    if (a.rc != 0)
        std::cout << statusLine(a) << "\n";
    return a.rc;
}

// Gives the host's optional string parameters a null when the argument was left out. The pointer
// refers into `args`, which must outlive the call it is passed to.
const char* optional(const std::vector<std::string>& args, std::size_t i) {
    return i < args.size() ? args[i].c_str() : nullptr;
}

// One line for an instance text: the key values that tell it from the others (its path's keys
// without the class-name keys), then "Name=value" of each listed property the text holds
// ("  Name = value" lines).
std::string oneLine(const std::string& instance, const std::vector<std::string>& properties) {
    // Only the first line is searched for keys, so a bare object path, as
    // printControllerNeighbours passes, works as well as a full instance text.
    std::string const path = instance.substr(0, instance.find('\n'));
    std::string line;
    // Walks the quoted keys: `at` stands on the '.' or ',' before a key. For
    // root/qvk:X.CreationClassName="X",DeviceID="0_3" the first key is dropped and the result is
    // 0_3.
    std::string::size_type at = path.find('.');
    while (at != std::string::npos && at + 1 < path.size()) {
        std::string::size_type const equals = path.find("=\"", at + 1);
        if (equals == std::string::npos)
            break;
        std::string::size_type const close = path.find('"', equals + 2);
        if (close == std::string::npos)
            break;
        std::string const name = path.substr(at + 1, equals - at - 1);
        // A substring test, so that SystemCreationClassName is dropped as well.
        if (name.find("CreationClassName") == std::string::npos)
            line += (line.empty() ? "" : " ") + path.substr(equals + 2, close - equals - 2);
        // The search for the comma starts at the closing quote, so a comma inside a value does not
        // split it.
        at = path.find(',', close);
    }
    for (auto const& name : properties) {
        // The newline and two blanks anchor the name at the start of its line; without them "Name"
        // would also match inside "ElementName".
        std::string const key = "\n  " + name + " = ";
        std::string::size_type const found = instance.find(key);
        if (found == std::string::npos)
            continue;
        std::string::size_type const from = found + key.size();
        // On a last line without a newline, find gives npos and the length becomes huge; substr
        // cuts it to the end of the text.
        line += ", " + name + "=" + instance.substr(from, instance.find('\n', from) - from);
    }
    return line;
}

// The controller classes: a provider that lists none of these found no controller.
const char* const CONTROLLER_CLASSES[] = {"QVK_QuorvanHBA", "QVK_IntegratedRAIDController",
                                          "QVK_InitiatorTargetController"};

// The text of property `name` of an instance text ("  Name = value" line); empty when it has none.
std::string propertyOf(const std::string& instance, const std::string& name) {
    // Relies on the same line layout as oneLine, so the two must change together.
    std::string const key = "\n  " + name + " = ";
    std::string::size_type const found = instance.find(key);
    if (found == std::string::npos)
        return std::string();
    std::string::size_type const from = found + key.size();
    return instance.substr(from, instance.find('\n', from) - from);
}

// The chassis an element instance sits in: its ChassisTag, or for a class without one (the
// alarms) its SystemName and the enclosure part of its DeviceID ("<enclosure>_<index>").
std::string chassisOf(const std::string& element) {
    // The result is compared with an enclosure's Tag. An alarm with SystemName "S1" and DeviceID
    // "2_5" gives "S1_2"; a DeviceID without '_' is taken whole.
    std::string const tag = propertyOf(element, "ChassisTag");
    if (!tag.empty())
        return tag;
    std::string const device = propertyOf(element, "DeviceID");
    return propertyOf(element, "SystemName") + "_" + device.substr(0, device.find('_'));
}

// The values of property `property` of the instances of `className` in the chassis `tag`, in the
// order they are listed, joined by `between`.
std::string chassisValues(cimhost::Host& host, const std::string& tag, const char* className, const char* property,
                          const char* between) {
    // Lists the whole class on each call and filters here, so the summary makes five such requests
    // for each enclosure. The status is not looked at: a request that fails without items just
    // leaves the value blank.
    cimhost::Answer const elements = host.enumerateInstances(std::string("root/qvk:") + className);
    std::string values;
    for (auto const& element : elements.items)
        if (chassisOf(element) == tag)
            values += (values.empty() ? "" : between) + propertyOf(element, property);
    return values;
}

// The health of an enclosure's elements: ", ESMs=" and the OperationalStatus of each services
// module (joined by ","), then ", PowerSupplies=", ", Fans=" and ", Alarms=" with the
// OperationalStatus of each, and ", Temperatures=" with each sensor's CurrentReading (joined by
// a blank).
std::string enclosureElements(cimhost::Host& host, const std::string& enclosure) {
    // An enclosure without a Tag gets empty lists, because chassisOf never returns an empty text:
    // its fallback contains at least the '_'.
    std::string const tag = propertyOf(enclosure, "Tag");
    return ", ESMs=" + chassisValues(host, tag, "QVK_ESMController", "OperationalStatus", ",") +
           ", PowerSupplies=" + chassisValues(host, tag, "QVK_PowerSupply", "OperationalStatus", " ") +
           ", Fans=" + chassisValues(host, tag, "QVK_EnclosureFan", "OperationalStatus", " ") +
           ", Temperatures=" + chassisValues(host, tag, "QVK_EnclosureTemperatureSensor", "CurrentReading", " ") +
           ", Alarms=" + chassisValues(host, tag, "QVK_EnclosureAlarm", "OperationalStatus", " ");
}

// What a user looks at first: the controllers, pools, volumes, extents, drives, batteries,
// enclosures and logs of the card, one line each. A class that lists nothing may be one whose
// provider this library does not contain yet.
void printStorage(cimhost::Host& host) {
    // One class to list. `more` is for values that have to be fetched from other classes; rows
    // that leave it out get null from the default and print their properties only.
    struct Row {
        const char* label;
        const char* className;
        std::vector<std::string> properties;
        // What the line shows beyond the properties (null: nothing).
        std::string (*more)(cimhost::Host& host, const std::string& instance) = nullptr;
    };
    // Printed in this order. The three controller classes have a row each under the same label,
    // since each needs its own request.
    const Row rows[] = {
        {"controllers", CONTROLLER_CLASSES[0], {"ElementName", "OperationalStatus", "HealthState"}},
        {"controllers", CONTROLLER_CLASSES[1], {"ElementName", "OperationalStatus", "HealthState"}},
        {"controllers", CONTROLLER_CLASSES[2], {"ElementName", "OperationalStatus", "HealthState"}},
        {"pools", "QVK_StoragePool", {"ElementName", "TotalManagedSpace", "RemainingManagedSpace", "OperationalStatus"}},
        {"volumes", "QVK_StorageVolume", {"ElementName", "NumberOfBlocks", "BlockSize", "StatusDescriptions", "HealthState"}},
        {"array extents", "QVK_StoragePoolCompositeExtent", {"ElementName", "NumberOfBlocks", "ConsumableBlocks", "HealthState"}},
        {"drive extents", "QVK_ComponentExtent", {"ElementName", "NumberOfBlocks", "HealthState"}},
        {"free extents", "QVK_FreeExtent", {"NumberOfBlocks", "StartingAddress", "ExtentStatus"}},
        {"drives", "QVK_DiskDrive", {"ElementName", "DiskStatus", "HealthState"}},
        {"batteries", "QVK_Battery", {"ElementName", "OperationalStatus", "BatteryStatus", "HealthState", "EstimatedChargeRemaining"}},
        {"enclosures", "QVK_EnclosureChassis", {"ElementName", "OperationalStatus"}, &enclosureElements},
        {"event logs", "QVK_EventLog", {"ElementName", "CurrentNumberOfRecords", "RecordLastChanged"}},
        {"configuration logs", "QVK_ConfigLog", {"ElementName", "SystemName"}},
    };
    for (const Row& row : rows) {
        cimhost::Answer const a = host.enumerateInstances(std::string("root/qvk:") + row.className);
        std::cout << "== " << row.label << " (" << row.className << "): ";
        if (a.rc != 0)
            std::cout << statusLine(a) << "\n";
        else if (a.items.empty())
            std::cout << "none listed (no provider for this class in this library yet, or no such object)\n";
        else
            std::cout << a.items.size() << "\n";
        // Runs whatever the status was, so items that came with an error are listed below its
        // status line.
        for (auto const& item : a.items)
            std::cout << "  " << oneLine(item, row.properties) << (row.more != nullptr ? row.more(host, item) : "")
                      << "\n";
    }
}

// The class name of an object path or instance text ("root/qvk:QVK_DiskDrive.DeviceID=..." gives
// "QVK_DiskDrive").
std::string classOf(const std::string& text) {
    // Takes the first line only, so instance texts work too. The '.' is searched for after the
    // colon, which keeps a dot in the namespace from cutting the name short; a path without keys
    // runs to its end.
    std::string const path = text.substr(0, text.find('\n'));
    std::string::size_type const colon = path.find(':');
    std::string::size_type const from = colon == std::string::npos ? 0 : colon + 1;
    return path.substr(from, path.find('.', from) - from);
}

// How the first controller hangs together: the association classes that tie it to something,
// each with the classes of what it is tied to and how many.
void printControllerNeighbours(cimhost::Host& host) {
    cimhost::Answer const controllers = host.enumerateInstanceNames("root/qvk:QVK_QuorvanHBA");
    // Says nothing when the request fails or lists no controller. summary's exit status is not
    // affected by this section.
    if (controllers.rc != 0 || controllers.items.empty())
        return;
    // A reference into `controllers`, which therefore has to stay alive until the last request
    // below.
    std::string const& controller = controllers.items.front();
    cimhost::Answer const refs = host.referenceNames(controller, nullptr, nullptr);
    std::cout << "== associations of the first controller (" << oneLine(controller, {}) << "): ";
    if (refs.rc != 0) {
        std::cout << statusLine(refs) << "\n";
        return;
    }
    // Association class to far-end class to count. The maps are sorted, so the output order does
    // not depend on the order in which the provider answers.
    std::map<std::string, std::map<std::string, int>> byAssociation;
    // The bare index creates an entry with an empty inner map. Several references of one
    // association class fall into one entry, so the far ends are requested, and counted, once for
    // each class.
    for (auto const& reference : refs.items)
        byAssociation[classOf(reference)];
    for (auto& association : byAssociation) {
        cimhost::Answer const far =
            host.associatorNames(controller, association.first.c_str(), nullptr, nullptr, nullptr);
        for (auto const& item : far.items)
            ++association.second[classOf(item)];
    }
    // This is the number of references, while the lines below count the objects at the far ends.
    std::cout << refs.items.size() << "\n";
    for (auto const& association : byAssociation) {
        std::cout << "  " << association.first << ":";
        for (auto const& end : association.second)
            std::cout << " " << end.second << " " << end.first;
        std::cout << "\n";
    }
}

int summary(cimhost::Host& host) {
    std::cout << "== registered profiles\n";
    // The profile and identity statuses are or-ed together, so the result is 0 only when both
    // requests succeeded. The storage and association sections print their own statuses and do not
    // enter into it.
    int rc = print(host.enumerateInstances("root/pg_interop:QVK_RegisteredProfile",
                                           {"RegisteredName", "RegisteredVersion"}, true));
    std::cout << "== software identity\n";
    cimhost::Answer const identity = host.enumerateInstances(
        "root/pg_interop:QVK_SoftwareIdentity", {"Name", "VersionString", "Manufacturer"}, true);
    for (auto const& item : identity.items)
        std::cout << "  " << oneLine(item, {"Name", "VersionString", "Manufacturer"}) << "\n";
    if (identity.rc != 0)
        std::cout << statusLine(identity) << "\n";
    rc |= identity.rc;
    printStorage(host);
    printControllerNeighbours(host);
    return rc;
}

// ---- the command line, checked whole before anything is loaded ----

struct Command {
    const char* name;
    std::size_t least;  // arguments at least
    std::size_t most;   // at most (SIZE_MAX: any number)
    const char* usage;
};
constexpr std::size_t ANY = static_cast<std::size_t>(-1);
// The counts leave out the command word itself. check uses them before it indexes the arguments,
// and main relies on them when it builds iterator ranges. A new entry also needs a branch in
// main's dispatch, which otherwise does nothing and returns 0.
const Command COMMANDS[] = {
    {"ei", 1, ANY, "ei PATH [PROP...]"},         {"ein", 1, 1, "ein PATH"},
    {"gi", 1, ANY, "gi PATH [PROP...]"},         {"im", 2, ANY, "im PATH METHOD [ARG...]"},
    {"ci", 1, ANY, "ci PATH [ARG...]"},          {"mi", 1, ANY, "mi PATH [ARG...]"},
    {"a", 1, 2, "a PATH [ASSOC]"},               {"an", 1, 2, "an PATH [ASSOC]"},
    {"r", 1, 2, "r PATH [ASSOC]"},               {"rn", 1, 2, "rn PATH [ASSOC]"},
    {"watch", 2, ANY, "watch CLASSPATH[,CLASSPATH...] SECONDS [ACTION...]"},
    {"summary", 0, 0, "summary"},
};

// Returns the exit status for a refused command line, so that callers can say why and leave with a
// single return statement.
int refuse(const std::string& why) {
    std::cerr << "cimhost: " << why << "\n";
    return 2;
}

// The letters are spelled out so that the test does not depend on the locale. An empty text is no
// name.
bool isName(const std::string& text) {
    return !text.empty() && text.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
                                                   "0123456789_") == std::string::npos;
}

// The class paths of a watch: a comma between paths; a path after the first without a
// namespace takes the first one's.
std::vector<std::string> watchedClasses(const std::string& text) {
    std::vector<std::string> paths;
    std::string nameSpace;
    std::size_t from = 0;
    for (;;) {
        std::size_t const comma = text.find(',', from);
        std::string path = text.substr(from, comma == std::string::npos ? std::string::npos : comma - from);
        std::size_t const colon = path.find(':');
        if (colon != std::string::npos)
            nameSpace = path.substr(0, colon);
        else if (!nameSpace.empty())
            path = nameSpace + ":" + path;
        paths.push_back(path);
        if (comma == std::string::npos)
            return paths;
        from = comma + 1;
    }
}

// 0 when the command's arguments are all well formed; else the refusal already said (2).
int check(const Command& command, const std::vector<std::string>& rest) {
    // Comes first because the code below reads rest[0] and rest[1] without testing the size again.
    if (rest.size() < command.least || rest.size() > command.most)
        return refuse(std::string("usage: cimhost [options] ") + command.usage);
    std::string const name = command.name;
    if (name == "watch") {
        for (auto const& path : watchedClasses(rest[0])) {
            try {
                cimhost::checkPath(path);
            } catch (cimhost::InputError const& e) {
                return refuse(e.describe("malformed path"));
            }
            // Keys follow a '.', so its presence marks an object path rather than a class.
            if (path.find('.') != std::string::npos)
                return refuse("watch names indication classes, without keys: " + path);
        }
        // The order of the tests matters: std::stoi runs only on one to six digits, which fit an
        // int, so it cannot throw. "000000" passes the digit test and is refused as zero.
        if (rest[1].empty() || rest[1].size() > 6 || rest[1].find_first_not_of("0123456789") != std::string::npos ||
            std::stoi(rest[1]) == 0)
            return refuse("watch: SECONDS is a whole number of seconds from 1 to 999999, not '" + rest[1] + "'");
        for (std::size_t i = 2; i < rest.size(); ++i) {
            try {
                // Parsed only for the exception; watch parses the text again when the action's
                // turn comes. Checking all of them here means that a typing error in the last
                // action is found before the first one has changed the card.
                cimhost::parseCardAction(rest[i]);
            } catch (cimhost::InputError const& e) {
                return refuse(e.describe("malformed action"));
            }
        }
        return 0;
    }
    // Only summary comes here without arguments.
    if (!rest.empty()) {
        try {
            cimhost::checkPath(rest[0]);
        } catch (cimhost::InputError const& e) {
            return refuse(e.describe("malformed path"));
        }
    }
    if (name == "im" || name == "ci" || name == "mi") {
        if (name == "im" && !isName(rest[1]))
            return refuse("im: '" + rest[1] + "' is no method name");
        // The arguments begin after the path, and for im after the method name too.
        for (std::size_t i = name == "im" ? 2 : 1; i < rest.size(); ++i) {
            try {
                cimhost::checkArgument(rest[i]);
            } catch (cimhost::InputError const& e) {
                return refuse(e.describe("malformed argument"));
            }
        }
        return 0;
    }
    // What is left takes plain names after the path: properties for ei and gi, an association
    // class for a, an, r and rn.
    for (std::size_t i = 1; i < rest.size(); ++i)
        if (!isName(rest[i]))
            return refuse(std::string(command.name) + ": '" + rest[i] + "' is no " +
                          (name == "ei" || name == "gi" ? "property" : "class") + " name");
    return 0;
}

// The registration beside this program, when there.
std::string defaultRegistration() {
    char self[4096];
    // readlink writes no terminating zero, so the string below is built from the returned length.
    // Going by the program's own location finds the file whatever the working directory is.
    ssize_t const n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0)
        return std::string();
    std::string path(self, static_cast<std::size_t>(n));
    path = path.substr(0, path.rfind('/') + 1) + "registration.txt";
    return ::access(path.c_str(), R_OK) == 0 ? path : std::string();
}

// Prints the indications delivered after the first `shown`; the new count.
std::size_t printNew(cimhost::Host& host, std::size_t shown) {
    // The host returns its whole list, and `shown` is the index of the first entry not yet
    // printed: with 2 shown and 5 in the list, entries 2 to 4 are printed and 5 is returned.
    std::vector<std::string> const all = host.indications();
    for (std::size_t i = shown; i < all.size(); ++i)
        std::cout << all[i] << "\n";
    // Lets a reader of a pipe see each batch as it arrives instead of at exit.
    std::cout.flush();
    return all.size();
}

int watch(cimhost::Host& host, const std::vector<std::string>& rest) {
    // The filters are activated before indications are enabled, and the card acts only after both.
    // The first non-zero status ends the watch and becomes the exit status.
    for (auto const& path : watchedClasses(rest[0]))
        if (int const rc = print(host.activateFilter(path)))
            return rc;
    if (int const rc = print(host.enableIndications()))
        return rc;
    // Set before the actions, so the time they take counts against SECONDS; when they use it all
    // up, the last loop does not run. The steady clock is not moved by changes to the system time.
    auto const end = std::chrono::steady_clock::now() + std::chrono::seconds(std::stoi(rest[1]));
    std::size_t shown = 0;
    if (rest.size() > 2) {
        std::string why;
        // Looked up only when there are actions, so a plain watch needs no simulated card. find
        // sees only what is loaded by now, which is why it comes after the host has been set up.
        std::unique_ptr<cimhost::SimulatedCard> card = cimhost::SimulatedCard::find(why);
        if (card == nullptr) {
            std::cerr << "cimhost: cannot act: " << why << "\n";
            return 1;
        }
        for (std::size_t i = 2; i < rest.size(); ++i) {
            try {
                // A refusal is printed in place of the result and the next action still runs; it
                // does not change the exit status. The text was already accepted by check.
                std::cout << "== " << card->run(cimhost::parseCardAction(rest[i])) << "\n";
            } catch (std::runtime_error const& e) {
                std::cout << "== " << e.what() << "\n";
            }
            // The event thread picks the controller's log up within a second or so.
            host.waitForIndications(shown + 1, 3000);
            // One action can raise several indications; the pause lets later ones join the first
            // before they are printed.
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
            shown = printNew(host, shown);
        }
    }
    while (std::chrono::steady_clock::now() < end) {
        auto const left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        // The cast drops fractions of a millisecond, so with 0.4 ms left the wait would be 0 and
        // the loop would spin; the added 1 prevents that. The six-digit limit on SECONDS keeps
        // this in an int: 999999 s is 999,999,000 ms.
        host.waitForIndications(shown + 1, static_cast<int>(left.count()) + 1);
        shown = printNew(host, shown);
    }
    return 0;
}

// After a request that found nothing: whether the provider found no controller because the
// configuration it read names no card library, said on the error stream.
void explainEmptyStorage(cimhost::Host& host) {
    // One listed controller of one of these classes is enough to stay silent: the empty answer
    // then has some other cause.
    for (const char* className : CONTROLLER_CLASSES)
        if (!host.enumerateInstanceNames(std::string("root/qvk:") + className).items.empty())
            return;
    // Looks at the configuration again from outside the provider. When the library is where the
    // configuration says, nothing is printed.
    std::string const problem = cimhost::cardLibraryProblem();
    if (problem.empty())
        return;
    std::cerr << "cimhost: the provider found no controller: " << problem
              << ".\ncimhost: scripts/cimhost.sh runs the host with the main job's configuration.\n";
}

} // namespace

int main(int argc, char** argv) {
    std::string lib = "libveltoint13cmpi.so";
    std::string provider = "QVK_SMIS13_DOD_Provider";
    std::string registration;
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) {
        std::string const a = argv[i];
        if (a == "--help" || a == "-h") {
            std::cout << HELP;
            return 0;
        }
        // Tested before the value is taken, so the argv[++i] below stays within the arguments.
        if ((a == "--lib" || a == "--provider" || a == "--registration") && i + 1 >= argc)
            return refuse(a + " needs a value");
        // These options are recognised anywhere on the line, even after the command. Other words
        // with a leading '-' are refused only before the command; after it they are ordinary
        // arguments, left for check to judge.
        if (a == "--lib")
            lib = argv[++i];
        else if (a == "--provider")
            provider = argv[++i];
        else if (a == "--registration")
            registration = argv[++i];
        else if (args.empty() && a.size() > 1 && a[0] == '-')
            return refuse("unknown option " + a + " (cimhost --help lists them)");
        else
            args.push_back(a);
    }
    if (args.empty())
        return refuse("a command is due (cimhost --help lists them)");
    const Command* command = nullptr;
    for (const Command& c : COMMANDS)
        if (args[0] == c.name)
            command = &c;
    if (command == nullptr)
        return refuse("unknown command '" + args[0] + "' (cimhost --help lists them)");
    std::vector<std::string> const rest(args.begin() + 1, args.end());
    // Runs before the library is loaded, so a malformed request cannot reach the provider.
    if (int const refused = check(*command, rest))
        return refused;
    // A missing default file just leaves the registration out, while a file named by the user must
    // be readable.
    if (registration.empty())
        registration = defaultRegistration();
    else if (::access(registration.c_str(), R_OK) != 0)
        return refuse("cannot read the registration " + registration);

    try {
        cimhost::Host host(cimhost::Host::load(lib, provider));
        if (!registration.empty())
            host.loadRegistration(registration);
        // A failure here is reported but does not end the run; the request is still made and gives
        // its own status.
        cimhost::Answer const created = host.createMIs();
        if (created.rc != 0)
            std::cout << "factory " << statusLine(created) << "\n";
        std::string const cmd = args[0];
        int rc = 0;
        // im, ci, mi and watch leave the 1 in place, so they never lead to the explanation below.
        std::size_t listed = 1;  // a command that lists nothing may have found no controller
        // Wraps print for the requests that list something, recording how many items came back.
        auto run = [&](const cimhost::Answer& a) {
            listed = a.items.size();
            return print(a);
        };
        if (cmd == "summary") {
            rc = summary(host);
            // Forces the look at the controllers after each summary, whatever it printed.
            listed = 0;
        } else if (cmd == "ei") {
            // The last argument is true only when at least one property was named; "ei PATH"
            // passes an empty list and false.
            rc = run(host.enumerateInstances(rest[0], {rest.begin() + 1, rest.end()}, rest.size() > 1));
        } else if (cmd == "ein") {
            rc = run(host.enumerateInstanceNames(rest[0]));
        } else if (cmd == "gi") {
            rc = run(host.getInstance(rest[0], {rest.begin() + 1, rest.end()}, rest.size() > 1));
        } else if (cmd == "im") {
            rc = print(host.invokeMethod(rest[0], rest[1], {rest.begin() + 2, rest.end()}));
        } else if (cmd == "ci") {
            rc = print(host.createInstance(rest[0], {rest.begin() + 1, rest.end()}));
        } else if (cmd == "mi") {
            rc = print(host.modifyInstance(rest[0], {rest.begin() + 1, rest.end()}));
        } else if (cmd == "a") {
            rc = run(host.associators(rest[0], optional(rest, 1), nullptr, nullptr, nullptr));
        } else if (cmd == "an") {
            rc = run(host.associatorNames(rest[0], optional(rest, 1), nullptr, nullptr, nullptr));
        } else if (cmd == "r") {
            rc = run(host.references(rest[0], optional(rest, 1), nullptr));
        } else if (cmd == "rn") {
            rc = run(host.referenceNames(rest[0], optional(rest, 1), nullptr));
        } else if (cmd == "watch") {
            rc = watch(host, rest);
        }
        // After a failed request the status already tells the cause, so the explanation is kept
        // for successful but empty answers; summary gets it with any status.
        if (listed == 0 && (rc == 0 || cmd == "summary"))
            explainEmptyStorage(host);
        // Puts the answer out before the provider's cleanup code runs.
        std::cout.flush();
        host.cleanupAll(false);
        return rc;
    } catch (std::exception& e) {
        // Exceptions from loading the library through to the cleanup end here with status 1; the
        // host has already been destroyed by then, without cleanupAll being called from main.
        std::cerr << "cimhost: " << e.what() << "\n";
        return 1;
    }
}
