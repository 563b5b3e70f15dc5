#ifndef TESTS_VXK_ADAPTER_ADAPTERSANDBOX_H
#define TESTS_VXK_ADAPTER_ADAPTERSANDBOX_H

// The storage library adapter run as the provider runs it, inside the env test sandbox: a library
// directory holding the card library (libveltolib.so) and the integrated-RAID stand-in
// (libveltolibtj.so) of this build tree, the card library's configuration (vexkitconf.ini with
// SIMULATION=1) in the working directory, the simulated card (libdrovlib.so) loaded from the
// build tree so that the card library finds it by name, and a fresh repository and event
// distributor over a data directory of its own. Used by the adapter tests and benchmarks.
//
// Threads: one sandbox per process at a time.

#include <cstdint>
#include <string>

#include "standins/drovlib/DrovLib.h"

namespace adaptertest {

// The simulated card's control interface.
struct SimCard {
    int (*loadTopologyText)(char const*);
    void (*reset)();
    char const* (*lastError)();
    void (*injectStatus)(uint32_t, uint32_t, uint8_t, int32_t);
    void (*clearFaults)();
    uint32_t (*commandCount)(uint32_t, uint32_t);
    uint32_t (*commandTotal)(uint32_t);
    // What the firmware received with the last request of a key (DrovLib.h).
    int (*lastRequest)(uint32_t, uint32_t, DrovSimRequest*);
    int (*failDrive)(uint32_t, uint16_t);
    // The event log (SimEvents.h): log an event, set the sequence number of the next event and of
    // the last boot.
    uint32_t (*logEvent)(uint32_t, uint16_t, uint16_t, int8_t, char const*);
    int (*setNextEventSeq)(uint32_t, uint32_t);
    int (*setBootEventSeq)(uint32_t, uint32_t);
    // A request caught in flight (DrovLib.h): hold, wait until it waits, let it go.
    void (*holdRequest)(uint32_t, uint32_t);
    int (*waitHeld)(int32_t);
    void (*releaseRequest)();
    // The function called at the start of every request (DrovLib.h; null: none).
    void (*setCommandHook)(DrovCommandHook);
    // The disk of the state file full from the n-th write on; 0: room again (DrovLib.h).
    void (*stateFileDiskFull)(uint32_t);
    static SimCard& get();
};

class AdapterSandbox {
public:
    // Which storage libraries the library directory offers.
    enum Libraries { BOTH, CARD_ONLY, NONE };
    // What the sandbox makes beyond the directories and the configuration: the repository (and
    // resets the simulated card to its built-in topology), as the adapter tests need; or nothing, as
    // a server's provider process starts: the provider's start-up makes the repository, and the
    // simulated card, loaded and untouched, reads the topology DROVLIB_TOPOLOGY names at the card
    // library's first command.
    enum Making { REPOSITORY, NOTHING_BEFORE_THE_PROVIDER };

    // Creates the directories, the configuration and, as `making` says, the repository.
    // `dataDir`, when given, is the data directory (an existing one, which the sandbox neither
    // empties nor removes: a later process starts over what an earlier one left there); else the
    // sandbox makes one of its own.
    explicit AdapterSandbox(Libraries libraries = BOTH, std::string const& dataDir = std::string(),
                            Making making = REPOSITORY);
    // Shuts the adapter down (when started), removes repository and distributor, goes back to the
    // first working directory.
    ~AdapterSandbox();
    AdapterSandbox(AdapterSandbox const&) = delete;
    AdapterSandbox& operator=(AdapterSandbox const&) = delete;

    void startup();
    void shutdown();
    // Shuts down, then creates repository and distributor again, which restore the persisted
    // objects from the data directory.
    void restartRepository();
    // The two halves of restartRepository: shuts down and removes repository and distributor
    // (the repository writes its file a last time); then, with the data directory as the caller
    // left it meanwhile, creates them again.
    void dropRepository();
    void createRepository();
    std::string const& dataDir() const { return m_DataDir; }
    std::string repositoryFile() const { return m_DataDir + "/repository.xml"; }

private:
    std::string m_Root;
    std::string m_DataDir;
    std::string m_FirstDir;
    bool m_Started = false;
};

// Waits until the event thread has handled everything the controller logged so far; false when
// the handler, the facade or the log cannot be reached or `seconds` pass first.
bool settleControllerEvents(uint32_t ctrlId, int seconds = 30);

// The commands a request sends from the test's thread while an object of this class lives on it
// (the event and job threads poll the card on their own), counted by the two hooks below once the
// test has set them: countCardCommand as the simulated card's command hook, countStandInCommand as
// the integrated-RAID stand-in's.
class CountedCommands {
public:
    CountedCommands();
    ~CountedCommands();
    CountedCommands(CountedCommands const&) = delete;
    CountedCommands& operator=(CountedCommands const&) = delete;
    int sent() const;
};
void countCardCommand(uint32_t ctrlId, uint32_t opcode);
void countStandInCommand(uint8_t group, uint8_t command);

// The library commands that may change a card (every command but those CardFunnel::onlyReads
// names) which the card funnel lets through from the test's thread while an object of this class lives
// on it, whatever library they go to; commands that only read are not counted. One at a time.
class CountedChanges {
public:
    CountedChanges();
    ~CountedChanges();
    CountedChanges(CountedChanges const&) = delete;
    CountedChanges& operator=(CountedChanges const&) = delete;
    int sent() const;
    // "<class>/<code>" of each command counted, joined by ", ", for a failure's message.
    std::string commands() const;
};

}  // namespace adaptertest

#endif  // TESTS_VXK_ADAPTER_ADAPTERSANDBOX_H
