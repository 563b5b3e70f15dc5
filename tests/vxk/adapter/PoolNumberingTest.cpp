// Pool numbers across starts of the provider, as the provider runs: the same commands give the
// same pool numbers whether or not the provider started again between them (cleanly, or killed
// with its journal not yet folded), a number once given never names another pool, and a
// repository written before the controller root kept its numbering still starts.

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <filesystem>
#include <memory>
#include <regex>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "env/Trace.h"
#include "fwk/rep/RepositoryQueryIntf.h"
#include "tests/env/EnvSandbox.h"
#include "tests/vxk/adapter/AdapterSandbox.h"
#include "vxk/dtype/ComponentUtil.h"
#include "vxk/dtype/InternalController.h"
#include "vxk/dtype/InternalControllerPoolSupport.h"
#include "vxk/dtype/PhysicalDrive.h"
#include "vxk/dtype/Pool.h"

namespace {

using adaptertest::AdapterSandbox;
using fwk::dtype::RepositoryObject;
using vxk::dtype::InternalController;

std::string const R8 = "Sim RAID 8i:SIM00000001";
std::string const R4 = "Sim RAID 4i:SIM00000002";

RepositoryObject* byOid(std::string const& text) {
    return fwk::rep::RepositoryQueryIntf::getInstance(
        computl::Util::makeOid(static_cast<char const*>(nullptr), text.c_str()), false);
}

// The controller root of `ctrl` (0 "Sim RAID 8i", 1 "Sim RAID 4i").
InternalController* rootOf(uint32_t ctrl) {
    auto* root = dynamic_cast<InternalController*>(byOid(ctrl == 0 ? R8 : R4));
    if (root == nullptr)
        throw std::runtime_error("controller " + std::to_string(ctrl) + " is not stored");
    return root;
}

std::string descriptorOf(uint32_t ctrl, int drive) {
    std::string const oid = ctrl == 0 ? R8 + "SIM00000001:PD" + std::to_string(drive)
                                      : R4 + "SIM00000002:PD" + std::to_string(drive);
    RepositoryObject* stored = byOid(oid);
    if (stored == nullptr)
        throw std::runtime_error("no drive " + oid);
    return stored->getValueAttributeStr(vxk::dtype::PhysicalDrive::KEY_DRIVE_DESCRIPTOR);
}

// The pool OID texts of controller `ctrl`.
std::set<std::string> poolsOf(uint32_t ctrl) {
    std::set<std::string> oids;
    std::unique_ptr<fwk::rep::RepositoryObjectList> pools(
        fwk::rep::RepositoryQueryIntf::getAllObjectsByType(rootOf(ctrl), typeid(vxk::dtype::Pool)));
    if (pools)
        for (RepositoryObject* pool : *pools)
            oids.insert(pool->getValueAttributeStr(vxk::dtype::Pool::KEY_POOL_OID));
    return oids;
}

// A tool beside the provider makes a volume over `drive` through the card's own command.
void toolMakesVolume(uint32_t ctrl, int drive) {
    void* card = dlopen(QVK_DROVLIB_PATH, RTLD_NOW | RTLD_NOLOAD);
    auto* create = reinterpret_cast<int (*)(uint32_t, uint8_t, const uint16_t*, uint32_t)>(
        card == nullptr ? nullptr : dlsym(card, "DrovSimCreateVolume"));
    if (create == nullptr)
        throw std::runtime_error("the simulated card lacks DrovSimCreateVolume");
    uint16_t const id = static_cast<uint16_t>(drive);
    if (create(ctrl, 0, &id, 1) < 0)
        throw std::runtime_error("the card refused the tool's volume");
    if (!adaptertest::settleControllerEvents(ctrl))
        throw std::runtime_error("the tool's volume was not handled");
}

// How the provider comes back between two steps.
enum class Restart {
    NONE,        // it keeps running
    CLEAN,       // a stop with its clean-up, then a start
    KILLED,      // ended with the repository's files as they were while it ran, then a start
};

// One step of the story a controller goes through; each gives the number of the pool it made
// (-1 for a deletion or a clear).
enum class Act { MAKE, DELETE_LAST, TOOL, CLEAR };
struct Step {
    Act act;
    int drive;
};

class PoolNumbering : public ::testing::Test {
protected:
    void SetUp() override {
        env::Trace::setLevel(env::TRACE_ERROR, env::DEVICE_ALL);
        envtest::removeLog();
    }
    void TearDown() override { env::Trace::setLevel(env::TRACE_OFF, env::DEVICE_ALL); }

