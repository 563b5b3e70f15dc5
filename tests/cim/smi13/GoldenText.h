// Golden texts of the provider's answers: the first line at which two texts part, and a text
// recorded as named sections that a test compares section by section (so that a difference names
// its section) or writes again when QVK_WRITE_GOLDEN=1.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace goldentest {

// A section's name and its text; each text starts with a line "== <name>" and ends with a newline.
using Sections = std::vector<std::pair<std::string, std::string>>;

// "" when the texts are equal; else the number of the first line that differs and that line in
// both ("<end>" for a text that ended).
std::string firstDifference(const std::string& expected, const std::string& actual);

// With QVK_WRITE_GOLDEN=1: writes `sections` to `file` and answers true (the caller then skips its
// comparison); else false and nothing is written.
bool recordSections(const std::string& file, const Sections& sections);

// Compares `sections` one by one with the sections of `file`, each failure naming its section,
// and fails with `leftOver` when the file holds more than they do.
void expectRecordedSections(const std::string& file, const Sections& sections, const char* leftOver);

}  // namespace goldentest
