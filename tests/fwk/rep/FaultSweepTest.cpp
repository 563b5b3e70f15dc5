// Fault sweep over a start-up and a few operations, in the manner of SQLite's fault simulation:
// the n-th request to the simulated card, or the n-th file-system call of persistence, fails,
// once or for good, for n = 1, 2, ... until a run no longer reaches it. A run: the repository
// starts (restoring a committed file), the card library (through ProcessLibCommand, in
// simulation mode over libdrovlib, started afresh each run) is initialised and queried, a few
// update transactions commit persistent objects built from what the card answered, then a
// checkpoint and the clean-up. Every run must end in success or an allowed error (a card
// status), and afterwards repository.xml must parse and hold exactly one state that was
// committed: after a single fault the last one, after a lasting fault of the file system any.
// The files as they stood before the checkpoint (repository.xml and its journal, as a crash there
// would leave them) must restore one committed state too: the last one after a single fault.

#include "tests/fwk/rep/RepTestSupport.h"

#include "cardlib/core/ProcessLibCommand.h"
#include "cardlib/core/TestHooks.h"
#include "cardlib/records/VkFirmware.h"
#include "cardlib/records/VkPacket.h"
#include "cardlib/records/CtrlRecords.h"
#include "cardlib/records/DriveRecords.h"
#include "fwk/dtype/StringValue.h"
#include "fwk/dvapi/UpdateDeliveryIntf.h"
#include "fwk/dvapi/UpdateTransaction.h"
#include "fwk/persist/xmlParser.h"
#include "fwk/rep/EventDistributor.h"
#include "fwk/rep/Repository.h"
#include "fwk/rep/RepositoryManagementIntf.h"
#include "tests/cardlib/CardlibFixture.h"
#include "tests/env/EnvSandbox.h"
#include "tests/fwk/persist/FaultyFileSystem.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <map>
#include <stdexcept>
#include <typeinfo>

namespace reptest {
namespace {

using fwk::dtype::StringValue;

// A firmware status the simulated card answers for the failed request (any non-zero one).
constexpr uint8_t INJECTED_STATUS = 0x03;
// Library commands: InitLib and ExitLib (class 0), the direct firmware command (6/3).
constexpr uint8_t CLASS_LIB = 0;
constexpr uint8_t CMD_INIT = 0;
constexpr uint8_t CMD_EXIT = 9;
constexpr uint8_t CLASS_PASSTHRU = 6;
constexpr uint8_t CMD_DCMD = 3;
constexpr uint32_t OP_LD_LIST = 0x03010000;
// No run of this sweep makes that many requests or file-system calls.
constexpr int SWEEP_LIMIT = 400;

// The card library (its entry point, linked with its test hooks) and the simulated card's
// controls, loaded once from the build tree by the card library tests' fixture; the library's
// dlopen("libdrovlib.so") then finds this copy by its soname.
struct Card {
    void (*reset)();
    void (*failNth)(uint32_t, uint8_t, int);
    int (*nthFailed)();
    void (*clearFaults)();

    static Card& get() {
        static Card card = [] {
            auto sym = cardlibtest::simSymbol;
            Card c;
            c.reset = reinterpret_cast<decltype(c.reset)>(sym("DrovSimReset"));
            c.failNth = reinterpret_cast<decltype(c.failNth)>(sym("DrovSimFailNthCommand"));
            c.nthFailed = reinterpret_cast<decltype(c.nthFailed)>(sym("DrovSimNthCommandFailed"));
            c.clearFaults = reinterpret_cast<decltype(c.clearFaults)>(sym("DrovSimClearFaults"));
            return c;
        }();
        return card;
    }

    // A fresh library, not yet initialised, reading vexkitconf.ini from `configDir` only.
    static void restartLibrary(std::string const& configDir) {
        __QVK_VELTOLIB__::resetLibraryForTest();
        __QVK_VELTOLIB__::setConfigSearchDirsForTest({configDir});
    }

    uint32_t send(uint8_t cmdType, uint8_t cmd, uint32_t ctrlId, void* data, uint32_t size) {
        return cardlibtest::send(cmdType, cmd, ctrlId, data, size);
    }