    // A client makes a RAID 0 pool over `drive`; its number.
    long long makePool(uint32_t ctrl, int drive) {
        InternalController::PoolDescriptor request{};
        request.raidLevel = InternalController::RAID_0;
        request.stripeSize = 7;
        request.spanDepth = 1;
        request.drives.push_back(descriptorOf(ctrl, drive));
        std::string oid;
        uint32_t const status = rootOf(ctrl)->createStoragePool(request, oid);
        if (status != 0)
            throw std::runtime_error("pool refused with " + std::to_string(status));
        m_Last = oid;
        return vxk::dtype::pools::poolNumberOf(oid);
    }

    void restart(AdapterSandbox& sandbox, Restart how) {
        if (how == Restart::NONE)
            return;
        if (how == Restart::CLEAN) {
            sandbox.restartRepository();
        } else {
            // The files as a kill would leave them: the last commit in the journal, not folded.
            std::string const file = sandbox.repositoryFile();
            std::string const journal = file + ".journal";
            std::string const held = envtest::readFile(file);
            bool const journaled = std::filesystem::exists(journal);
            std::string const heldJournal = envtest::readFile(journal);
            sandbox.dropRepository();
            envtest::writeFile(file, held);
            if (journaled)
                envtest::writeFile(journal, heldJournal);
            else
                std::filesystem::remove(journal);
            sandbox.createRepository();
        }
        sandbox.startup();
    }

    // The numbers the steps give on controller `ctrl`, the provider coming back as `how` after
    // each step `restartAfter` names (indices into `steps`), as often as it names it.
    std::vector<long long> run(uint32_t ctrl, std::vector<Step> const& steps,
                               std::multiset<size_t> const& restartAfter, Restart how) {
        AdapterSandbox sandbox;
        sandbox.startup();
        std::vector<long long> numbers;
        for (size_t i = 0; i < steps.size(); ++i) {
            Step const& step = steps[i];
            if (step.act == Act::MAKE) {
                numbers.push_back(makePool(ctrl, step.drive));
            } else if (step.act == Act::DELETE_LAST) {
                EXPECT_EQ(0u, rootOf(ctrl)->deleteStoragePool(m_Last, false)) << m_Last;
                EXPECT_EQ(0u, poolsOf(ctrl).count(m_Last)) << m_Last;
                numbers.push_back(-1);
            } else if (step.act == Act::CLEAR) {
                // A client clears the configuration; the card's event of the clear is handled too.
                EXPECT_EQ(0u, rootOf(ctrl)->deleteAllVolumes());
                EXPECT_TRUE(adaptertest::settleControllerEvents(ctrl));
                EXPECT_TRUE(poolsOf(ctrl).empty());
                numbers.push_back(-1);
            } else {
                std::set<std::string> const before = poolsOf(ctrl);
                toolMakesVolume(ctrl, step.drive);
                std::vector<std::string> made;
                for (std::string const& oid : poolsOf(ctrl))
                    if (before.count(oid) == 0)
                        made.push_back(oid);
                EXPECT_EQ(1u, made.size());
                m_Last = made.empty() ? std::string() : made.front();
                numbers.push_back(made.empty() ? -2 : vxk::dtype::pools::poolNumberOf(m_Last));
            }
            for (size_t n = restartAfter.count(i); n > 0; --n)
                restart(sandbox, how);
        }
        return numbers;
    }

