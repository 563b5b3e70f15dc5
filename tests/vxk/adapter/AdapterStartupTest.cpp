// The adapter's start-up against the simulated card's built-in topology (controllers 0 "Sim RAID
// 8i" and 1 "Sim RAID 4i") and the integrated-RAID stand-in ("Sim IR 2i" and "Sim IT 8e"): the
// whole inventory, a second start-up over the persisted file, missing libraries, the look-ups, and
// the faults mended in discovery.

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <typeinfo>
#include <vector>

#include "env/Lock.h"
#include "env/LockRank.h"
#include "env/Mutex.h"
#include "env/QelaException.h"
#include "env/Trace.h"
#include "fwk/dtype/CollectionAttribute.h"
#include "fwk/dtype/IntegralValue.h"
#include "fwk/dtype/StringValue.h"
#include "fwk/dvapi/DeviceAdapterIntf.h"
#include "fwk/dvapi/UpdateDeliveryIntf.h"
#include "fwk/dvapi/UpdateTransaction.h"
#include "fwk/rep/EventListenerRegistrationIntf.h"
#include "fwk/rep/RepositoryEventListener.h"
#include "fwk/rep/RepositoryQueryIntf.h"
#include "tests/env/EnvSandbox.h"
#include "tests/vxk/adapter/AdapterSandbox.h"
#include "vxk/adap/AENHandler.h"
#include "vxk/adap/VexKitFacade.h"
#include "vxk/adap/VexKitFacades.h"
#include "vxk/adap/VexkitAdapter.h"
#include "vxk/dtype/Array.h"
#include "vxk/dtype/Backplane.h"
#include "vxk/dtype/ComponentUtil.h"
#include "vxk/dtype/Controller.h"
#include "vxk/dtype/Enclosure.h"
#include "vxk/dtype/GeneratedStorageSetting.h"
#include "vxk/dtype/InternalController.h"
#include "vxk/dtype/JobComponents.h"
#include "vxk/dtype/PhysicalDrive.h"
#include "vxk/dtype/Pool.h"
#include "vxk/dtype/QuorvanHba.h"
#include "vxk/dtype/RombController.h"
#include "vxk/dtype/Spare.h"
#include "vxk/dtype/VirtualDisk.h"

namespace {

using adaptertest::AdapterSandbox;
using fwk::dtype::RepositoryObject;
using vxk::adap::VexKitFacade;
using vxk::adap::VexkitAdapter;

constexpr uint32_t IR_ID = 0x02000000;
constexpr uint32_t IT_ID = 0x02000001;

std::vector<RepositoryObject*> objectsOf(std::type_info const& type) {
    std::unique_ptr<fwk::rep::RepositoryObjectList> list(fwk::rep::RepositoryQueryIntf::getAllObjectsByType(type));
    return list ? std::vector<RepositoryObject*>(list->begin(), list->end()) : std::vector<RepositoryObject*>();
}

// The OID's text without its closing NUL.
std::string oidText(RepositoryObject* object) { return computl::Util::makeOidBuf(object->getOID()); }

std::set<std::string> oidsOf(std::type_info const& type) {
    std::set<std::string> oids;
    for (RepositoryObject* object : objectsOf(type))
        oids.insert(oidText(object));
    return oids;
}

RepositoryObject* byOid(std::string const& text) {
    return fwk::rep::RepositoryQueryIntf::getInstance(computl::Util::makeOid(static_cast<char const*>(nullptr), text.c_str()),
                                                      false);
}

std::string str(RepositoryObject* object, int key) { return object->getValueAttributeStr(key); }
long long num(RepositoryObject* object, int key) { return object->getValueAttributeInt(key); }

bool traced(std::string const& text) {
    for (std::string const& line : envtest::logLines())
        if (line.find(text) != std::string::npos)
            return true;
    return false;
}

bool systemLogged(std::string const& text) {
    for (auto const& entry : envtest::eventLogEntries())
        if (entry.second.find(text) != std::string::npos)
            return true;
    return false;
}

std::string const R8 = "Sim RAID 8i:SIM00000001";
std::string const R4 = "Sim RAID 4i:SIM00000002";
std::string const IR = "Sim IR 2i:500605B0000A0000";
std::string const IT = "Sim IT 8e:500605B0000B0000";

std::set<std::string> drives(std::string const& root, std::string const& serial, int count) {
    std::set<std::string> oids;
    for (int i = 0; i < count; ++i)
        oids.insert(root + serial + ":PD" + std::to_string(i));
    return oids;
}

// Every object the built-in topology and the stand-in yield, by class.
struct Expected {
    char const* name;
    std::type_info const& type;
    std::set<std::string> oids;
};

std::vector<Expected> expectedInventory() {
    std::set<std::string> allDrives = drives(R8, "SIM00000001", 12);
    for (auto const& more : {drives(R4, "SIM00000002", 4), drives(IR, "500605B0000A0000", 4),
                             drives(IT, "500605B0000B0000", 2)})
        allDrives.insert(more.begin(), more.end());
    return {
        {"QuorvanHba", typeid(vxk::dtype::QuorvanHba), {R8, R4}},
        {"RombController", typeid(vxk::dtype::RombController), {IR, IT}},
        // The card's controllers are named by the SAS address of their manufacturing defaults.
        {"Controller", typeid(vxk::dtype::Controller),
         {R8 + "500605B000000000", R4 + "500605B000010000", IR + "500605B0000A0000", IT + "500605B0000B0000"}},
        {"PhysicalDrive", typeid(vxk::dtype::PhysicalDrive), allDrives},
        {"Enclosure", typeid(vxk::dtype::Enclosure), {R8 + "Controller0:Enclosure252"}},
        {"Backplane", typeid(vxk::dtype::Backplane), {}},
        {"Array", typeid(vxk::dtype::Array),
         {R8 + "0:Array:0:00:10:20:3", R8 + "0:Array:0:40:5", IR + "33554432:Array:33554432:033554432:1"}},
        {"Pool", typeid(vxk::dtype::Pool), {R8 + "0:Pool:0", R8 + "0:Pool:1", IR + "33554432:Pool:0"}},
        {"VirtualDisk", typeid(vxk::dtype::VirtualDisk),
         {R8 + "SIM00000001:VD0", R8 + "SIM00000001:VD1", R8 + "SIM00000001:VD2", IR + "500605B0000A0000:VD0"}},
        {"Spare", typeid(vxk::dtype::Spare), {R8 + "Controller0:Spare7", IR + "Controller33554432:Spare3"}},
    };
}

void expectInventory() {
    for (Expected const& row : expectedInventory()) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.oids, oidsOf(row.type));
    }
}

