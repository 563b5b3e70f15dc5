// The controller event name table and the resolution of configured event names into codes.
// Functions only; the tables they fill belong to the caller (one thread at a time).
#pragma once

#include <cstddef>
#include <cstdint>
#include <list>
#include <map>
#include <string>

// Length of every key text: four blanks, the event name, blanks up to here.
constexpr size_t EVENT_KEY_LENGTH = 60;
constexpr size_t EVENT_NAME_ROW_COUNT = 521;

// Key text -> event code, ordered byte-wise by key.
using EventNameMap = std::map<std::string, int32_t>;
// Event code -> the 60-character key text of the row that matched.
using ResolvedEventSet = std::map<int32_t, std::string>;

// Inserts every row of the table, in ascending code order, into `table` (which should be empty).
void FillEventNameMap(EventNameMap& table);

// For each configured line, in order, adds (code, key text) of the row whose key without its
// white space equals the line exactly (case-sensitive). Lines that match no row add nothing; a
// code already in `resolved` keeps its entry.
void ResolveEventNames(std::list<std::string> const& configured, EventNameMap const& table,
                       ResolvedEventSet& resolved);
