#ifndef STANDINS_CIMHOST_COMMANDLINE_H
#define STANDINS_CIMHOST_COMMANDLINE_H

// What the host's command line adds around the host for a person at a shell: the simulated
// card's test controls that `watch` drives (fail, pull or insert a drive; create or delete a
// volume, as a management tool beside the provider would), and the word on a configuration that
// names no card library.
//
// Threads: one thread at a time.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace cimhost {

// One action on the simulated card:
//   fail:CTRL:DRIVE  pull:CTRL:DRIVE  insert:CTRL:DRIVE     a drive fails, is pulled, comes back
//   create:CTRL:DRIVE[,DRIVE...][:LEVEL]                    a volume over new array of the drives
//                                                           (RAID level as the firmware numbers
//                                                           it; default 0 for one drive, 1 for
//                                                           two, 5 for more)
//   delete:CTRL:TARGET                                      the volume of that target id goes
struct CardAction {
    std::string verb;
    uint32_t controller = 0;
    std::vector<uint16_t> ids;  // drives, or the one target id
    int level = -1;             // create only; -1: the default
};

// The action a text names; throws InputError (CimHost.h) with the place of the fault.
CardAction parseCardAction(const std::string& text);

// The simulated card's test controls in this process: the card library loads libdrovlib.so by
// name in simulation mode, and the controls are looked up in that loaded library.
class SimulatedCard {
public:
    // Null, with `why` set, when no simulated card is loaded or a control is missing.
    static std::unique_ptr<SimulatedCard> find(std::string& why);

    // Runs `action`; what happened, in a line ("drive 3 of controller 0 failed", "volume 3
    // created on controller 0"). Throws std::runtime_error when the card refuses.
    std::string run(const CardAction& action);

    struct Controls;
    ~SimulatedCard();

private:
    explicit SimulatedCard(std::unique_ptr<Controls> controls);
    std::unique_ptr<Controls> m_Controls;
};

// Why the configuration the provider reads names no card library: the location file (the one
// the environment variable QVK_CONF_FILE names, else `defaultLocation`) names a configuration
// directory whose morvath.conf gives LIBRARY_DIR, where the provider loads libveltolib.so from.
// Empty when that library is there.
std::string cardLibraryProblem(const std::string& defaultLocation = "/etc/qvk/QVK_CONF");

} // namespace cimhost

#endif // STANDINS_CIMHOST_COMMANDLINE_H
