// Every association answer of the simulated card, compared with a golden file: from every object
// that an association of the provider can have at an end, AssociatorNames, Associators,
// ReferenceNames and References naming no association class (so that every association provider
// answers), each answer sorted and with the instances' properties and their CIM types. The roots are
// the instances of every end class of the default table, and then every far end that an answer
// names, until no answer names a new class: both ends of every association are asked. The card is
// the one the default-association test shapes (jobs of every kind, a self-check run, a CD-ROM and
// a tape drive, a foreign drive, a spare pair, security, a generated setting), over the simulated
// card's default topology and the integrated-RAID stand-in.
//
// A second test asks the names requests of every root once more, watching the simulated card: a
// name is the far end's or the association's keys, which the repository holds, so no names request
// sends a card command (the full requests of the same roots do, for the classes that show what the
// card answers).
//
// QVK_WRITE_GOLDEN=1 in the environment writes the file from the running code instead of
// comparing (a deliberate change of what clients see is recorded that way, and reviewed as a diff
// of the file).

#include "cim/prov/AssociationSupport.h"
#include "cim/prov/smi13/dod/association/QuorvanHBAAssociationDefaultProvider.h"
#include "standins/cimhost/CimHost.h"
#include "tests/cim/CimTestSupport.h"
#include "tests/cim/JobMonitorPass.h"
#include "tests/cim/LinkedProvider.h"
#include "tests/cim/smi13/GoldenText.h"
#include "tests/cim/smi13/ShapedCard.h"
#include "tests/vxk/CardFunnelFaults.h"
#include "tests/vxk/adapter/AdapterSandbox.h"
#include "vxk/dtype/BBU.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using cim::prov::smi13::dod::association::DEFAULT_ASSOCIATION_ROWS;

// The namespaces the two dispatchers serve; a class word is looked for in the first that lists it.
constexpr const char* NAMESPACES[] = {"root/qvk", "root/pg_interop"};

std::string classOf(const std::string& path) {
    std::string::size_type const colon = path.find(':');
    std::string::size_type const dot = path.find('.', colon);
    return path.substr(colon + 1, dot == std::string::npos ? std::string::npos : dot - colon - 1);
}

std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// The batteries' clock of the test (milliseconds): one fixed instant.
unsigned long long stillClock() { return 1000000; }

class AssociationAnswersGoldenTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The job classes still read the card under the repository's hold while they refresh:
        // their card commands are traced here, not failed.
        m_JobClassesReadUnderTheHold = std::make_unique<funneltest::TracedFaults>();
        cim::prov::SubClassCache::clear();
        // The batteries' clock stands still: the test runs longer than a battery's refresh
        // interval on a loaded machine, and a battery read again part way would answer the roots
        // asked after it with what the card reads then, not what discovery stored.
        vxk::dtype::BBU::setClockForTesting(&stillClock);
        m_Sandbox = std::make_unique<adaptertest::AdapterSandbox>();
        m_Host = std::make_unique<cimhost::Host>(cimtest::linkedProvider());
        ASSERT_EQ(0, cimtest::createMIsAfterTheirJobMonitorPass(*m_Host).rc);
        cardtest::addJobsOfEveryKind(*m_Host);
        cardtest::shapeCard(*m_Host);
    }
    void TearDown() override {
        if (m_Host != nullptr)
            m_Host->cleanupAll(true);
        m_Host.reset();
        m_Sandbox.reset();
        m_JobClassesReadUnderTheHold.reset();
        vxk::dtype::BBU::setClockForTesting(nullptr);
    }

    // The answer's items sorted, each line indented, under `title`. A time of day or an interval is
    // the time the object was made or has run (a job's start, its elapsed time): shown as its form
    // only.
    static std::string block(const char* title, const cimhost::Answer& answer) {
        static const std::regex DATETIME("[0-9]{14}\\.[0-9]{6}([-+][0-9]{3}|:000)");
        std::string out = std::string("-- ") + title + " rc " + std::to_string(answer.rc) + "\n";
        std::vector<std::string> items;
        for (std::string const& item : answer.items)
            items.push_back(std::regex_replace(item, DATETIME, "yyyymmddhhmmss.mmmmmm+utc"));
        std::sort(items.begin(), items.end());
        for (std::string const& item : items) {
            std::istringstream lines(item);
            for (std::string line; std::getline(lines, line);)
                out += "  " + line + "\n";
        }
        return out;
    }

    // The four answers of `root`, and the class names of the far ends and references they name.
    std::string section(const std::string& root, std::set<std::string>& named) {
        cimhost::Answer const names = m_Host->associatorNames(root, nullptr, nullptr, nullptr, nullptr);
        cimhost::Answer const full = m_Host->associators(root, nullptr, nullptr, nullptr, nullptr);
        cimhost::Answer const refNames = m_Host->referenceNames(root, nullptr, nullptr);
        cimhost::Answer const refs = m_Host->references(root, nullptr, nullptr);
        for (std::string const& item : names.items)
            named.insert(item);
        return "== " + root + "\n" + block("AssociatorNames", names) + block("Associators", full) +
               block("ReferenceNames", refNames) + block("References", refs);
    }

    // Every section, root by root in path order: the end classes of the default table first, then
    // the far ends of classes no root had yet.
    std::vector<std::pair<std::string, std::string>> allSections() {
        std::set<std::string> classes;  // lower-case class names asked already
        std::vector<std::string> roots;
        auto addClass = [&](const std::string& className) {
            if (!classes.insert(lower(className)).second)
                return;
            for (const char* nameSpace : NAMESPACES) {
                cimhost::Answer const listed = m_Host->enumerateInstanceNames(std::string(nameSpace) + ":" + className);
                if (listed.rc != 0 || listed.items.empty())
                    continue;
                std::vector<std::string> items = listed.items;
                std::sort(items.begin(), items.end());
                roots.insert(roots.end(), items.begin(), items.end());
                break;
            }
        };
        for (auto const& row : DEFAULT_ASSOCIATION_ROWS) {
            addClass(std::string("QVK_") + row.classA);
            addClass(std::string("QVK_") + row.classB);
        }
        std::vector<std::pair<std::string, std::string>> sections;
        std::set<std::string> asked;
        for (std::size_t i = 0; i < roots.size(); ++i) {
            std::string const root = roots[i];
            if (!asked.insert(root).second)
                continue;
            std::set<std::string> named;
            sections.emplace_back(root, section(root, named));
            for (std::string const& far : named)
                if (classes.count(lower(classOf(far))) == 0) {
                    classes.insert(lower(classOf(far)));
                    roots.push_back(far);
                }
        }
        return sections;
    }

    std::unique_ptr<funneltest::TracedFaults> m_JobClassesReadUnderTheHold;
    std::unique_ptr<adaptertest::AdapterSandbox> m_Sandbox;
    std::unique_ptr<cimhost::Host> m_Host;
};

TEST_F(AssociationAnswersGoldenTest, EveryAssociationAnswerOfTheCardIsTheRecordedOne) {
    std::string const file = std::string(QVK_GOLDEN_DIR) + "/association-answers.txt";
    std::vector<std::pair<std::string, std::string>> const sections = allSections();
    ASSERT_GT(sections.size(), 100u);
    if (goldentest::recordSections(file, sections))
        GTEST_SKIP() << "written " << file;
    // Compared root by root, so that a difference names its root.
    goldentest::expectRecordedSections(file, sections, "the file has roots the test no longer asks");
    // Every kind of request answers something somewhere, and every answer succeeded.
    std::size_t answered = 0;
    for (auto const& s : sections) {
        std::size_t succeeded = 0;
        for (std::string::size_type rc = s.second.find(" rc 0\n"); rc != std::string::npos; rc = s.second.find(" rc 0\n", rc + 1))
            ++succeeded;
        EXPECT_EQ(4u, succeeded) << s.first;
        answered += s.second.find("-- AssociatorNames rc 0\n  ") != std::string::npos ? 1 : 0;
    }
    EXPECT_GT(answered, sections.size() / 2);
}

// The simulated card's firmware requests of the default topology's two controllers so far.
std::uint64_t cardRequests() {
    std::uint64_t total = 0;
    for (std::uint32_t controller = 0; controller < 2; ++controller)
        total += adaptertest::SimCard::get().commandTotal(controller);
    return total;
}

