/*
 * Recorded sections are matched with the caller's by position, not by name, so both must keep one
 * order; the texts are written back to back and split again at their "== " heading lines.
 */
#include "tests/cim/smi13/GoldenText.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace goldentest {

std::string firstDifference(const std::string& expected, const std::string& actual) {
    std::istringstream e(expected);
    std::istringstream a(actual);
    std::string el;
    std::string al;
    for (int line = 1;; ++line) {
        // Both texts are read before either is tested, so a shorter one shows as "<end>". getline
        // drops the newline, so a missing final newline makes no difference.
        bool const moreE = static_cast<bool>(std::getline(e, el));
        bool const moreA = static_cast<bool>(std::getline(a, al));
        if (!moreE && !moreA)
            return "";
        if (!moreE || !moreA || el != al)
            return "line " + std::to_string(line) + ":\n  recorded: " + (moreE ? el : "<end>") +
                   "\n  now:      " + (moreA ? al : "<end>");
    }
}

bool recordSections(const std::string& file, const Sections& sections) {
    const char* const write = std::getenv("QVK_WRITE_GOLDEN");
    if (write == nullptr || std::string(write) != "1")
        return false;
    std::ofstream out(file, std::ios::trunc);
    for (auto const& s : sections)
        out << s.second;
    // A failed write fails the test but still answers true.
    EXPECT_TRUE(out.good()) << file;
    return true;
}

void expectRecordedSections(const std::string& file, const Sections& sections, const char* leftOver) {
    std::ifstream in(file);
    ASSERT_TRUE(in.good()) << file;
    std::stringstream read;
    read << in.rdbuf();
    std::string const recorded = read.str();
    std::size_t at = 0;
    for (auto const& s : sections) {
        SCOPED_TRACE(s.first);
        // For "== a\nx\n== b\ny\n" the find gives 6: the section is the first 7 characters,
        // newline included, and the next starts at 7.
        std::string::size_type const next = recorded.find("\n== ", at);
        std::string const expected =
            recorded.substr(at, next == std::string::npos ? std::string::npos : next + 1 - at);
        EXPECT_EQ("", firstDifference(expected, s.second));
        // Once the file runs out, further sections compare with an empty text.
        at = next == std::string::npos ? recorded.size() : next + 1;
    }
    EXPECT_EQ(recorded.size(), at) << leftOver;
}

}  // namespace goldentest