// Error traces go to the sandbox's log for the test's checks.
class AdapterStartup : public ::testing::Test {
protected:
    void SetUp() override {
        env::Trace::setLevel(env::TRACE_ERROR, env::DEVICE_ALL);
        envtest::removeLog();
    }
    void TearDown() override { env::Trace::setLevel(env::TRACE_OFF, env::DEVICE_ALL); }
    AdapterSandbox m_Sandbox;
};

TEST_F(AdapterStartup, BuildsTheWholeInventory) {
    m_Sandbox.startup();
    expectInventory();

    // Roots: the library's controller id, the summary's counts and name, the family flags. The
    // IR2 flag follows the controller id's family alone, so the initiator-target controller that
    // "veltolibtj" serves carries it too.
    struct RootRow {
        std::string oid;
        uint32_t id;
        long long arrays, lds, spares;
        char const* product;
        long long it, ir2;
    } const roots[] = {
        {R8, 0, 2, 3, 1, "Sim RAID 8i", 0, 0},
        {R4, 1, 0, 0, 0, "Sim RAID 4i", 0, 0},
        {IR, IR_ID, 1, 1, 1, "Sim IR 2i", 0, 1},
        // The IR2 flag follows the library family of the id (top byte 0x02), whatever the family's
        // controller builds.
        {IT, IT_ID, 0, 0, 0, "Sim IT 8e", 1, 1},
    };
    for (RootRow const& row : roots) {
        SCOPED_TRACE(row.oid);
        auto* root = dynamic_cast<vxk::dtype::InternalController*>(byOid(row.oid));
        ASSERT_NE(nullptr, root);
        EXPECT_EQ(row.id, root->getControllerId());
        EXPECT_EQ(row.arrays, num(root, vxk::dtype::InternalController::KEY_ARRAY_COUNT));
        EXPECT_EQ(row.lds, num(root, vxk::dtype::InternalController::KEY_LOG_DRV_COUNT));
        EXPECT_EQ(row.spares, num(root, vxk::dtype::InternalController::KEY_SPARES_COUNT));
        EXPECT_EQ(row.product, str(root, vxk::dtype::InternalController::KEY_PRODUCT_NAME));
        EXPECT_EQ(row.it, num(root, vxk::dtype::InternalController::KEY_IT_FAMILY));
        EXPECT_EQ(row.ir2, num(root, vxk::dtype::InternalController::KEY_IR2_FAMILY));
        EXPECT_EQ(row.id == 0 || row.id == 1, root->isQVController());
    }

    // The controller objects carry the controller id the CIM side looks them up by.
    for (RepositoryObject* controller : objectsOf(typeid(vxk::dtype::Controller))) {
        auto* root = dynamic_cast<vxk::dtype::InternalController*>(controller->getTopLevelSystem());
        ASSERT_NE(nullptr, root);
        EXPECT_EQ(root->getControllerId(), static_cast<uint32_t>(num(controller, vxk::dtype::Controller::KEY_CONTROLLER_ID)));
    }
    EXPECT_EQ("500605B0000A0000",
              str(byOid(IR + "500605B0000A0000"), vxk::dtype::Controller::KEY_SAS_ADDRESS));
    EXPECT_EQ("500605B000000000", str(byOid(R8 + "500605B000000000"), vxk::dtype::Controller::KEY_SAS_ADDRESS));
    EXPECT_FALSE(traced("SAS address of controller 0 not available"));

    // Drives: device id and the descriptor arrays and pools name them by.
    RepositoryObject* drive5 = byOid(R8 + "SIM00000001:PD5");
    ASSERT_NE(nullptr, drive5);
    EXPECT_EQ(5, num(drive5, vxk::dtype::PhysicalDrive::KEY_DEVICE_ID));
    EXPECT_EQ("0:5", str(drive5, vxk::dtype::PhysicalDrive::KEY_DRIVE_DESCRIPTOR));
    EXPECT_EQ("33554432:1", str(byOid(IR + "500605B0000A0000:PD1"), vxk::dtype::PhysicalDrive::KEY_DRIVE_DESCRIPTOR));

    // Logical drives by target id; arrays and pools point at each other.
    EXPECT_EQ(2, num(byOid(R8 + "SIM00000001:VD2"), vxk::dtype::VirtualDisk::KEY_TARGET_ID));
    for (RepositoryObject* array : objectsOf(typeid(vxk::dtype::Array))) {
        SCOPED_TRACE(oidText(array));
        EXPECT_EQ(oidText(array), str(array, vxk::dtype::Array::KEY_ARRAY_OID));
        RepositoryObject* pool = byOid(str(array, vxk::dtype::Array::KEY_POOL_OID));
        ASSERT_NE(nullptr, pool);
        EXPECT_EQ(array->getTopLevelSystem(), pool->getTopLevelSystem());
    }
    for (RepositoryObject* pool : objectsOf(typeid(vxk::dtype::Pool))) {
        SCOPED_TRACE(oidText(pool));
        EXPECT_EQ(oidText(pool), str(pool, vxk::dtype::Pool::KEY_POOL_OID));
        EXPECT_FALSE(str(pool, vxk::dtype::Pool::KEY_POOL_NAME).empty());
    }
    fwk::dtype::CollectionAttribute* drivesOfPool0 =
        byOid(R8 + "0:Pool:0")->getCollectionAttribute(vxk::dtype::Pool::KEY_DRIVES);
    ASSERT_NE(nullptr, drivesOfPool0);
    EXPECT_EQ(4, drivesOfPool0->numElements());
}

