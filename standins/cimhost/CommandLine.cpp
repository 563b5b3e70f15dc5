/*
 * Turns an action's text into a CardAction, carries it out on a simulated card already loaded in
 * the process, and explains why a configuration leads to no card library. parseCardAction settles
 * the verb, the number of ids and their ranges, and SimulatedCard::run relies on that without
 * checking again. SimulatedCard::find must succeed first, since it fills the function pointers
 * that run calls. Malformed text and a refusing card throw, find returns null with a reason, and
 * cardLibraryProblem returns the reason itself as text.
 */
#include "standins/cimhost/CommandLine.h"

#include "standins/cimhost/CimHost.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace cimhost {

namespace {

// A decimal number of the action's text from `at` to the next ':' or ',' (or the end), within
// `limit`; `at` moves past it.
unsigned long number(const std::string& text, std::size_t& at, unsigned long limit, const char* what) {
    // Kept because `at` moves on while the digits are read; an error points at the start of the
    // number, not its end.
    std::size_t const from = at;
    while (at < text.size() && text[at] != ':' && text[at] != ',')
        ++at;
    std::string const digits = text.substr(from, at - from);
    // The length test comes before std::stoul, so the conversion cannot overflow: nine digits fit
    // even a 32-bit unsigned long. Signs and blanks fail the digit test.
    if (digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos ||
        digits.size() > 9 || std::stoul(digits) > limit)
        throw InputError(text, from, std::string(what) + " is due (a number up to " +
                                         std::to_string(limit) + ")");
    return std::stoul(digits);
}

void expect(const std::string& text, std::size_t at, char c, const char* what) {
    if (at >= text.size() || text[at] != c)
        throw InputError(text, at, what);
}

} // namespace

CardAction parseCardAction(const std::string& text) {
    CardAction a;
    // Without a ':' the whole text becomes the verb and `at` its end, so a bare "fail" passes the
    // verb test and is then told that the controller is due.
    std::size_t at = std::min(text.find(':'), text.size());
    a.verb = text.substr(0, at);
    bool const drive = a.verb == "fail" || a.verb == "pull" || a.verb == "insert";
    if (!drive && a.verb != "create" && a.verb != "delete")
        throw InputError(text, 0, "an action is fail, pull, insert, create or delete");
    expect(text, at, ':', "':' and the controller are due");
    ++at;
    a.controller = static_cast<uint32_t>(number(text, at, 0xFFFFFFFFul, "a controller id"));
    expect(text, at, ':', drive || a.verb == "delete" ? "':' and the device are due" : "':' and the drives are due");
    ++at;
    if (a.verb == "create") {
        a.ids.push_back(static_cast<uint16_t>(number(text, at, 0xFFFF, "a drive's device id")));
        while (at < text.size() && text[at] == ',') {
            ++at;
            a.ids.push_back(static_cast<uint16_t>(number(text, at, 0xFFFF, "a drive's device id")));
        }
        if (at < text.size()) {
            expect(text, at, ':', "',' and a drive, or ':' and the RAID level, are due");
            ++at;
            a.level = static_cast<int>(number(text, at, 255, "a RAID level"));
        }
    } else {
        // One id, never a list. A target id stops at 255 because run narrows it to uint8_t for the
        // card; a larger number would silently name another volume.
        a.ids.push_back(static_cast<uint16_t>(
            number(text, at, a.verb == "delete" ? 255 : 0xFFFF, drive ? "a drive's device id" : "a target id")));
    }
    // number() stops at ':' and ',' alike, so leftovers are caught here: "fail:0:3:1" reads drive
    // 3 and stops at offset 8, short of the end.
    if (at != text.size())
        throw InputError(text, at, "the action ends here");
    return a;
}

// The types must match the functions in libdrovlib.so, since dlsym checks names only. `create`
// returns the new target id, or a negative number on refusal; the others return 0 on success.
struct SimulatedCard::Controls {
    int (*fail)(uint32_t, uint16_t) = nullptr;
    int (*pull)(uint32_t, uint16_t) = nullptr;
    int (*insert)(uint32_t, uint16_t) = nullptr;
    int (*create)(uint32_t, uint8_t, const uint16_t*, uint32_t) = nullptr;
    int (*remove)(uint32_t, uint8_t) = nullptr;
};

SimulatedCard::SimulatedCard(std::unique_ptr<Controls> controls) : m_Controls(std::move(controls)) {}

// Defined here and not in the header because unique_ptr needs the complete Controls type to delete
// it.
SimulatedCard::~SimulatedCard() = default;

