// cimhost: runs a CMPI provider library the way a CIM server would, for one command.
//
//   cimhost [--lib PATH] [--provider NAME] COMMAND ARGS...
//     ei  PATH [PROP...]        enumerate instances (with properties: only those)
//     ein PATH                  enumerate instance names
//     gi  PATH [PROP...]        get an instance
//     im  PATH METHOD [ARG...]  invoke a method; ARG is name=value, name:type=value or
//                               name:type[]=v1|v2|... (an array, split at "|"; name:type[]= is
//                               empty; name:ref[]=PATH|PATH an array of references); type is
//                               uint8 .. sint64, boolean, real32, real64, char16, datetime, ref,
//                               string
//     ci  PATH [ARG...]         create an instance with the properties ARG (written as for im)
//     mi  PATH [ARG...]         modify an instance: set the properties ARG (written as for im)
//     a   PATH [ASSOC]          associators          an  PATH [ASSOC]  associator names
//     r   PATH [RESULT]         references           rn  PATH [RESULT] reference names
//     watch CLASSPATH SECONDS   activate a filter, enable indications, print what arrives
//     summary                   registered profiles, software identity, and the controllers,
//                               pools, volumes, extents and drives, one line each, and what the first
//                               controller is tied to by each association class
//   PATH is namespace:Class[.key="value",...], e.g. root/qvk:QVK_RegisteredProfile
//
// Exit status: the request's CMPI status code (0 success).

#include "standins/cimhost/CimHost.h"

#include <cstdio>
#include <cstdlib>
#include <map>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