TEST_F(AdapterStartup, SecondStartOverThePersistedFileRestoresAndReconciles) {
    m_Sandbox.startup();
    // A client renames a pool; the name is persisted with it.
    {
        auto* rename = new vxk::dtype::Pool(byOid(R8 + "0:Pool:1")->getOID(),
                                            byOid(R8 + "0:Pool:1")->getTopLevelSystem());
        rename->addAttribute(vxk::dtype::Pool::KEY_POOL_NAME, new fwk::dtype::StringValue("archive"));
        fwk::dvapi::UpdateTransaction transaction;
        fwk::dvapi::UpdateDeliveryIntf::deliverModificationEvent(transaction.id(), rename);
        transaction.end();
    }
    m_Sandbox.restartRepository();

    // Restored: the roots and pools (persisted classes) only.
    EXPECT_EQ((std::set<std::string>{R8, R4}), oidsOf(typeid(vxk::dtype::QuorvanHba)));
    EXPECT_EQ(3u, oidsOf(typeid(vxk::dtype::Pool)).size());
    EXPECT_TRUE(objectsOf(typeid(vxk::dtype::PhysicalDrive)).empty());
    // A persisted pool whose array will not come back.
    {
        RepositoryObject* root = byOid(R4);
        ASSERT_NE(nullptr, root);
        auto* stale = new vxk::dtype::Pool(computl::Util::makeOid(root->getOID(), "1:Pool:7"),
                                           static_cast<fwk::dtype::TopLevelSystem*>(root));
        auto* refs = new fwk::dtype::CollectionAttribute();
        refs->addElement(new fwk::dtype::StringValue("gone"));
        stale->addAttribute(vxk::dtype::Pool::KEY_ARRAY_REF, refs);
        stale->addAttribute(vxk::dtype::Pool::KEY_DRIVES, new fwk::dtype::CollectionAttribute());
        stale->addAttribute(vxk::dtype::Pool::KEY_POOL_NAME, new fwk::dtype::StringValue("Pool_9"));
        stale->addAttribute(vxk::dtype::Pool::KEY_POOL_OID, computl::Util::makeOidStringValue(stale->getOID()));
        fwk::dvapi::UpdateTransaction transaction;
        fwk::dvapi::UpdateDeliveryIntf::deliverCreationEvent(transaction.id(), stale);
        transaction.end();
    }

    m_Sandbox.startup();
    // Same objects, none twice; the restored roots were modified in place.
    expectInventory();
    EXPECT_EQ(2u, objectsOf(typeid(vxk::dtype::QuorvanHba)).size());
    EXPECT_EQ("archive", str(byOid(R8 + "0:Pool:1"), vxk::dtype::Pool::KEY_POOL_NAME));
    EXPECT_EQ(nullptr, byOid(R4 + "1:Pool:7"));
    for (RepositoryObject* array : objectsOf(typeid(vxk::dtype::Array)))
        EXPECT_NE(nullptr, byOid(str(array, vxk::dtype::Array::KEY_POOL_OID))) << oidText(array);
}