// The roots of the simulated card's two controllers (the integrated-RAID stand-in's are not
// counted here), the jobs' own and those beside them too, whose association answers come from what
// the repository holds: the disk partitions of a volume or a drive are the host's, listed without
// the card. Left out are the roots that a row of the table ties to a class whose instances only the
// card knows (the foreign configurations a controller and a foreign drive's extent belong to).
std::vector<std::string> rootsListedFromTheRepository(std::vector<std::pair<std::string, std::string>> const& sections) {
    std::set<std::string> const cardListed = {"importableconfiguration"};
    std::set<std::string> besideCardListed;
    for (auto const& row : DEFAULT_ASSOCIATION_ROWS) {
        std::string const a = lower(row.classA);
        std::string const b = lower(row.classB);
        if (cardListed.count(b) != 0)
            besideCardListed.insert("qvk_" + a);
        if (cardListed.count(a) != 0)
            besideCardListed.insert("qvk_" + b);
    }
    std::vector<std::string> roots;
    for (auto const& s : sections) {
        bool const onTheCard = s.first.find("500605B000000000") != std::string::npos ||
                               s.first.find("500605B000010000") != std::string::npos;
        if (onTheCard && besideCardListed.count(lower(classOf(s.first))) == 0)
            roots.push_back(s.first);
    }
    return roots;
}

TEST_F(AssociationAnswersGoldenTest, NamesRequestsOfEveryRootSendNoCardCommand) {
    std::vector<std::pair<std::string, std::string>> const sections = allSections();
    ASSERT_GT(sections.size(), 100u);
    // The full requests read the card: what the names requests must not do is not for nothing.
    std::uint64_t const beforeFull = cardRequests();
    for (auto const& s : sections)
        m_Host->associators(s.first, nullptr, nullptr, nullptr, nullptr);
    EXPECT_GT(cardRequests(), beforeFull);
    // A names request lists what the repository holds and refreshes nothing from the card.
    std::vector<std::string> const roots = rootsListedFromTheRepository(sections);
    for (std::string const& root : roots) {
        SCOPED_TRACE(root);
        std::uint64_t const before = cardRequests();
        cimhost::Answer const names = m_Host->associatorNames(root, nullptr, nullptr, nullptr, nullptr);
        cimhost::Answer const refNames = m_Host->referenceNames(root, nullptr, nullptr);
        EXPECT_EQ(0, names.rc);
        EXPECT_EQ(0, refNames.rc);
        EXPECT_EQ(before, cardRequests());
    }
    EXPECT_GT(roots.size(), 50u);
}

// A References answer carries the far ends' paths only: the far ends found from a root are built
// without their card reads (a volume's operational capabilities ask the card for its allowed
// operations, its controller for the patrol read's status), while Associators, which answers them
// whole, reads them (the answers themselves are the recorded ones, above).
TEST_F(AssociationAnswersGoldenTest, ReferencesReadNoCardForTheFarEndsFoundFromTheRoot) {
    constexpr std::uint32_t LD_ALLOWED_OPS = 0x030B0000;
    constexpr std::uint32_t PATROL_READ_STATUS = 0x01070100;
    auto farEndReads = [] {
        std::uint64_t total = 0;
        for (std::uint32_t controller = 0; controller < 2; ++controller)
            total += adaptertest::SimCard::get().commandCount(controller, LD_ALLOWED_OPS) +
                     adaptertest::SimCard::get().commandCount(controller, PATROL_READ_STATUS);
        return total;
    };
    std::vector<std::pair<std::string, std::string>> const sections = allSections();
    std::size_t volumes = 0;
    for (auto const& s : sections) {
        bool const onTheCard = s.first.find("500605B000000000") != std::string::npos ||
                               s.first.find("500605B000010000") != std::string::npos;
        if (lower(classOf(s.first)) != "qvk_storagevolume" || !onTheCard)
            continue;
        ++volumes;
        SCOPED_TRACE(s.first);
        std::uint64_t const before = farEndReads();
        cimhost::Answer const references = m_Host->references(s.first, nullptr, nullptr);
        ASSERT_EQ(0, references.rc);
        EXPECT_FALSE(references.items.empty());
        EXPECT_EQ(before, farEndReads());
        ASSERT_EQ(0, m_Host->associators(s.first, nullptr, nullptr, nullptr, nullptr).rc);
        EXPECT_LT(before, farEndReads());
    }
    EXPECT_GE(volumes, 3u);
}

} // namespace