    uint32_t dcmd(uint32_t ctrlId, uint32_t opcode, void* data, uint32_t length) {
        _VK_DCMD_INPUT_T d = cardlibtest::makeDcmd(opcode, VK_DIR_FROM_DEVICE, data, length);
        return send(CLASS_PASSTHRU, CMD_DCMD, ctrlId, &d, sizeof(d));
    }
};

// A committed state as the file holds it: "<type> <OID hex>" -> attribute key -> text.
using State = std::map<std::string, std::map<std::string, std::string>>;

std::string keyOf(std::type_info const& type, std::string const& oid) {
    return std::string(type.name()) + " " + oidOf(oid).toStr(true);
}

std::string textOf(State const& state) {
    std::string text;
    for (auto const& object : state) {
        text += object.first + ":";
        for (auto const& attribute : object.second)
            text += " " + attribute.first + "=" + attribute.second;
        text += "\n";
    }
    return text;
}

// The state a repository file holds, read with the XML library (not the repository's reader);
// false when it does not parse whole.
bool stateOfFile(std::string const& path, State& state, std::string& why) {
    XMLResults results;
    XMLNode root = XMLNode::parseFile(path.c_str(), "RootElement", &results);
    if (results.error != XML_ERROR_NONE || root.isEmpty()) {
        why = std::string("does not parse: ") + XMLNode::getError(results.error);
        return false;
    }
    for (int i = 0; i < root.nChildNode(); ++i) {
        XMLNode object = root.getChildNode(i);
        char const* type = object.getAttribute("ElementType");
        XMLNode oid = object.getChildNode("OID");
        if (type == nullptr || oid.isEmpty() || oid.getText(0) == nullptr) {
            why = "an element without type or OID";
            return false;
        }
        auto& attributes = state[std::string(type) + " " + oid.getText(0)];
        for (int j = 0; j < object.nChildNode("Attribute"); ++j) {
            XMLNode attribute = object.getChildNode("Attribute", j);
            char const* key = attribute.getAttribute("AttributeKey");
            char const* text = attribute.getText(0);
            attributes[key ? key : "?"] = text ? text : "";
        }
    }
    return true;
}

// The committed file every run starts from: one system "S".
std::string seedFile() {
    return "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<RootElement>\n"
           "\t<RepositoryObject ElementType=\"" + std::string(typeid(PersistentSystem).name()) +
           "\">\n\t\t<OID>53</OID>\n\t\t<TopLevelSystemOID>53</TopLevelSystemOID>\n"
           "\t\t<Attribute AttributeKey=\"1\" ElementType=\"N3fwk5dtype11StringValueE\" "
           "ByteArray=\"false\">seed</Attribute>\n\t</RepositoryObject>\n</RootElement>\n";
}

enum class Target { CARD, FILES };

// repository.xml and its journal as a crash would leave them.
struct CrashImage {
    std::string file;
    std::string journal;
    bool hasJournal = false;
};

struct RunResult {
    bool hit = false;                // the armed fault was reached
    CrashImage crash;                // the files after the last commit, before the checkpoint
    std::vector<State> committed;    // the seed, then the state after every commit
    std::vector<std::string> cardErrors;
};

class FaultSweepTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_CardDir = envtest::sandboxDir() + "/card";
        ::mkdir(s_CardDir.c_str(), 0700);
        envtest::writeFile(s_CardDir + "/vexkitconf.ini",
                           "DEBUGLEVEL=0 SIMULATION=1 DEBUGDIR=" + s_CardDir + "\n");
        Card::get().reset();
    }
    static void TearDownTestSuite() { __QVK_VELTOLIB__::resetLibraryForTest(); }

    void SetUp() override {
        m_DataDir = envtest::sandboxDir() + "/sweep";
        ::mkdir(m_DataDir.c_str(), 0700);
        envtest::useDataDir(m_DataDir);
    }

    std::string repositoryFile() const { return m_DataDir + "/repository.xml"; }
    std::string journalFile() const { return m_DataDir + "/repository.xml.journal"; }

