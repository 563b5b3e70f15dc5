#ifndef TESTS_CIM_SMI13_LOGTESTSUPPORT_H
#define TESTS_CIM_SMI13_LOGTESTSUPPORT_H

// What the log tests share: simulated cards whose event logs hold known events, and readings of
// the CIM host's method answers (the return value, the output parameters, a UINT8 record array
// turned back into its text).

#include "tests/cim/LinkedProvider.h"

#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace logtest {

// One event of a topology's log.
struct TopologyEvent {
    int code;
    int eventClass;
    int locale;
    std::string description;
    long long timeStamp;  // firmware time; < 0: the time of loading
};

// The JSON of an event list.
inline std::string eventsJson(const std::vector<TopologyEvent>& events) {
    std::string json;
    for (auto const& e : events) {
        json += std::string(json.empty() ? "" : ",") + "{\"code\":" + std::to_string(e.code) +
                ",\"class\":" + std::to_string(e.eventClass) + ",\"locale\":" + std::to_string(e.locale) +
                ",\"description\":\"" + e.description + "\"";
        if (e.timeStamp >= 0)
            json += ",\"timeStamp\":" + std::to_string(e.timeStamp);
        json += "}";
    }
    return json;
}

// `count` events with code = sequence number, class 0, locale 0x20 and "event <n>", logged at a
// fixed time (one day after the firmware's epoch).
inline std::vector<TopologyEvent> numberedEvents(int count) {
    std::vector<TopologyEvent> events;
    for (int i = 1; i <= count; ++i)
        events.push_back({i, 0, 0x20, "event " + std::to_string(i), 86400});
    return events;
}

// A controller of the card-library family with the given identity and events; `extra` is added
// to its JSON object (drives, arrays, ...).
inline std::string controllerJson(const std::string& serial, const std::string& sas,
                                  const std::vector<TopologyEvent>& events, const std::string& extra = "") {
    return "{\"serialNo\":\"" + serial + "\",\"sasAddress\":\"" + sas + "\",\"events\":[" + eventsJson(events) +
           "]" + (extra.empty() ? "" : "," + extra) + "}";
}

inline std::string topology(const std::vector<std::string>& controllers) {
    std::string json = "{\"controllers\":[";
    for (std::size_t i = 0; i < controllers.size(); ++i)
        json += (i > 0 ? "," : "") + controllers[i];
    return json + "]}";
}

// "return = <value>" of a method answer, or "<none>".
inline std::string returned(const cimhost::Answer& answer) {
    for (auto const& item : answer.items)
        if (item.rfind("return = ", 0) == 0)
            return item.substr(9);
    return "<none>";
}

// The output parameters of a method answer by name ("out <name> = <value>").
inline std::map<std::string, std::string> outputs(const cimhost::Answer& answer) {
    std::map<std::string, std::string> out;
    for (auto const& item : answer.items) {
        if (item.rfind("out ", 0) != 0)
            continue;
        std::string::size_type const eq = item.find(" = ");
        out[item.substr(4, eq - 4)] = item.substr(eq + 3);
    }
    return out;
}

// The value text of property `name` in an instance text ("  name = value" lines), or "<absent>".
using cimtest::property;

// The text a UINT8 array value "{60,63,...}" carries, one byte per element.
inline std::string bytesText(const std::string& array) {
    std::string text;
    if (array.size() < 2)
        return text;
    std::string const inner = array.substr(1, array.size() - 2);
    std::string::size_type start = 0;
    while (start < inner.size()) {
        std::string::size_type const comma = inner.find(',', start);
        std::string const element = inner.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        text += static_cast<char>(std::strtoul(element.c_str(), nullptr, 10));
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    return text;
}

// How often `part` occurs in `text`, occurrences not overlapping.
inline std::size_t occurrences(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++n;
    return n;
}

// The first `n` elements of a UINT8 array value, as "60,63,120".
inline std::string firstElements(const std::string& array, int n) {
    std::string::size_type end = 1;
    for (int i = 0; i < n && end != std::string::npos; ++i)
        end = array.find(',', end + 1);
    return array.substr(1, end == std::string::npos ? array.size() - 2 : end - 1);
}

} // namespace logtest

#endif // TESTS_CIM_SMI13_LOGTESTSUPPORT_H