    std::string m_Last;  // the OID text of the pool the last step made
};

// A pool made, deleted, a pool made again, a tool's volume met by the event handler, a pool made;
// or pools made, the configuration cleared, pools made again: the numbers a provider that never
// stopped gives, whatever starts come between, and none given twice. The 4-port controller starts
// without pools (a start there used to number from 0 again, as the clear's event did), the 8-port
// one with two (a start used to count them once more).
TEST_F(PoolNumbering, TheSameStepsGiveTheSameNumbersWhateverStartsComeBetween) {
    struct Story {
        char const* name;
        uint32_t ctrl;
        std::vector<Step> steps;
        std::vector<long long> numbers;  // as a provider that keeps running gives them
    };
    std::vector<Story> const stories = {
        {"the 4-port controller", 1,
         {{Act::MAKE, 0}, {Act::DELETE_LAST, 0}, {Act::MAKE, 0}, {Act::TOOL, 1}, {Act::MAKE, 2}},
         {0, -1, 1, 2, 3}},
        {"the 8-port controller", 0,
         {{Act::MAKE, 10}, {Act::DELETE_LAST, 10}, {Act::MAKE, 10}, {Act::TOOL, 11}, {Act::MAKE, 6}},
         {2, -1, 3, 4, 5}},
        // A clear removes every pool; the pools made after it are numbered after those it removed.
        {"the 4-port controller cleared", 1,
         {{Act::MAKE, 0}, {Act::TOOL, 1}, {Act::CLEAR, 0}, {Act::MAKE, 2}, {Act::TOOL, 3}},
         {0, 1, -1, 2, 3}},
    };
    struct Mode {
        char const* name;
        std::multiset<size_t> restartAfter;
        Restart how;
    };
    std::vector<Mode> const modes = {
        {"never started again", {}, Restart::NONE},
        {"started again after the second step", {1}, Restart::CLEAN},
        {"started again twice after the second step", {1, 1}, Restart::CLEAN},
        {"started again after every step", {0, 1, 2, 3}, Restart::CLEAN},
        {"killed after every step", {0, 1, 2, 3}, Restart::KILLED},
    };
    for (Story const& story : stories) {
        for (Mode const& mode : modes) {
            SCOPED_TRACE(std::string(story.name) + ", " + mode.name);
            EXPECT_EQ(story.numbers, run(story.ctrl, story.steps, mode.restartAfter, mode.how));
        }
    }
}

// A start over a file written before the root kept its numbering (the root without the mark): it
// starts, numbers on from its stored pools, and keeps that at once, so that a pool deleted before
// the next one is made does not give its number again after the following start. A mark that is
// no number (a damaged file) is read as none: the start and the pools made after it go on.
TEST_F(PoolNumbering, AFileWithoutTheKeptNumberingStartsAndNumbersOnFromItsPools) {
    struct Row {
        char const* name;
        char const* mark;  // what the file holds in place of the kept mark
        bool kept;         // whether the numbering is kept from this start on
    };
    Row const rows[] = {
        {"a root without the mark", "", true},
        {"a mark that is no number",
         R"(<Attribute AttributeKey="20" ElementType="N3fwk5dtype11StringValueE" ByteArray="false">two</Attribute>)",
         false},
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(row.name);
        AdapterSandbox sandbox;
        sandbox.startup();
        ASSERT_EQ(0, makePool(1, 0));
        ASSERT_EQ(1, makePool(1, 1));
        std::string const second = m_Last;
        sandbox.dropRepository();

        std::string const file = sandbox.repositoryFile();
        std::string const held = envtest::readFile(file);
        std::regex const mark(R"(<Attribute\s+AttributeKey="20"[^>]*>[^<]*</Attribute>)");
        std::string const old = std::regex_replace(held, mark, row.mark);
        std::regex const integral(R"(<Attribute\s+AttributeKey="20"\s+ElementType="[^"]*IntegralValueE")");
        EXPECT_TRUE(std::regex_search(held, integral)) << "the roots keep the mark under id 20";
        EXPECT_FALSE(std::regex_search(old, integral));
        envtest::writeFile(file, old);
        std::filesystem::remove(file + ".journal");

        sandbox.createRepository();
        sandbox.startup();
        EXPECT_EQ(2u, poolsOf(1).size());
        EXPECT_NE(nullptr, byOid(R8)) << "the other controller started too";
        EXPECT_EQ(2, makePool(1, 2));
        if (!row.kept)
            continue;
        // The two highest pools go; a start finds the pool numbered 0 alone.
        ASSERT_EQ(0u, rootOf(1)->deleteStoragePool(m_Last, false));
        ASSERT_EQ(0u, rootOf(1)->deleteStoragePool(second, false));
        sandbox.restartRepository();
        sandbox.startup();
        EXPECT_EQ(1u, poolsOf(1).size());
        EXPECT_EQ(3, makePool(1, 1));
    }
}

}  // namespace