    // One run with the fault armed at `n` (0: none).
    RunResult run(Target target, int n, bool forGood) {
        RunResult result;
        Card& card = Card::get();
        card.clearFaults();
        envtest::writeFile(repositoryFile(), seedFile());
        ::unlink((repositoryFile() + ".tmp").c_str());
        ::unlink(journalFile().c_str());
        State state;
        state[keyOf(typeid(PersistentSystem), "S")]["1"] = "seed";
        result.committed.push_back(state);

        persisttest::FaultyFileSystem fs;
        if (target == Target::FILES)
            fs.failNth(n, forGood);
        else if (n > 0)
            card.failNth(static_cast<uint32_t>(n), INJECTED_STATUS, forGood ? 1 : 0);

        fwk::rep::Repository::createInstance();
        fwk::rep::EventDistributor::createInstance();
        Card::restartLibrary(s_CardDir);

        // The card: the controller list, then each controller's information and volume list.
        auto cardError = [&](std::string const& what, uint32_t status) {
            result.cardErrors.push_back(what + " " + std::to_string(status));
        };
        _VK_CTRL_LIST_T list;
        std::memset(&list, 0, sizeof(list));
        uint32_t status = card.send(CLASS_LIB, CMD_INIT, 0, &list, sizeof(list));
        if (status != 0) {
            cardError("InitLib", status);
            list.count = 0;
        }
        std::map<uint32_t, std::string> products;
        std::map<uint32_t, std::vector<int>> volumes;
        for (int i = 0; i < list.count && i < 64; ++i) {
            uint32_t ctrl = list.ctrlIds[i];
            _QV_CTRL_INFO info;
            std::memset(&info, 0, sizeof(info));
            status = card.dcmd(ctrl, QV_DCMD_CTRL_GET_INFO, &info, sizeof(info));
            if (status != 0) {
                cardError("controller information", status);
                continue;
            }
            auto field = [](char const* text, std::size_t size) {
                return std::string(text, strnlen(text, size));
            };
            products[ctrl] = field(info.productName, sizeof(info.productName)) + " " +
                             field(info.serialNo, sizeof(info.serialNo));
            _QV_LD_LIST ldList;
            std::memset(&ldList, 0, sizeof(ldList));
            status = card.dcmd(ctrl, OP_LD_LIST, &ldList, sizeof(ldList));
            if (status != 0) {
                cardError("volume list", status);
                continue;
            }
            for (uint32_t v = 0; v < ldList.count && v < QV_MAX_LD_LIST_ENTRIES; ++v)
                volumes[ctrl].push_back(ldList.entries[v].targetId);
        }

        // Transactions built from the answers; each commit makes a committed state.
        auto commit = [&](std::function<void()> const& body) {
            std::string failure = failureOf(body);
            EXPECT_EQ("", failure) << "a commit failed";
            result.committed.push_back(state);
        };
        if (!products.empty()) {
            commit([&] {
                fwk::dvapi::UpdateTransaction transaction;
                for (auto const& product : products) {
                    std::string oid = "C" + std::to_string(product.first);
                    auto* system = new PersistentSystem(oidOf(oid));
                    system->addAttribute(1, new StringValue(product.second.c_str()));
                    fwk::dvapi::UpdateDeliveryIntf::deliverCreationEvent(transaction.id(), system);
                    state[keyOf(typeid(PersistentSystem), oid)]["1"] = product.second;
                }
                transaction.end();
            });
        }
        for (auto const& ctrl : volumes) {
            std::string systemOid = "C" + std::to_string(ctrl.first);
            auto* system = dynamic_cast<fwk::dtype::TopLevelSystem*>(
                fwk::rep::RepositoryQueryIntf::getInstance(oidOf(systemOid), false));
            EXPECT_NE(nullptr, system) << systemOid;
            if (system == nullptr || ctrl.second.empty())
                continue;
            commit([&] {
                fwk::dvapi::UpdateTransaction transaction;
                for (int target : ctrl.second) {
                    std::string oid = systemOid + "L" + std::to_string(target);
                    auto* pool = new PersistentPool(oidOf(oid), system);
                    pool->addAttribute(1, new StringValue(std::to_string(target).c_str()));
                    fwk::dvapi::UpdateDeliveryIntf::deliverCreationEvent(transaction.id(), pool);
                    state[keyOf(typeid(PersistentPool), oid)]["1"] = std::to_string(target);
                }
                transaction.end();
            });
        }
        // The restored system reported again: merged into the stored one.
        commit([&] {
            std::string seen = std::to_string(products.size()) + " controllers";
            auto* again = new PersistentSystem(oidOf("S"));
            again->addAttribute(1, new StringValue(seen.c_str()));
            commitCreation(again);
            state[keyOf(typeid(PersistentSystem), "S")]["1"] = seen;
        });

        result.crash.file = envtest::readFile(repositoryFile());
        result.crash.hasJournal = ::access(journalFile().c_str(), F_OK) == 0;
        if (result.crash.hasJournal)
            result.crash.journal = envtest::readFile(journalFile());
        fwk::rep::RepositoryManagementIntf::persist();
        status = card.send(CLASS_LIB, CMD_EXIT, 0, nullptr, 0);
        if (status != 0)
            cardError("ExitLib", status);
        fwk::rep::EventDistributor::cleanup();
        fwk::rep::Repository::cleanup();

        result.hit = target == Target::FILES ? fs.hit() : card.nthFailed() != 0;
        card.clearFaults();
        return result;
    }

    // The file after a run: whole, and one of the committed states (the last when `last`).
    void checkFile(RunResult const& result, bool last) {
        State inFile;
        std::string why;
        ASSERT_TRUE(stateOfFile(repositoryFile(), inFile, why)) << why;
        if (last) {
            EXPECT_EQ(textOf(result.committed.back()), textOf(inFile));
            return;
        }
        bool known = false;
        for (State const& state : result.committed)
            known = known || state == inFile;
        EXPECT_TRUE(known) << "not a committed state:\n" << textOf(inFile);
    }