std::unique_ptr<SimulatedCard> SimulatedCard::find(std::string& why) {
    // Only a library already loaded: the host never loads the card itself.
    void* card = ::dlopen("libdrovlib.so", RTLD_NOW | RTLD_NOLOAD);
    if (card == nullptr) {
        why = "no simulated card is loaded (the card library loads libdrovlib.so in simulation mode)";
        return nullptr;
    }
    auto controls = std::make_unique<Controls>();
    bool missing = false;
    // Casts each symbol to the type of the slot it fills. All five are looked up even after a
    // failure, but `why` keeps the first missing name.
    auto look = [&](auto& slot, const char* name) {
        slot = reinterpret_cast<std::remove_reference_t<decltype(slot)>>(::dlsym(card, name));
        if (slot == nullptr && !missing) {
            missing = true;
            why = std::string("the simulated card has no control ") + name;
        }
    };
    look(controls->fail, "DrovSimFailDrive");
    look(controls->pull, "DrovSimPullDrive");
    look(controls->insert, "DrovSimReinsertDrive");
    look(controls->create, "DrovSimCreateVolume");
    look(controls->remove, "DrovSimDeleteVolume");
    ::dlclose(card);  // drops the reference this look-up took; the card library keeps its own
    if (missing)
        return nullptr;
    // The constructor is private, so std::make_unique cannot reach it.
    return std::unique_ptr<SimulatedCard>(new SimulatedCard(std::move(controls)));
}

// Expects an action from parseCardAction: `ids` must not be empty, and a verb that is neither a
// drive action nor create is carried out as a delete.
std::string SimulatedCard::run(const CardAction& action) {
    Controls const& c = *m_Controls;
    std::string const ctrl = " of controller " + std::to_string(action.controller);
    auto refused = [&](const std::string& what) { return std::runtime_error("the simulated card refused: " + what); };
    if (action.verb == "fail" || action.verb == "pull" || action.verb == "insert") {
        auto const call = action.verb == "fail" ? c.fail : action.verb == "pull" ? c.pull : c.insert;
        std::string const drive = "drive " + std::to_string(action.ids.front()) + ctrl;
        if (call(action.controller, action.ids.front()) != 0)
            throw refused(action.verb + " " + drive);
        return drive + (action.verb == "fail" ? " failed" : action.verb == "pull" ? " pulled" : " inserted");
    }
    if (action.verb == "create") {
        std::size_t const n = action.ids.size();
        // Level -1 is resolved by drive count: ids {4,5,6} give RAID 5, while an explicit 0 over
        // the same drives stays 0.
        int const level = action.level >= 0 ? action.level : n == 1 ? 0 : n == 2 ? 1 : 5;
        int const target = c.create(action.controller, static_cast<uint8_t>(level), action.ids.data(),
                                    static_cast<uint32_t>(n));
        if (target < 0)
            throw refused("a RAID " + std::to_string(level) + " volume over " + std::to_string(n) +
                          " drive(s)" + ctrl + " (the drives must be unconfigured and good)");
        return "volume " + std::to_string(target) + " (RAID " + std::to_string(level) + ") created on controller " +
               std::to_string(action.controller);
    }
    if (c.remove(action.controller, static_cast<uint8_t>(action.ids.front())) != 0)
        throw refused("delete volume " + std::to_string(action.ids.front()) + ctrl);
    return "volume " + std::to_string(action.ids.front()) + " deleted on controller " + std::to_string(action.controller);
}

std::string cardLibraryProblem(const std::string& defaultLocation) {
    const char* named = std::getenv("QVK_CONF_FILE");
    std::string const location = named != nullptr && *named != '\0' ? named : defaultLocation;
    std::ifstream locationFile(location);
    std::string directory;
    // Reads the first blank-delimited word. A file that cannot be opened and one that is empty
    // both fail here.
    if (!(locationFile >> directory))
        return "the location file " + location + " names no configuration directory";
    std::string const conf = directory + "/morvath.conf";
    std::ifstream confFile(conf);
    if (!confFile)
        return location + " names " + directory + ", which has no morvath.conf";
    std::string line;
    std::string libraryDir;
    // The last LIBRARY_DIR line wins, and the name must start its line. A line shorter than the 12
    // characters of the prefix simply compares unequal.
    while (std::getline(confFile, line))
        if (line.compare(0, 12, "LIBRARY_DIR=") == 0)
            libraryDir = line.substr(12);
    // Files with CRLF line ends leave a '\r' that would become part of the path.
    while (!libraryDir.empty() && (libraryDir.back() == '\r' || libraryDir.back() == ' '))
        libraryDir.pop_back();
    if (libraryDir.empty())
        return conf + " gives no LIBRARY_DIR";
    struct stat info {};
    // Tests only that the path exists, not that the library can be loaded.
    if (::stat((libraryDir + "/libveltolib.so").c_str(), &info) != 0)
        return conf + " gives LIBRARY_DIR=" + libraryDir + ", which holds no libveltolib.so";
    return std::string();
}

} // namespace cimhost
