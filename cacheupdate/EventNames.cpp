// The controller event name table: every firmware event name the service knows, with its code,
// made from the firmware's own list (cardlib/records/EventCodes.h). Each key is the 60-character
// text the service shows and sends for the event: four blanks, the name, blanks up to the
// sixtieth character. The rows are in ascending code order; the static check below keeps every
// name inside its key.
#include "cacheupdate/EventNames.h"

#include "cardlib/records/EventCodes.h"

namespace {

struct EventNameRow {
    int32_t code;
    char const* name;
};

// Where a key's name starts, and the blanks it keeps at least after it.
constexpr size_t EVENT_KEY_INDENT = 4;
constexpr size_t EVENT_KEY_MIN_TAIL = 4;

// 521 rows, codes 0 to 525; codes the firmware does not use have no row.
#define EVENT_NAME_ROW(name, code) {code, #name},
constexpr EventNameRow EVENT_NAME_ROWS[] = {QV_EVENT_CODES(EVENT_NAME_ROW)};
#undef EVENT_NAME_ROW

constexpr bool evtNamesFit()
{
    for (EventNameRow const& row : EVENT_NAME_ROWS) {
        size_t n = 0;
        while (row.name[n] != '\0')
            ++n;
        if (n == 0 || n > EVENT_KEY_LENGTH - EVENT_KEY_INDENT - EVENT_KEY_MIN_TAIL || row.name[0] != 'Q')
            return false;
    }
    return true;
}
static_assert(sizeof(EVENT_NAME_ROWS) / sizeof(EVENT_NAME_ROWS[0]) == EVENT_NAME_ROW_COUNT,
              "the event name table has 521 rows");
constexpr bool evtCodesAscend()
{
    for (size_t i = 1; i < EVENT_NAME_ROW_COUNT; ++i)
        if (EVENT_NAME_ROWS[i - 1].code >= EVENT_NAME_ROWS[i].code)
            return false;
    return true;
}
static_assert(evtCodesAscend(), "the rows are in ascending code order, one row per code");
static_assert(evtNamesFit(), "every key is 60 characters: four blanks, the name, at least four blanks");

// The key text of a row: four blanks, the name, blanks up to EVENT_KEY_LENGTH.
std::string evtKey(EventNameRow const& row)
{
    std::string key(EVENT_KEY_INDENT, ' ');
    key += row.name;
    key.resize(EVENT_KEY_LENGTH, ' ');
    return key;
}

bool evtIsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

}  // namespace

void FillEventNameMap(EventNameMap& table)
{
    for (EventNameRow const& row : EVENT_NAME_ROWS)
        table.emplace(evtKey(row), row.code);  // a key already present stays as it is
}

void ResolveEventNames(std::list<std::string> const& configured, EventNameMap const& table,
                       ResolvedEventSet& resolved)
{
    for (std::string const& line : configured) {
        for (auto const& [key, code] : table) {
            std::string bare;
            for (char c : key)
                if (!evtIsSpace(c))
                    bare += c;
            if (bare == line) {
                resolved.emplace(code, key);  // a code already present keeps its entry
                break;
            }
        }
    }
}