    // What restore makes of the run's crash image, folded and read back: one committed state (the
    // last when `last`). Leaves the data directory holding that fold.
    void checkCrashImage(RunResult const& result, bool last) {
        envtest::writeFile(repositoryFile(), result.crash.file);
        ::unlink(journalFile().c_str());
        if (result.crash.hasJournal)
            envtest::writeFile(journalFile(), result.crash.journal);
        fwk::rep::Repository::createInstance();
        fwk::rep::EventDistributor::createInstance();
        fwk::rep::EventDistributor::cleanup();
        fwk::rep::Repository::cleanup();
        SCOPED_TRACE("restored from the files a crash before the checkpoint leaves");
        checkFile(result, last);
    }

    std::string m_DataDir;
    static std::string s_CardDir;
};

std::string FaultSweepTest::s_CardDir;

TEST_F(FaultSweepTest, TheSimulatedCardFailsTheNthRequestOnceOrForGood) {
    Card& card = Card::get();
    Card::restartLibrary(s_CardDir);
    _VK_CTRL_LIST_T list;
    ASSERT_EQ(0u, card.send(CLASS_LIB, CMD_INIT, 0, &list, sizeof(list)));
    ASSERT_EQ(2, list.count);
    _QV_CTRL_INFO info;
    card.failNth(2, INJECTED_STATUS, 0);
    EXPECT_EQ(0u, card.dcmd(0, QV_DCMD_CTRL_GET_INFO, &info, sizeof(info)));
    EXPECT_EQ(0, card.nthFailed());
    EXPECT_NE(0u, card.dcmd(0, QV_DCMD_CTRL_GET_INFO, &info, sizeof(info)));
    EXPECT_EQ(1, card.nthFailed());
    EXPECT_EQ(0u, card.dcmd(1, QV_DCMD_CTRL_GET_INFO, &info, sizeof(info))) << "once";
    card.failNth(1, INJECTED_STATUS, 1);
    for (int i = 0; i < 3; ++i)
        EXPECT_NE(0u, card.dcmd(i % 2, QV_DCMD_CTRL_GET_INFO, &info, sizeof(info))) << "for good";
    card.clearFaults();
    EXPECT_EQ(0, card.nthFailed());
    EXPECT_EQ(0u, card.dcmd(0, QV_DCMD_CTRL_GET_INFO, &info, sizeof(info)));
    EXPECT_EQ(0u, card.send(CLASS_LIB, CMD_EXIT, 0, nullptr, 0));
}

TEST_F(FaultSweepTest, EveryRunEndsWellAndTheFileHoldsACommittedState) {
    // Without faults: every command answers and the file holds the last state, with the card's
    // controllers and volumes in it.
    RunResult clean = run(Target::FILES, 0, false);
    EXPECT_TRUE(clean.cardErrors.empty());
    checkFile(clean, true);
    EXPECT_NE(clean.crash.file, envtest::readFile(repositoryFile())) << "the commits went to the journal";
    checkCrashImage(clean, true);
    ASSERT_GE(clean.committed.size(), 4u) << "seed, systems, volumes and the merge";
    EXPECT_NE(std::string::npos, textOf(clean.committed.back()).find("Sim RAID 8i"));

    struct Row {
        char const* name;
        Target target;
        bool forGood;
    } const rows[] = {
        {"card request, once", Target::CARD, false},
        {"card request, for good", Target::CARD, true},
        {"file-system call, once", Target::FILES, false},
        {"file-system call, for good", Target::FILES, true},
    };
    for (Row const& row : rows) {
        int n = 1;
        for (; n <= SWEEP_LIMIT; ++n) {
            SCOPED_TRACE(std::string(row.name) + " " + std::to_string(n));
            RunResult result = run(row.target, n, row.forGood);
            // Persistence failures are never the caller's: only the card reports errors, and
            // only when its requests fail.
            if (row.target == Target::FILES) {
                EXPECT_TRUE(result.cardErrors.empty());
            } else if (!result.hit) {
                EXPECT_TRUE(result.cardErrors.empty());
            }
            // The clean-up writes after the last commit, so a single fault leaves the last state.
            bool const last = !(row.target == Target::FILES && row.forGood);
            checkFile(result, last);
            checkCrashImage(result, last);
            if (HasFatalFailure() || !result.hit)
                break;
        }
        EXPECT_LT(n, SWEEP_LIMIT) << row.name << ": the sweep never ran clean";
        EXPECT_GT(n, 3) << row.name << ": the run reached hardly any fault";
    }
}

}  // namespace
}  // namespace reptest
