// What a CIM server meets when it runs the provider over the simulated card and the
// integrated-RAID stand-in, through the CIM host: every association instance the provider returns
// is gettable by its path, no value of type CMPI_null reaches the server, and the simulated card's
// test controls (what `cimhost watch` drives) raise the indications a client watches for. (Every
// class's answers on its own keys: ClassConformanceSimCardTest.)

#include "cim/adap/CimObjectPath.h"
#include "cim/prov/ProviderFacade.h"
#include "env/Constants.h"
#include "standins/cimhost/CimHost.h"
#include "standins/cimhost/CommandLine.h"
#include "tests/cim/LinkedProvider.h"
#include "tests/cim/SimCardHostTest.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

using cimtest::contains;
using cimtest::itemWith;
using cimtest::pathOf;

class ServerConformanceTest : public cimtest::SimCardHostTest {};

TEST_F(ServerConformanceTest, EveryAssociationInstanceReturnedIsGettableByItsPath) {
    // References from each instance of the interop classes and from the first controller, drive,
    // pool and volume.
    std::vector<std::string> sources;
    for (const char* classPath : {"root/pg_interop:QVK_RegisteredProfile", "root/pg_interop:QVK_RegisteredSubProfile",
                                  "root/pg_interop:QVK_SoftwareIdentity"}) {
        cimhost::Answer const names = m_Host->enumerateInstanceNames(classPath);
        ASSERT_EQ(0, names.rc) << classPath << ": " << names.message;
        sources.insert(sources.end(), names.items.begin(), names.items.end());
    }
    for (const char* classPath : {"root/qvk:QVK_QuorvanHBA", "root/qvk:QVK_DiskDrive", "root/qvk:QVK_StoragePool",
                                  "root/qvk:QVK_StorageVolume"}) {
        cimhost::Answer const names = m_Host->enumerateInstanceNames(classPath);
        ASSERT_EQ(0, names.rc) << classPath << ": " << names.message;
        ASSERT_FALSE(names.items.empty()) << classPath;
        sources.push_back(names.items.front());
    }
    std::set<std::string> checked;
    std::map<std::string, std::set<std::string>> listedOf;  // class path -> its instance names, listed once
    for (std::string const& source : sources) {
        SCOPED_TRACE(source);
        cimhost::Answer const refs = m_Host->references(source, nullptr, nullptr);
        ASSERT_EQ(0, refs.rc) << refs.message;
        for (std::string const& reference : refs.items) {
            std::string const path = pathOf(reference);
            if (!checked.insert(path).second)
                continue;
            cimhost::Answer const got = m_Host->getInstance(path);
            EXPECT_EQ(0, got.rc) << path << ": " << got.message;
            if (got.rc == 0) {
                EXPECT_EQ(1u, got.items.size()) << path;
            }
            std::string const className = path.substr(0, path.find('.'));
            if (listedOf.count(className) == 0) {
                cimhost::Answer const listed = m_Host->enumerateInstanceNames(className);
                EXPECT_EQ(0, listed.rc) << className << ": " << listed.message;
                listedOf[className].insert(listed.items.begin(), listed.items.end());
            }
            EXPECT_EQ(1u, listedOf[className].count(path)) << path;
        }
    }
    EXPECT_GT(checked.size(), 20u);
}

TEST_F(ServerConformanceTest, NoValueOfTypeNullReachesTheServer) {
    // A pool kind without drives answers its supported sizes with a NUL "Sizes": the binding
    // leaves the out-parameter out, and the host (which fails a request that hands it a
    // CMPI_null value, as a server does) answers the method.
    cimhost::Answer const pools = m_Host->enumerateInstanceNames("root/qvk:QVK_ParentStoragePool");
    ASSERT_EQ(0, pools.rc) << pools.message;
    std::size_t withoutSizes = 0;
    for (std::string const& pool : pools.items) {
        SCOPED_TRACE(pool);
        cimhost::Answer const sizes = m_Host->invokeMethod(pool, "GetSupportedSizes", {});
        ASSERT_EQ(0, sizes.rc) << sizes.message;
        ASSERT_FALSE(sizes.items.empty());
        EXPECT_EQ(0u, sizes.items[0].find("return = ")) << sizes.items[0];
        if (itemWith(sizes.items, "out Sizes").empty())
            ++withoutSizes;
        EXPECT_EQ("", itemWith(sizes.items, "= NULL"));
    }
    EXPECT_GT(withoutSizes, 0u);
    // A method on a class no provider serves fails, with the class's name.
    cimhost::Answer const unserved = m_Host->invokeMethod("root/qvk:QVK_NoSuchClass.Name=\"x\"", "Go", {});
    EXPECT_EQ(7, unserved.rc);
    EXPECT_TRUE(contains(unserved.message, "QVK_NoSuchClass")) << unserved.message;
    EXPECT_TRUE(unserved.items.empty());
}

TEST_F(ServerConformanceTest, CardActionsRaiseTheIndicationsAWatchWaitsFor) {
    std::string why;
    std::unique_ptr<cimhost::SimulatedCard> card = cimhost::SimulatedCard::find(why);
    ASSERT_NE(nullptr, card) << why;
    for (const char* kind : {"QVK_InstCreation", "QVK_InstDeletion", "QVK_InstModification"})
        ASSERT_EQ(0, m_Host->activateFilter(std::string("root/qvk:") + kind).rc);
    ASSERT_EQ(0, m_Host->enableIndications().rc);
    struct Row {
        const char* action;
        const char* says;
        const char* kind;       // the indication that must arrive
        const char* className;  // about an instance of this class
    } const rows[] = {
        {"fail:0:5", "drive 5 of controller 0 failed", "QVK_InstModification", "QVK_DiskDrive"},
        {"pull:0:11", "drive 11 of controller 0 pulled", "QVK_InstDeletion", "QVK_DiskDrive"},
        {"insert:0:11", "drive 11 of controller 0 inserted", "QVK_InstCreation", "QVK_DiskDrive"},
        {"create:0:10,11", "volume 3 (RAID 1) created on controller 0", "QVK_InstCreation", "QVK_StorageVolume"},
        {"delete:0:3", "volume 3 deleted on controller 0", "QVK_InstDeletion", "QVK_StorageVolume"},
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(row.action);
        std::size_t const before = m_Host->indications().size();
        EXPECT_EQ(row.says, card->run(cimhost::parseCardAction(row.action)));
        // The event thread reads the controller's log and raises what changed, the awaited kind
        // among other indications.
        bool arrived = false;
        for (std::size_t seen = before; !arrived && m_Host->waitForIndications(seen + 1, 30000);) {
            std::vector<std::string> const all = m_Host->indications();
            for (; seen < all.size(); ++seen)
                arrived = arrived || (contains(all[seen], std::string(":") + row.kind + "\n") &&
                                      contains(all[seen], std::string(":") + row.className + "."));
        }
        EXPECT_TRUE(arrived);
    }
    // What the card refuses is said, not done.
    EXPECT_THROW(card->run(cimhost::parseCardAction("create:0:0,1")), std::runtime_error);
    EXPECT_THROW(card->run(cimhost::parseCardAction("delete:0:42")), std::runtime_error);
}

} // namespace