// A start over the stored repository meets the card's pools as they are stored: it leaves them
// alone (no modification reaches the repository, so none is journaled), and modifies the one
// whose stored values the card no longer gives, to the card's.
TEST_F(AdapterStartup, ASecondStartModifiesOnlyThePoolsTheCardDescribesOtherwise) {
    m_Sandbox.startup();
    std::map<std::string, std::string> before;
    for (RepositoryObject* pool : objectsOf(typeid(vxk::dtype::Pool)))
        before[oidText(pool)] = pool->toStr(0);
    ASSERT_EQ(3u, before.size());
    struct Changes : fwk::rep::RepositoryEventListener {
        std::vector<std::string> changed;
        void processChangeEvent(RepositoryObject* previous) override { changed.push_back(oidText(previous)); }
    };
    for (bool staleStripe : {false, true}) {
        SCOPED_TRACE(staleStripe ? "a stored stripe size the card no longer gives" : "as the card describes them");
        m_Sandbox.restartRepository();
        if (staleStripe) {
            RepositoryObject* stored = byOid(R8 + "0:Pool:1");
            ASSERT_NE(nullptr, stored);
            auto* stale = new vxk::dtype::Pool(stored->getOID(), stored->getTopLevelSystem());
            stale->addAttribute(vxk::dtype::Pool::KEY_STRIPE_SIZE, new fwk::dtype::IntegralValue(1));
            fwk::dvapi::UpdateTransaction transaction;
            fwk::dvapi::UpdateDeliveryIntf::deliverModificationEvent(transaction.id(), stale);
            transaction.end();
        }
        Changes changes;
        fwk::rep::EventListenerRegistrationIntf::registerRepositoryEventListener(typeid(vxk::dtype::Pool).name(),
                                                                                 &changes, "");
        m_Sandbox.startup();
        fwk::rep::EventListenerRegistrationIntf::unregisterRepositoryEventListener("", &changes);
        std::vector<std::string> ofTheCard;
        for (std::string const& oid : changes.changed)
            if (oid.rfind(IR, 0) != 0)  // the integrated-RAID pools take a road of their own
                ofTheCard.push_back(oid);
        EXPECT_EQ(staleStripe ? std::vector<std::string>{R8 + "0:Pool:1"} : std::vector<std::string>{}, ofTheCard);
        for (RepositoryObject* pool : objectsOf(typeid(vxk::dtype::Pool))) {
            SCOPED_TRACE(oidText(pool));
            EXPECT_EQ(before.at(oidText(pool)), pool->toStr(0)) << "as the first start stored it";
        }
    }
}

// Pool OID text to pool name.
std::map<std::string, std::string> poolNames() {
    std::map<std::string, std::string> names;
    for (RepositoryObject* pool : objectsOf(typeid(vxk::dtype::Pool)))
        names[oidText(pool)] = str(pool, vxk::dtype::Pool::KEY_POOL_NAME);
    return names;
}