namespace {

int print(const cimhost::Answer& a) {
    for (auto const& item : a.items)
        std::cout << item << "\n";
    if (a.rc != 0)
        std::cout << "status " << a.rc << ": " << a.message << "\n";
    return a.rc;
}

const char* optional(const std::vector<std::string>& args, std::size_t i) {
    return i < args.size() ? args[i].c_str() : nullptr;
}

// One line for an instance text: the key values that tell it from the others (its path's keys
// without the class-name keys), then "Name=value" of each listed property the text holds
// ("  Name = value" lines).
std::string oneLine(const std::string& instance, const std::vector<std::string>& properties) {
    std::string const path = instance.substr(0, instance.find('\n'));
    std::string line;
    std::string::size_type at = path.find('.');
    while (at != std::string::npos && at + 1 < path.size()) {
        std::string::size_type const equals = path.find("=\"", at + 1);
        if (equals == std::string::npos)
            break;
        std::string::size_type const close = path.find('"', equals + 2);
        if (close == std::string::npos)
            break;
        std::string const name = path.substr(at + 1, equals - at - 1);
        if (name.find("CreationClassName") == std::string::npos)
            line += (line.empty() ? "" : " ") + path.substr(equals + 2, close - equals - 2);
        at = path.find(',', close);
    }
    for (auto const& name : properties) {
        std::string const key = "\n  " + name + " = ";
        std::string::size_type const found = instance.find(key);
        if (found == std::string::npos)
            continue;
        std::string::size_type const from = found + key.size();
        line += ", " + name + "=" + instance.substr(from, instance.find('\n', from) - from);
    }
    return line;
}

// The text of property `name` of an instance text ("  Name = value" line); empty when it has none.
std::string propertyOf(const std::string& instance, const std::string& name) {
    std::string const key = "\n  " + name + " = ";
    std::string::size_type const found = instance.find(key);
    if (found == std::string::npos)
        return std::string();
    std::string::size_type const from = found + key.size();
    return instance.substr(from, instance.find('\n', from) - from);
}

// The health of an enclosure's services modules: ", ESMs=" and the OperationalStatus of each
// module whose ChassisTag is the enclosure's Tag, in the order they are listed.
std::string enclosureModules(cimhost::Host& host, const std::string& enclosure) {
    std::string const tag = propertyOf(enclosure, "Tag");
    cimhost::Answer const modules = host.enumerateInstances("root/qvk:QVK_ESMController");
    std::string statuses;
    for (auto const& module : modules.items)
        if (propertyOf(module, "ChassisTag") == tag)
            statuses += (statuses.empty() ? "" : ",") + propertyOf(module, "OperationalStatus");
    return ", ESMs=" + statuses;
}

// What a user looks at first: the controllers, pools, volumes, extents, drives, enclosures and logs
// of the card, one line each. A class that lists nothing may be one whose provider this library does not contain yet.
void printStorage(cimhost::Host& host) {
    struct Row {
        const char* label;
        const char* className;
        std::vector<std::string> properties;
        // What the line shows beyond the properties (null: nothing).
        std::string (*more)(cimhost::Host& host, const std::string& instance) = nullptr;
    };
    const Row rows[] = {
        {"controllers", "QVK_QuorvanHBA", {"ElementName", "OperationalStatus", "HealthState"}},
        {"controllers", "QVK_IntegratedRAIDController", {"ElementName", "OperationalStatus", "HealthState"}},
        {"pools", "QVK_StoragePool", {"ElementName", "TotalManagedSpace", "RemainingManagedSpace", "OperationalStatus"}},
        {"volumes", "QVK_StorageVolume", {"ElementName", "NumberOfBlocks", "BlockSize", "StatusDescriptions", "HealthState"}},
        {"array extents", "QVK_StoragePoolCompositeExtent", {"ElementName", "NumberOfBlocks", "ConsumableBlocks", "HealthState"}},
        {"drive extents", "QVK_ComponentExtent", {"ElementName", "NumberOfBlocks", "HealthState"}},
        {"free extents", "QVK_FreeExtent", {"NumberOfBlocks", "StartingAddress", "ExtentStatus"}},
        {"drives", "QVK_DiskDrive", {"ElementName", "DiskStatus", "HealthState"}},
        {"enclosures", "QVK_EnclosureChassis", {"ElementName", "OperationalStatus"}, &enclosureModules},
        {"event logs", "QVK_EventLog", {"ElementName", "CurrentNumberOfRecords", "RecordLastChanged"}},
        {"configuration logs", "QVK_ConfigLog", {"ElementName", "SystemName"}},
    };
    for (const Row& row : rows) {
        cimhost::Answer const a = host.enumerateInstances(std::string("root/qvk:") + row.className);
        std::cout << "== " << row.label << " (" << row.className << "): ";
        if (a.rc != 0)
            std::cout << "status " << a.rc << ": " << a.message << "\n";
        else if (a.items.empty())
            std::cout << "none listed (no provider for this class in this library yet, or no such object)\n";
        else
            std::cout << a.items.size() << "\n";
        for (auto const& item : a.items)
            std::cout << "  " << oneLine(item, row.properties) << (row.more != nullptr ? row.more(host, item) : "")
                      << "\n";
    }
}

// The class name of an object path or instance text ("root/qvk:QVK_DiskDrive.DeviceID=..." gives
// "QVK_DiskDrive").
std::string classOf(const std::string& text) {
    std::string const path = text.substr(0, text.find('\n'));
    std::string::size_type const colon = path.find(':');
    std::string::size_type const from = colon == std::string::npos ? 0 : colon + 1;
    return path.substr(from, path.find('.', from) - from);
}

// How the first controller hangs together: the association classes that tie it to something,
// each with the classes of what it is tied to and how many.
void printControllerNeighbours(cimhost::Host& host) {
    cimhost::Answer const controllers = host.enumerateInstanceNames("root/qvk:QVK_QuorvanHBA");
    if (controllers.rc != 0 || controllers.items.empty())
        return;
    std::string const& controller = controllers.items.front();
    cimhost::Answer const refs = host.referenceNames(controller, nullptr, nullptr);
    std::cout << "== associations of the first controller (" << oneLine(controller, {}) << "): ";
    if (refs.rc != 0) {
        std::cout << "status " << refs.rc << ": " << refs.message << "\n";
        return;
    }
    std::map<std::string, std::map<std::string, int>> byAssociation;
    for (auto const& reference : refs.items)
        byAssociation[classOf(reference)];
    for (auto& association : byAssociation) {
        cimhost::Answer const far =
            host.associatorNames(controller, association.first.c_str(), nullptr, nullptr, nullptr);
        for (auto const& item : far.items)
            ++association.second[classOf(item)];
    }
    std::cout << refs.items.size() << "\n";
    for (auto const& association : byAssociation) {
        std::cout << "  " << association.first << ":";
        for (auto const& end : association.second)
            std::cout << " " << end.second << " " << end.first;
        std::cout << "\n";
    }
}

int usage() {
    std::cerr << "usage: cimhost [--lib PATH] [--provider NAME] ei|ein|gi|im|ci|mi|a|an|r|rn|watch|summary ...\n";
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    std::string lib = "libveltoint13cmpi.so";
    std::string provider = "QVK_SMIS13_DOD_Provider";
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) {
        std::string const a = argv[i];
        if (a == "--lib" && i + 1 < argc)
            lib = argv[++i];
        else if (a == "--provider" && i + 1 < argc)
            provider = argv[++i];
        else
            args.push_back(a);
    }
    if (args.empty())
        return usage();
    try {
        cimhost::Host host(cimhost::Host::load(lib, provider));
        cimhost::Answer const created = host.createMIs();
        if (created.rc != 0)
            std::cout << "factory status " << created.rc << ": " << created.message << "\n";
        std::string const cmd = args[0];
        std::vector<std::string> const rest(args.begin() + 1, args.end());
        int rc = 0;
        if (cmd == "summary") {
            std::cout << "== registered profiles\n";
            rc = print(host.enumerateInstances("root/pg_interop:QVK_RegisteredProfile",
                                               {"RegisteredName", "RegisteredVersion"}, true));
            std::cout << "== software identity\n";
            rc |= print(host.enumerateInstances("root/pg_interop:QVK_SoftwareIdentity",
                                                {"VersionString", "Manufacturer"}, true));
            printStorage(host);
            printControllerNeighbours(host);
        } else if (rest.empty()) {
            return usage();
        } else if (cmd == "ei") {
            rc = print(host.enumerateInstances(rest[0], {rest.begin() + 1, rest.end()}, rest.size() > 1));
        } else if (cmd == "ein") {
            rc = print(host.enumerateInstanceNames(rest[0]));
        } else if (cmd == "gi") {
            rc = print(host.getInstance(rest[0], {rest.begin() + 1, rest.end()}, rest.size() > 1));
        } else if (cmd == "im" && rest.size() >= 2) {
            rc = print(host.invokeMethod(rest[0], rest[1], {rest.begin() + 2, rest.end()}));
        } else if (cmd == "ci") {
            rc = print(host.createInstance(rest[0], {rest.begin() + 1, rest.end()}));
        } else if (cmd == "mi") {
            rc = print(host.modifyInstance(rest[0], {rest.begin() + 1, rest.end()}));
        } else if (cmd == "a") {
            rc = print(host.associators(rest[0], optional(rest, 1), nullptr, nullptr, nullptr));
        } else if (cmd == "an") {
            rc = print(host.associatorNames(rest[0], optional(rest, 1), nullptr, nullptr, nullptr));
        } else if (cmd == "r") {
            rc = print(host.references(rest[0], optional(rest, 1), nullptr));
        } else if (cmd == "rn") {
            rc = print(host.referenceNames(rest[0], optional(rest, 1), nullptr));
        } else if (cmd == "watch" && rest.size() >= 2) {
            rc = print(host.activateFilter(rest[0]));
            if (rc == 0)
                rc = print(host.enableIndications());
            int const seconds = std::atoi(rest[1].c_str());
            host.waitForIndications(static_cast<std::size_t>(-1), seconds * 1000);
            for (auto const& i : host.indications())
                std::cout << i << "\n";
        } else {
            return usage();
        }
        std::cout.flush();
        host.cleanupAll(false);
        return rc;
    } catch (std::exception& e) {
        std::cerr << "cimhost: " << e.what() << "\n";
        return 1;
    }
}
