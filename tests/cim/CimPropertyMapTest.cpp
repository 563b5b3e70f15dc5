// The CIM side's property container: the same contents and the same name order as a std::map of
// names to values after any sequence of additions, replacements and erasures (the positions kept
// in name order are the part that can go wrong), exact names, and the map's rule that adding a
// name already there leaves its value.

#include "cim/adap/CimPropertyMap.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

using cim::adap::CimPropertyMap;
using cim::adap::CimValue;
using cim::adap::STRING;
using Oracle = std::map<std::string, CimValue>;

std::vector<std::pair<std::string, std::string>> contents(const CimPropertyMap& map) {
    std::vector<std::pair<std::string, std::string>> out;
    for (auto const& entry : map)
        out.emplace_back(entry.first, entry.second.isNul() ? "<nul>" : entry.second.getValue());
    return out;
}

std::vector<std::pair<std::string, std::string>> contents(const Oracle& map) {
    std::vector<std::pair<std::string, std::string>> out;
    for (auto const& entry : map)
        out.emplace_back(entry.first, entry.second.isNul() ? "<nul>" : entry.second.getValue());
    return out;
}

// Random operations from a small set of names (mixed case, prefixes of each other, one empty), the
// same on the container and on a std::map; after each, both hold the same names in the same order
// with the same values, and every name of the set is found or missing in both alike.
TEST(CimPropertyMap, AnySequenceOfChangesLeavesWhatAMapWouldHold) {
    const std::vector<std::string> names = {"DeviceID", "deviceid", "Device", "DeviceIDs", "Name", "a", "B", "",
                                            "OperationalStatus", "SystemName", "Z", "_x"};
    std::mt19937 random(67);
    for (int run = 0; run < 40; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        CimPropertyMap map;
        Oracle oracle;
        for (int step = 0; step < 60; ++step) {
            std::string const& name = names[random() % names.size()];
            std::string const value = std::to_string(run) + "." + std::to_string(step);
            switch (random() % 6) {
            case 0: {
                bool const added = map.emplace(name, CimValue(value, STRING)).second;
                EXPECT_EQ(oracle.emplace(name, CimValue(value, STRING)).second, added);
                break;
            }
            case 1:
                map.insert_or_assign(name, CimValue(value, STRING));
                oracle.insert_or_assign(name, CimValue(value, STRING));
                break;
            case 2:
                map[name] = CimValue(value, STRING);
                oracle[name] = CimValue(value, STRING);
                break;
            case 3:
                EXPECT_EQ(oracle.erase(name), map.erase(name));
                break;
            case 4: {
                // Erasing through an iterator answers the entry after it in name order.
                auto const it = map.find(name);
                auto const expected = oracle.find(name);
                ASSERT_EQ(expected == oracle.end(), it == map.end());
                if (it == map.end())
                    break;
                auto const next = map.erase(it);
                auto const expectedNext = oracle.erase(expected);
                ASSERT_EQ(expectedNext == oracle.end(), next == map.end());
                if (next != map.end()) {
                    EXPECT_EQ(expectedNext->first, next->first);
                }
                break;
            }
            default:
                (void)map[name];  // adds a NUL value when missing
                (void)oracle[name];
                break;
            }
            ASSERT_EQ(contents(oracle), contents(map)) << "after step " << step;
            ASSERT_EQ(oracle.size(), map.size());
            for (std::string const& asked : names)
                ASSERT_EQ(oracle.count(asked), map.count(asked)) << asked;
        }
        CimPropertyMap const copy = map;
        EXPECT_EQ(contents(map), contents(copy));
        EXPECT_TRUE(copy == map);
    }
}

// Names compare exactly; the first of two entries of one name wins, in a list as in insert; at()
// refuses a missing name; two containers of the same entries are equal whatever order they were
// added in, and a walk goes backwards as well.
TEST(CimPropertyMap, ExactNamesFirstEntryWinsAndOrderOfAdditionDoesNotCount) {
    CimPropertyMap const listed{{"Name", CimValue("first", STRING)},
                                {"DeviceID", CimValue("7", STRING)},
                                {"Name", CimValue("second", STRING)}};
    EXPECT_EQ((std::vector<std::pair<std::string, std::string>>{{"DeviceID", "7"}, {"Name", "first"}}),
              contents(listed));
    EXPECT_EQ(listed.end(), listed.find("name"));
    EXPECT_EQ(0u, listed.count("DEVICEID"));
    EXPECT_THROW(listed.at("Nam"), std::out_of_range);
    EXPECT_EQ("7", listed.at("DeviceID").getValue());

    CimPropertyMap other;
    other.insert({"Name", CimValue("first", STRING)});
    other.insert({"Name", CimValue("ignored", STRING)});
    other.emplace("DeviceID", CimValue("7", STRING));
    EXPECT_TRUE(other == listed);
    other.insert_or_assign("Name", CimValue("changed", STRING));
    EXPECT_TRUE(other != listed);

    auto last = listed.end();
    --last;
    EXPECT_EQ("Name", last->first);
    --last;
    EXPECT_EQ("DeviceID", last->first);
    EXPECT_EQ(listed.begin(), last);
}

} // namespace