std::set<std::string> distinctNames(std::map<std::string, std::string> const& names) {
    std::set<std::string> distinct;
    for (auto const& entry : names)
        distinct.insert(entry.second);
    return distinct;
}

TEST_F(AdapterStartup, PoolNamesAreNeverHandedOutTwice) {
    // One discovery pass stores the pools it builds together at its end: the 8-port controller's
    // two pools must not both take the first free name.
    m_Sandbox.startup();
    std::map<std::string, std::string> const first = poolNames();
    ASSERT_EQ(3u, first.size());
    EXPECT_EQ((std::set<std::string>{"Pool_0", "Pool_1", "Pool_2"}), distinctNames(first));

    // A start that no longer finds the 8-port controller's stored pools (as after a start without
    // the card) builds them anew: they get names of their own, the integrated-RAID pool that was
    // stored keeps its name.
    m_Sandbox.restartRepository();
    for (std::string const& oid : {R8 + "0:Pool:0", R8 + "0:Pool:1"}) {
        RepositoryObject* stored = byOid(oid);
        ASSERT_NE(nullptr, stored) << oid;
        fwk::dvapi::UpdateTransaction transaction;
        fwk::dvapi::UpdateDeliveryIntf::deliverDeletionEvent(
            transaction.id(), new vxk::dtype::Pool(stored->getOID(), stored->getTopLevelSystem()));
        transaction.end();
    }
    m_Sandbox.startup();
    std::map<std::string, std::string> const second = poolNames();
    ASSERT_EQ(3u, second.size());
    EXPECT_EQ(3u, distinctNames(second).size());
    std::string const irPool = IR + "33554432:Pool:0";
    EXPECT_EQ(first.at(irPool), second.at(irPool));
}

TEST_F(AdapterStartup, UnloadClosesEveryLibraryThenWaitsOnceBeforeUnloadingThem) {
    m_Sandbox.startup();
    env::Trace::setLevel(env::TRACE_VERBOSE, env::DEVICE_ALL);
    envtest::removeLog();
    m_Sandbox.shutdown();
    env::Trace::setLevel(env::TRACE_ERROR, env::DEVICE_ALL);
    // The three facades (controller line, integrated RAID, initiator-target) each close their
    // library and unload it; the two libraries are ended once each (the integrated-RAID pair
    // shares one), and the grace for their threads is waited once, between.
    std::vector<std::string> const lines = envtest::logLines();
    std::vector<std::size_t> exits;
    std::vector<std::size_t> graces;
    std::vector<std::size_t> unloads;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].find("VexKitFacade::ExitLib() Entering") != std::string::npos)
            exits.push_back(i);
        if (lines[i].find("waiting 100 ms once for the closed libraries' threads") != std::string::npos)
            graces.push_back(i);
        if (lines[i].find("library unloaded") != std::string::npos)
            unloads.push_back(i);
    }
    ASSERT_EQ(2u, exits.size());
    ASSERT_EQ(1u, graces.size());
    ASSERT_EQ(3u, unloads.size());
    EXPECT_LT(exits.back(), graces.front());
    EXPECT_LT(graces.front(), unloads.front());
}

// The look-up of an integrated-RAID family controller asks the controller for its sub-type: the
// card command runs with the adapter's mutex released. The stand-in's command hook takes a lock
// that ranks before the adapter's mutex; taking it while that mutex is held is a rank violation.
std::string g_CommandRankReport;
void recordCommandRankReport(const char* report) { g_CommandRankReport += report; }
void takeAnOuterLock(uint8_t, uint8_t) {
    static env::Mutex outer(env::LockRank::CONTROLLER_CONFIGURATION);
    env::Lock lock(&outer);
}

TEST_F(AdapterStartup, SubTypeIsAskedOfTheCardWithoutTheAdapterMutex) {
    m_Sandbox.startup();
    ASSERT_TRUE(env::LockRanks::checking()) << "the test builds check the lock order";
    void* library = dlopen(QVK_VELTOLIBTJ_PATH, RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(nullptr, library);
    auto setHook = reinterpret_cast<void (*)(void (*)(uint8_t, uint8_t))>(dlsym(library, "VeltolibTjSetCommandHook"));
    ASSERT_NE(nullptr, setHook);
    g_CommandRankReport.clear();
    env::LockRanks::setViolationHandler(recordCommandRankReport);
    setHook(takeAnOuterLock);
    vxk::adap::VexKitFacade* ir2 = VexkitAdapter::getFacadeInstance(IR_ID);
    vxk::adap::VexKitFacade* it = VexkitAdapter::getFacadeInstance(IT_ID);
    setHook(nullptr);
    env::LockRanks::setViolationHandler(nullptr);
    dlclose(library);
    EXPECT_NE(nullptr, dynamic_cast<vxk::adap::VexKitFacadeIR2*>(ir2));
    EXPECT_NE(nullptr, dynamic_cast<vxk::adap::VexKitFacadeIT*>(it));
    EXPECT_EQ("", g_CommandRankReport);
}

TEST(AdapterLibraries, MissingLibrariesAreCountedAndStartUpGoesOn) {
    AdapterSandbox sandbox(AdapterSandbox::NONE);
    envtest::clearEventLog();
    sandbox.startup();
    EXPECT_TRUE(oidsOf(typeid(vxk::dtype::QuorvanHba)).empty());
    EXPECT_TRUE(oidsOf(typeid(vxk::dtype::RombController)).empty());
    EXPECT_TRUE(systemLogged("Failed to load QV library"));
    EXPECT_TRUE(systemLogged("Failed to load IR2 library"));
    EXPECT_TRUE(systemLogged("Failed to load IR2 library  for IT Ctrl"));
    EXPECT_EQ(nullptr, VexkitAdapter::getFacadeInstance(0));
    EXPECT_EQ(nullptr, VexkitAdapter::getFacadeInstance(IR_ID));
}

TEST(AdapterLibraries, CardLibraryAloneServesItsControllers) {
    AdapterSandbox sandbox(AdapterSandbox::CARD_ONLY);
    sandbox.startup();
    EXPECT_EQ((std::set<std::string>{R8, R4}), oidsOf(typeid(vxk::dtype::QuorvanHba)));
    EXPECT_TRUE(oidsOf(typeid(vxk::dtype::RombController)).empty());
    EXPECT_EQ(2u, objectsOf(typeid(vxk::dtype::Pool)).size());
}

TEST_F(AdapterStartup, LookUpsByFamilyAndSubType) {
    m_Sandbox.startup();
    vxk::adap::VexKitFacade* qv = VexkitAdapter::getFacadeInstance(0);
    ASSERT_NE(nullptr, dynamic_cast<vxk::adap::VexKitFacadeQV*>(qv));
    EXPECT_EQ(qv, VexkitAdapter::getFacadeInstance(5));
    EXPECT_EQ(nullptr, VexkitAdapter::getFacadeInstance(0x05000000));
    vxk::adap::VexKitFacade* ir2 = VexkitAdapter::getFacadeInstance(IR_ID);
    vxk::adap::VexKitFacade* it = VexkitAdapter::getFacadeInstance(IT_ID);
    EXPECT_NE(nullptr, dynamic_cast<vxk::adap::VexKitFacadeIR2*>(ir2));
    EXPECT_NE(nullptr, dynamic_cast<vxk::adap::VexKitFacadeIT*>(it));
    EXPECT_EQ(ir2, VexkitAdapter::getFacadeInstanceIR2(IR_ID));
    EXPECT_EQ(it, VexkitAdapter::getFacadeInstanceIT(IR_ID));
    EXPECT_EQ(1u, VexkitAdapter::findSubCtrlType(IR_ID, ir2));
    EXPECT_EQ(2u, VexkitAdapter::findSubCtrlType(IT_ID, ir2));
    EXPECT_EQ(0u, VexkitAdapter::findSubCtrlType(0x02000007, ir2));
    // Each facade serves its own controller only.
    ASSERT_EQ(1, ir2->getControllerCount());
    EXPECT_EQ(IR_ID, ir2->getControllerList().ctrlIds[0]);
    ASSERT_EQ(1, it->getControllerCount());
    EXPECT_EQ(IT_ID, it->getControllerList().ctrlIds[0]);
    EXPECT_EQ(2, qv->getControllerCount());
}

TEST(AdapterFactory, RestoresOnlyThePersistedClasses) {
    struct Row {
        std::type_info const& type;
        bool known;
    } const rows[] = {
        {typeid(vxk::dtype::Pool), true},
        {typeid(vxk::dtype::QuorvanHba), true},
        {typeid(vxk::dtype::RombController), true},
        {typeid(vxk::dtype::LdInitializationJobComponent), true},
        {typeid(vxk::dtype::PdRebuildJobComponent), true},
        {typeid(vxk::dtype::DiskDefaultDiagnosticJobComponent), true},
        {typeid(vxk::dtype::GeneratedStorageSetting), true},
        {typeid(vxk::dtype::PdSecureEraseJobComponent), false},
        {typeid(vxk::dtype::PhysicalDrive), false},
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(row.type.name());
        std::unique_ptr<RepositoryObject> made(fwk::dvapi::DeviceAdapterIntf::getObjectInstance(row.type.name()));
        EXPECT_EQ(row.known, made != nullptr);
        if (made) {
            RepositoryObject& object = *made;
            EXPECT_TRUE(typeid(object) == row.type);
        }
    }
    EXPECT_EQ(nullptr, fwk::dvapi::DeviceAdapterIntf::getObjectInstance("nothing"));
}

TEST_F(AdapterStartup, AControllerWhoseInformationFailsIsSkippedAlone) {
    // Controller 0 answers its information read with a failure from now on.
    adaptertest::SimCard::get().injectStatus(0, QV_DCMD_CTRL_GET_INFO, 3, -1);
    m_Sandbox.startup();
    adaptertest::SimCard::get().clearFaults();
    std::set<std::string> roots = oidsOf(typeid(vxk::dtype::QuorvanHba));
    EXPECT_EQ(0u, roots.count(R8));
    EXPECT_EQ(1u, roots.count(R4));
    EXPECT_NE(nullptr, byOid(R4 + "SIM00000002:PD3"));
    EXPECT_TRUE(traced("getting controller info -- failed"));
}

TEST_F(AdapterStartup, DescriptorLookUpsStayOnTheirController) {
    m_Sandbox.startup();
    // Controller 1's drive 3 is given the descriptor controller 0's drive 5 carries.
    RepositoryObject* drive = byOid(R4 + "SIM00000002:PD3");
    ASSERT_NE(nullptr, drive);
    auto* change = new vxk::dtype::PhysicalDrive(drive->getOID(), drive->getTopLevelSystem());
    change->addAttribute(vxk::dtype::PhysicalDrive::KEY_DRIVE_DESCRIPTOR, new fwk::dtype::StringValue("0:5"));
    {
        fwk::dvapi::UpdateTransaction transaction;
        fwk::dvapi::UpdateDeliveryIntf::deliverModificationEvent(transaction.id(), change);
        transaction.end();
    }
    vxk::adap::VexKitFacade* qv = VexkitAdapter::getFacadeInstance(0);
    EXPECT_EQ(5u, qv->getDeviceIdFromDescriptor(0, "0:5"));
    EXPECT_EQ(3u, qv->getDeviceIdFromDescriptor(1, "0:5"));
    int code = 0;
    try {
        qv->getDeviceIdFromDescriptor(1, "0:0");
    } catch (env::QelaException& e) {
        code = e.getErrorCode();
    }
    EXPECT_EQ(0x2001, code);

    // Controller 0's drive 0 lies in a pool; controller 1 has none holding that descriptor.
    auto* root1 = static_cast<fwk::dtype::TopLevelSystem*>(byOid(R4));
    auto* root0 = static_cast<fwk::dtype::TopLevelSystem*>(byOid(R8));
    EXPECT_NE(nullptr, vxk::dtype::Pool::getPoolForDrive("0:0", root0));
    EXPECT_EQ(nullptr, vxk::dtype::Pool::getPoolForDrive("0:0", root1));
}

TEST_F(AdapterStartup, VolumeCreationSpinsThePoolsDrivesUpOnAControllerThatAsks) {
    m_Sandbox.startup();
    VexKitFacade::WaitTimes const saved = VexKitFacade::waitTimes();
    VexKitFacade::WaitTimes quick;
    quick.spinUpWaitMs = 0;
    VexKitFacade::setWaitTimes(quick);
    auto* root = dynamic_cast<vxk::dtype::InternalController*>(byOid(R8));
    ASSERT_NE(nullptr, root);
    // Controller 0 asks for its drives to be spun up before use.
    RepositoryObject* inventory = nullptr;
    for (RepositoryObject* object : objectsOf(typeid(vxk::dtype::Controller)))
        if (object->getTopLevelSystem() == root) inventory = object;
    ASSERT_NE(nullptr, inventory);
    auto* asks = new vxk::dtype::Controller(inventory->getOID(), root);
    asks->addAttribute(210, new fwk::dtype::IntegralValue(1));
    // A pool of its unconfigured drives 10 and 11.
    fwk::dtype::OID const poolOid = computl::Util::makeOid(root->getOID(), "0:Pool:spun");
    auto* pool = new vxk::dtype::Pool(poolOid, root);
    pool->addAttribute(vxk::dtype::Pool::KEY_POOL_OID, computl::Util::makeOidStringValue(poolOid));
    pool->addAttribute(vxk::dtype::Pool::KEY_RAID_LEVEL, new fwk::dtype::IntegralValue(1));
    pool->addAttribute(vxk::dtype::Pool::KEY_STRIPE_SIZE, new fwk::dtype::IntegralValue(7));
    pool->addAttribute(vxk::dtype::Pool::KEY_SPAN_DEPTH, new fwk::dtype::IntegralValue(1));
    pool->addAttribute(vxk::dtype::Pool::KEY_ENCRYPTION, new fwk::dtype::IntegralValue(0));
    pool->addAttribute(vxk::dtype::Pool::KEY_PI_TYPE, new fwk::dtype::IntegralValue(0));
    pool->addAttribute(vxk::dtype::Pool::KEY_POOL_NAME, computl::Util::makeStringValue(vxk::dtype::Pool::POOL_NAME_DEFAULT));
    auto* drives = new fwk::dtype::CollectionAttribute();
    for (char const* drive : {"PD10", "PD11"}) {
        std::string const descriptor =
            str(byOid(R8 + "SIM00000001:" + drive), vxk::dtype::PhysicalDrive::KEY_DRIVE_DESCRIPTOR);
        drives->addElement(computl::Util::makeStringValue(descriptor.c_str()));
    }
    pool->addAttribute(vxk::dtype::Pool::KEY_DRIVES, drives);
    pool->addAttribute(vxk::dtype::Pool::KEY_ARRAY_REF, new fwk::dtype::CollectionAttribute());
    {
        fwk::dvapi::UpdateTransaction transaction;
        fwk::dvapi::UpdateDeliveryIntf::deliverModificationEvent(transaction.id(), asks);
        fwk::dvapi::UpdateDeliveryIntf::deliverCreationEvent(transaction.id(), pool);
        transaction.end();
    }

    constexpr uint32_t OP_PD_POWER_STATE = 0x020D0200;
    uint32_t const before = adaptertest::SimCard::get().commandCount(0, OP_PD_POWER_STATE);
    vxk::dtype::InternalController::StorageVolumeDescriptor d{};
    d.volSize = 2097152;  // 1 GiB of 512-byte blocks
    d.stripeSize = 7;
    d.useStripeSizeFromPool = true;
    d.volName = "spun";
    int targetId = -1;
    std::string jobId;
    RepositoryObject* stored = fwk::rep::RepositoryQueryIntf::getInstance(poolOid, false);
    ASSERT_NE(nullptr, stored);
    ASSERT_EQ(0u, root->createVolume(str(stored, vxk::dtype::Pool::KEY_POOL_OID), d, targetId, jobId));
    EXPECT_EQ(before + 1, adaptertest::SimCard::get().commandCount(0, OP_PD_POWER_STATE));
    DrovSimRequest sent;
    ASSERT_EQ(0, adaptertest::SimCard::get().lastRequest(0, OP_PD_POWER_STATE, &sent));
    EXPECT_EQ(10, sent.data[10]);  // the device ids follow the list's 10-byte head
    EXPECT_EQ(11, sent.data[12]);
    VexKitFacade::setWaitTimes(saved);
}

// What a controller logged before the start is never delivered to the event thread (each
// controller is registered for the events after it) and needs no handling: a wait for the
// controller's events ends as soon as what it logged since the start is handled, at once when it
// logged nothing, and an event it logs later is waited for until it has been handled.
TEST_F(AdapterStartup, AWaitForAControllersEventsNeedsOnlyThoseLoggedSinceTheStart) {
    adaptertest::SimCard& card = adaptertest::SimCard::get();
    ASSERT_NE(0u, card.logEvent(0, 1000, 0, 0, "logged before the start"));
    m_Sandbox.startup();
    vxk::adap::AENHandler* handler = VexkitAdapter::getAENHandler();
    ASSERT_NE(nullptr, handler);
    for (uint32_t ctrlId : {0u, 1u, IR_ID, IT_ID}) {
        SCOPED_TRACE(ctrlId);
        EXPECT_TRUE(adaptertest::settleControllerEvents(ctrlId));
    }
    std::size_t const handled = handler->processedEvents();
    ASSERT_NE(0u, card.logEvent(0, 1000, 0, 0, "logged after the start"));
    EXPECT_TRUE(adaptertest::settleControllerEvents(0));
    EXPECT_LT(handled, handler->processedEvents()) << "the event logged since the start is not handled yet";
}

}  // namespace
