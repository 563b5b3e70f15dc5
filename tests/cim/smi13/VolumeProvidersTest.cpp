// The volume providers (storage volumes, their settings and operational capabilities, the
// name-editing capabilities, disk partitions) through the CIM host stand-in, over the real storage
// adapter and the simulated card. Volume changes are made the way the event handler makes them:
// as repository transactions of created, modified or deleted logical-drive objects; the card's
// own events are used where a drive failure degrades a volume.

#include "tests/cim/DeliveredIndications.h"
#include "cim/adap/CimObjectPath.h"
#include "cim/adap/cmpi/CMPIAdapter.h"
#include "cim/prov/smi13/ProviderRows.h"
#include "cim/prov/smi13/VantrelInternalDispatcher.h"
#include "cim/prov/smi13/dod/jobcontrol/JobKindProviders.h"
#include "cim/prov/smi13/dod/blockservices/DiskPartitionProvider.h"
#include "cim/prov/smi13/dod/blockservices/StorageVolumeProvider.h"
#include "cim/prov/smi13/dod/blockservices/VolumeSupport.h"
#include "fwk/dtype/ValueAttribute.h"
#include "fwk/dtype/CollectionAttribute.h"
#include "fwk/dtype/IntegralValue.h"
#include "fwk/dtype/RepositoryObject.h"
#include "fwk/dvapi/UpdateDeliveryIntf.h"
#include "fwk/rep/Repository.h"
#include "fwk/rep/RepositoryQueryIntf.h"
#include "standins/cimhost/CimHost.h"
#include "tests/cim/LinkedProvider.h"
#include "tests/cim/SimCardHostTest.h"
#include "tests/cim/smi13/StoredObjectEdits.h"
#include "tests/vxk/adapter/AdapterSandbox.h"
#include "vxk/adap/AENHandler.h"
#include "vxk/adap/VexKitFacade.h"
#include "vxk/adap/VexkitAdapter.h"
#include "vxk/dtype/Controller.h"
#include "vxk/dtype/InternalController.h"
#include "vxk/dtype/JobComponents.h"
#include "vxk/dtype/PhysicalDrive.h"
#include "vxk/dtype/VirtualDisk.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

namespace {

using cimtest::copyOf;
using cimtest::inTransaction;
using cimtest::modifyInts;
using cimtest::objectsOf;
using cimtest::contains;
using cimtest::itemWith;
using cimtest::linkedProvider;
using cimtest::pathOf;
namespace bs = cim::prov::smi13::dod::blockservices;
using vxk::dtype::VirtualDisk;

// Yields null when the top-level system is not an InternalController, because the pointer form of
// dynamic_cast reports a mismatch that way. Most callers here dereference the result at once, so
// they rely on their object hanging under such a controller; only the name-editing test checks for
// null first.
vxk::dtype::InternalController* controllerOf(fwk::dtype::RepositoryObject* object) {
    return dynamic_cast<vxk::dtype::InternalController*>(object->getTopLevelSystem());
}

// Matches on both numbers, because a target id identifies a volume only within its controller.
// Null means no volume matched, so a test that goes on to use the pointer several times asserts on
// it first.
VirtualDisk* volumeOf(unsigned controllerId, long long targetId) {
    for (auto* object : objectsOf<VirtualDisk>())
        if (controllerOf(object)->getControllerId() == controllerId &&
            object->getValueAttributeInt(bs::vdattr::TARGET_ID) == targetId)
            return dynamic_cast<VirtualDisk*>(object);
    return nullptr;
}

// This address is the first part of the keys the tests build: "<SAS>_0" is the DeviceID of volume
// 0, "<SAS>_0_<name>" its setting, "<SAS>_<description>" a capabilities record.
std::string sasOf(unsigned controllerId) { return vxk::dtype::InternalController::getControllerSasAddress(controllerId); }


// Counts the stored job objects of one component type, given as its typeid. Tests take the count
// before a method call and compare afterwards, so jobs that already exist do not disturb them. A
// null list from the query counts as zero.
std::size_t countJobs(const std::type_info& type) {
    // Declared first so that it is released last: locals are destroyed in reverse order, hence the
    // list is gone before the read lock is given up.
    fwk::rep::RepositoryReadLock lock;
    fwk::rep::Repository::StoredValuesOnly const counted;  // no refresh from the card under the hold
    std::unique_ptr<fwk::rep::RepositoryObjectList> list(fwk::rep::RepositoryQueryIntf::getAllObjectsByType(type));
    return list == nullptr ? 0 : list->size();
}

// Waits until the event thread has handled everything controller 0 logged so far, so that no
// refresh of a volume from the card overtakes a change a test makes next.
void settleControllerEvents() {
    // The ASSERT macros leave only this function. A null handler or facade marks the test as
    // failed, but the calling test body carries on unless it checks HasFatalFailure itself.
    vxk::adap::AENHandler* handler = vxk::adap::VexkitAdapter::getAENHandler();
    ASSERT_NE(nullptr, handler);
    vxk::adap::VexKitFacade* facade = vxk::adap::VexkitAdapter::getFacadeInstance(0);
    ASSERT_NE(nullptr, facade);
    _QV_EVT_LOG_INFO info;
    std::memset(&info, 0, sizeof info);
    // The newest sequence number is read first and then waited for, so the wait has a fixed
    // target. Whatever the card logs after this read is not covered, which is why tests call this
    // again after each step that makes the card log something.
    ASSERT_EQ(0u, facade->getEventSequenceInfo(0, info));
    ASSERT_TRUE(handler->waitForSequence(0, info.newestSeqNum, 30));
}

// Firmware opcodes the simulated card answers for the volume methods.
constexpr uint32_t OP_LD_PROPS_SET = 0x03040000;
constexpr uint32_t OP_LD_LOCATE_START = 0x030A0100;
constexpr uint32_t OP_LD_INIT_START = 0x03060100;
// Unlike its neighbours this one belongs to no method: reading an operational-capabilities
// instance is what sends it, and the capabilities test makes it fail to see what such an instance
// then reports.
constexpr uint32_t OP_LD_ALLOWED_OPS = 0x030B0000;
constexpr uint32_t OP_LD_CLEAR_BAD_BLOCKS = 0x030E0000;
// Used for counting only: the protection-information test compares how often the card received it,
// to show that a refused call never got as far as the firmware.
constexpr uint32_t OP_LD_DISABLE_PI = 0x03140100;
constexpr uint32_t OP_LD_ERASE_START = 0x03130100;
constexpr uint32_t OP_LD_ERASE_STOP = 0x03130200;

// Fixture for the tests that go through the CIM host. Its helpers build a path from controller 0's
// address, send the request and return the first answer item as text. On a failed request they
// record a non-fatal failure and return an empty string, so the caller's own text checks fail too
// instead of indexing an empty list.
class VolumeProvidersTest : public cimtest::SimCardHostTest {
protected:
    // An ASSERT that fails in the base SetUp returns only from that function, so the check for a
    // fatal failure is what stops this one from working with a host or card that did not come up.
    // The final settling gives each test a volume state that no event from start-up can still
    // overwrite.
    void SetUp() override {
        SimCardHostTest::SetUp();
        if (HasFatalFailure())
            return;
        m_Sas = sasOf(0);
        ASSERT_EQ(16u, m_Sas.size());
        settleControllerEvents();
    }
    // The path of controller 0's volume `targetId`.
    std::string volumePath(long long targetId) {
        // For target 2 the key reads DeviceID="<SAS>_2". SystemName repeats the address because
        // the look-up takes the controller from SystemName, not from the start of DeviceID.
        return "root/qvk:QVK_StorageVolume.CreationClassName=\"QVK_StorageVolume\",DeviceID=\"" + m_Sas + "_" +
               std::to_string(targetId) + "\",SystemCreationClassName=\"QVK_QuorvanHBA\",SystemName=\"" + m_Sas + "\"";
    }
    // Reads the instance afresh on each call, so a test that changes the volume must call it again
    // to see the effect. The text has one "Name = value" line per property, arrays in braces.
    std::string volume(long long targetId) {
        cimhost::Answer const a = m_Host->getInstance(volumePath(targetId));
        EXPECT_EQ(0, a.rc) << a.message;
        return a.items.empty() ? "" : a.items[0];
    }
    // The setting of controller 0's volume `targetId`, got by its own path ("<SAS>_<id>_<name>").
    std::string setting(long long targetId) {
        // The third part of the key is the RAID level's name, which changes with the volume's
        // attributes, so the path is looked up in the listing and not composed. The trailing "_"
        // keeps target 1 from matching target 10.
        std::string const own = "InstanceID=\"" + m_Sas + "_" + std::to_string(targetId) + "_";
        std::string const path = itemWith(names("QVK_StorageVolumeSetting").items, own);
        EXPECT_NE("", path) << own;
        cimhost::Answer const a = m_Host->getInstance(path);
        EXPECT_EQ(0, a.rc) << a.message;
        return a.items.empty() ? "" : a.items[0];
    }
    // Two results must be told apart here. The request's rc is expected to be 0 even when the
    // method refuses its work; the method's own code comes as the first item, "return = N".
    // Out-parameters follow it as further items, so exactly one item means there were none. Pass
    // `answer` to see them.
    std::string invoke(long long targetId, const std::string& method, const std::vector<std::string>& args,
                       cimhost::Answer* answer = nullptr) {
        cimhost::Answer a = m_Host->invokeMethod(volumePath(targetId), method, args);
        if (answer != nullptr)
            *answer = a;
        EXPECT_EQ(0, a.rc) << method << ": " << a.message;
        return a.items.empty() ? "" : a.items[0];
    }
    // Narrows the base look-up to the volume class. The qualified call is required: this
    // declaration hides the base function of the same name, so an unqualified call with three
    // arguments would not compile.
    std::vector<std::string> indicationsOf(std::size_t from, const std::string& kind) {
        return SimCardHostTest::indicationsOf(from, kind, "QVK_StorageVolume");
    }

    // SAS address of controller 0, 16 characters long as SetUp asserts; the prefix of the keys
    // these tests ask for.
    std::string m_Sas;
};

// (Each name gets its instance back in the conformance suite over every class.)
TEST_F(VolumeProvidersTest, EveryClassListsItsInstancesOfTheCard) {
    std::size_t const volumes = objectsOf<VirtualDisk>().size();
    std::size_t const controllers = objectsOf<vxk::dtype::Controller>().size();
    // The tests below address targets 0, 1 and 2 of controller 0 by number, so fewer than three
    // volumes would make their failures misleading.
    ASSERT_GE(volumes, 3u);
    struct Row {
        const char* className;
        std::size_t count;
    };
    // Volumes, settings and operational capabilities come one per volume. The name-editing
    // capabilities come three per controller: one for the configuration service, one for its pools
    // and one for its volumes.
    Row const rows[] = {{"QVK_StorageVolume", volumes},
                        {"QVK_StorageVolumeSetting", volumes},
                        {"QVK_StorageVolumeOperationalCapabilities", volumes},
                        {"QVK_EnabledLogicalElementCapabilities", 3 * controllers}};
    for (Row const& row : rows) {
        SCOPED_TRACE(row.className);
        expectListed(row.className, row.count);
    }
    // No host disk presents a volume or drive of the simulated card: no partitions, and no error.
    cimhost::Answer const partitions = instances("QVK_DiskPartition");
    EXPECT_EQ(0, partitions.rc) << partitions.message;
    EXPECT_TRUE(partitions.items.empty());
}

TEST_F(VolumeProvidersTest, VolumeIdentityLayoutCapacityAndStatus) {
    VirtualDisk* raid5 = volumeOf(0, 0);
    ASSERT_NE(nullptr, raid5);
    std::string const v0 = volume(0);
    long long const size = raid5->getValueAttributeInt(bs::vdattr::SIZE);
    // The stored stripe size is a code, not a byte count: the bytes are 512 shifted left by it, so
    // code 7 gives 65536.
    std::string const stripe = std::to_string(512LL << raid5->getValueAttributeInt(bs::vdattr::STRIPE_SIZE));
    // Each entry is searched for as a substring of the whole instance text. Where a longer value
    // could hide behind a match, the entry ends in "\n" to pin the end of the value, as in
    // "AffectedComponent". The size / 3 is the parity share of a RAID 5 over four drives: three
    // parts data, one part parity.
    for (std::string const& expected : std::vector<std::string>{
             "ElementName = " + raid5->getValueAttributeStr(bs::vdattr::NAME),
             "AffectedComponent = " + m_Sas + "0\n",
             "AffectedComponent_ForegroundInitJob = StorageVolume_0_0\n",
             "StoragePool_InstanceID = " + m_Sas + "_Storage Pool_",
             "UserDataStripeDepth = " + stripe, "ExtentStripeLength = 4", "NameFormat = 9", "BlockSize = 512",
             "NumberOfBlocks = " + std::to_string(size), "MirrororParityInformationBlocks = " + std::to_string(size / 3),
             "IsBasedOnUnderlyingRedundancy = true", "DataRedundancy = 1", "PackageRedundancy = 1",
             "OperationalStatus = {2}", "StatusDescriptions = {OK}", "ExtentStatus = {13}", "HealthState = 5",
             "NameNamespace = 2", "NoSinglePointOfFailure = false", "Access = 3", "DeltaReservation = 100",
             "OtherIdentifyingInfo = {0}"}) {
        EXPECT_TRUE(contains(v0, expected)) << expected << "\n" << v0;
    }
    // One controller, one node: no high-availability properties.
    EXPECT_FALSE(contains(v0, "HostAccessPolicy")) << v0;
    EXPECT_FALSE(contains(v0, "GUID = ")) << v0;
    // The mirrored volume: two copies of the data.
    std::string const v2 = volume(2);
    long long const size2 = volumeOf(0, 2)->getValueAttributeInt(bs::vdattr::SIZE);
    EXPECT_TRUE(contains(v2, "DataRedundancy = 2")) << v2;
    EXPECT_TRUE(contains(v2, "MirrororParityInformationBlocks = " + std::to_string(size2 / 2))) << v2;
    // The pool of the volume names the same InstanceID the pool provider keys its pool with.
    std::string::size_type const at = v2.find("StoragePool_InstanceID = ");
    ASSERT_NE(std::string::npos, at) << v2;
    // 25 is the length of "StoragePool_InstanceID = ", so the substring starts right after it and
    // runs up to the end of that line. The value is then looked up among the pool provider's own
    // keys, closing quote included, so a mere prefix does not pass.
    std::string const poolId = v2.substr(at + 25, v2.find('\n', at) - at - 25);
    EXPECT_NE("", itemWith(names("QVK_StoragePool").items, "InstanceID=\"" + poolId + "\"")) << poolId;

    // Keys that name nothing: no "_", another controller's address, a leading zero.
    for (std::string const& deviceId : {std::string("0"), sasOf(1) + "_0", m_Sas + "_00"}) {
        SCOPED_TRACE(deviceId);
        // 6 is the CIM status for "not found", as opposed to 1, a general failure. For the other
        // controller's address SystemName is switched as well, so that request is consistent in
        // itself and still names no volume.
        EXPECT_EQ(6, m_Host->getInstance("root/qvk:QVK_StorageVolume.CreationClassName=\"QVK_StorageVolume\",DeviceID=\"" +
                                         deviceId + "\",SystemName=\"" + (deviceId == sasOf(1) + "_0" ? sasOf(1) : m_Sas) +
                                         "\"").rc);
    }
    // The look-up does not compare the text before the first "_" (SystemName selects the
    // controller), but the volume answers only to its own DeviceID.
    cimhost::Answer const loose = m_Host->getInstance(
        "root/qvk:QVK_StorageVolume.CreationClassName=\"QVK_StorageVolume\",DeviceID=\"X_1\",SystemName=\"" + m_Sas +
        "\"");
    // The look-up would settle on target 1 from the part after "_", and the comparison of the
    // finished instance with the requested key then turns it down, because the instance's DeviceID
    // starts with the address and not with "X".
    EXPECT_EQ(6, loose.rc) << loose.message;
}

TEST_F(VolumeProvidersTest, StatusOfOptimalDegradedAndOfflineVolumes) {
    VirtualDisk* v = volumeOf(0, 2);
    ASSERT_NE(nullptr, v);
    struct Row {
        long long state;
        const char* status;
        const char* descriptions;
        const char* health;
    };
    // State 3 is the optimal one. States 2 and 1 share the status "Degraded" and differ only in
    // HealthState, 10 against 15. State 9 stands for a value outside the known ones and must come
    // out as Unknown with health 0, not as an error.
    Row const rows[] = {{3, "OperationalStatus = {2}", "StatusDescriptions = {OK}", "HealthState = 5"},
                        {2, "OperationalStatus = {3}", "StatusDescriptions = {Degraded}", "HealthState = 10"},
                        {1, "OperationalStatus = {3}", "StatusDescriptions = {Degraded}", "HealthState = 15"},
                        {0, "OperationalStatus = {6}", "StatusDescriptions = {Error}", "HealthState = 25"},
                        {9, "OperationalStatus = {0}", "StatusDescriptions = {Unknown}", "HealthState = 0"}};
    for (Row const& row : rows) {
        SCOPED_TRACE(row.state);
        // Changes the stored object through a repository transaction, without the card taking
        // part. This works only because SetUp let the event thread finish; a late refresh would
        // put the card's own state back.
        modifyInts(v, {{bs::vdattr::STATE, row.state}});
        std::string const text = volume(2);
        EXPECT_TRUE(contains(text, row.status)) << text;
        EXPECT_TRUE(contains(text, row.descriptions)) << text;
        EXPECT_TRUE(contains(text, row.health)) << text;
        // Data redundancy is reported only while the volume is optimal.
        EXPECT_EQ(row.state == 3, contains(text, "DataRedundancy = 2")) << text;
    }
    // Bad blocks and pinned cache, with the controller's global hot spare protecting it.
    modifyInts(v, {{bs::vdattr::STATE, 3}, {bs::vdattr::BAD_BLOCKS, 1}, {bs::vdattr::PINNED_CACHE, 1}});
    // Both braces are part of the expected text, so the order of the codes and the absence of
    // further ones are checked as well. The loop above ended in state 9, which is why the optimal
    // state is restored together with the two flags.
    EXPECT_TRUE(contains(volume(2), "ExtentStatus = {13,32769,32768}")) << volume(2);
}

TEST_F(VolumeProvidersTest, AVolumeThatCannotBeDescribedIsLeftOutOfTheEnumeration) {
    VirtualDisk* v = volumeOf(0, 1);
    ASSERT_NE(nullptr, v);
    // The volume loses its span collection, as a faulty refresh could leave it.
    VirtualDisk* broken = nullptr;
    // Replacing the volume takes two transactions: the deletion has to be complete before an
    // object with the same OID can be delivered as new. The copy is built before the deletion is
    // delivered, since the attributes are read from `v`, which is not used again afterwards.
    inTransaction([&](fwk::dvapi::TransactionId id) {
        // Same OID and same controller as the original, so apart from the span collection the
        // replacement is the same volume to the repository. The attributes are deep copies,
        // because those of `v` stay with `v`.
        broken = new VirtualDisk(v->getOID(), false, v->getTopLevelSystem());
        v->forEachAttribute([broken](int key, fwk::dtype::Attribute* attribute) {
            if (attribute != nullptr && key != bs::vdattr::SPAN)
                broken->addAttribute(key, attribute->deepCopy());
        });
        // The object delivered for a deletion carries no attributes: OID and top-level system are
        // enough to tell which stored object goes.
        fwk::dvapi::UpdateDeliveryIntf::deliverDeletionEvent(id, new VirtualDisk(v->getOID(), v->getTopLevelSystem()));
    });
    inTransaction([&](fwk::dvapi::TransactionId id) { fwk::dvapi::UpdateDeliveryIntf::deliverCreationEvent(id, broken); });
    // The damaged volume is still in the repository and still counted here, so the listing has to
    // be exactly one shorter. The answer's rc stays 0: one bad volume must not cost the client the
    // others.
    std::size_t const all = objectsOf<VirtualDisk>().size();
    cimhost::Answer const listed = instances("QVK_StorageVolume");
    ASSERT_EQ(0, listed.rc) << listed.message;
    EXPECT_EQ(all - 1, listed.items.size());
    EXPECT_EQ("", itemWith(listed.items, "DeviceID=\"" + m_Sas + "_1\""));
    EXPECT_NE("", itemWith(listed.items, "DeviceID=\"" + m_Sas + "_0\""));
    // Asked for by name, it is an error of that request alone.
    EXPECT_EQ(1, m_Host->getInstance(volumePath(1)).rc);
}

TEST_F(VolumeProvidersTest, VolumeCreationChangeAndDeletionRaiseIndications) {
    enableIndications();
    VirtualDisk* v = volumeOf(0, 2);
    ASSERT_NE(nullptr, v);
    // The number of indications delivered so far serves as a starting mark: indicationsOf looks
    // only at later ones. It is taken again before each step so that a step's count is not mixed
    // with the indications of the step before.
    std::size_t mark = cimtest::deliveredIndications(*m_Host).size();
    // Optimal to degraded.
    modifyInts(v, {{bs::vdattr::STATE, 2}});
    auto changed = indicationsOf(mark, "QVK_InstModification");
    ASSERT_EQ(1u, changed.size());
    EXPECT_TRUE(contains(changed[0], "IndicationIdentifier = " + m_Sas + "_LifecycleIndication_")) << changed[0];
    // One modification indication holds the instance as it was and as it is now, so both health
    // values appear in the same text: 5 for state 3 before, 10 for state 2 after.
    EXPECT_TRUE(contains(changed[0], "HealthState = 5")) << changed[0];
    EXPECT_TRUE(contains(changed[0], "HealthState = 10")) << changed[0];
    EXPECT_TRUE(contains(changed[0], "DeviceID=\"" + m_Sas + "_2\"")) << changed[0];
    // A change no property reports (the access policy byte): no indication.
    mark = cimtest::deliveredIndications(*m_Host).size();
    modifyInts(v, {{5, 1}});
    EXPECT_TRUE(indicationsOf(mark, "QVK_InstModification").empty());

    // Deleted, then created again.
    VirtualDisk* copy = copyOf(v);
    // The copy was made while the volume was still stored; it is what brings the volume back in
    // the creation step below, after the original is gone.
    mark = cimtest::deliveredIndications(*m_Host).size();
    inTransaction([&](fwk::dvapi::TransactionId id) {
        fwk::dvapi::UpdateDeliveryIntf::deliverDeletionEvent(id, new VirtualDisk(v->getOID(), v->getTopLevelSystem()));
    });
    auto deleted = indicationsOf(mark, "QVK_InstDeletion");
    ASSERT_EQ(1u, deleted.size());
    // By now the volume has left the repository, so the indication must still have been able to
    // form the key of the deleted instance.
    EXPECT_TRUE(contains(deleted[0], "DeviceID=\"" + m_Sas + "_2\"")) << deleted[0];
    mark = cimtest::deliveredIndications(*m_Host).size();
    // The full copy is delivered, not a bare key as for the deletion, because the indication is
    // expected to describe the new volume down to its pool.
    inTransaction([&](fwk::dvapi::TransactionId id) { fwk::dvapi::UpdateDeliveryIntf::deliverCreationEvent(id, copy); });
    auto created = indicationsOf(mark, "QVK_InstCreation");
    ASSERT_EQ(1u, created.size());
    for (const char* key : {"CreationClassName=\"QVK_StorageVolume\"", "SystemCreationClassName=\"QVK_QuorvanHBA\""})
        EXPECT_TRUE(contains(created[0], key)) << created[0];
    EXPECT_TRUE(contains(created[0], "StoragePool_InstanceID = ")) << created[0];
}

TEST(VolumeStateChange, LeavingAndReachingTheOptimalStateAreTold) {
    // 3 is the one state tested as good; 7 is included to show that a value without a meaning of
    // its own counts as bad too.
    EXPECT_FALSE(bs::StorageVolumeProvider::isBadEvent(3));
    for (long long state : {0LL, 1LL, 2LL, 7LL})
        EXPECT_TRUE(bs::StorageVolumeProvider::isBadEvent(state)) << state;
    // No fixture and no CIM host here: stateChanged is called directly on the provider object, so
    // the test starts the adapter itself and puts the provider into a dispatcher of its own.
    adaptertest::AdapterSandbox sandbox;
    sandbox.startup();
    cim::prov::smi13::ProviderRow const rows[] = {
        {"storagevolume", "StorageVolumeProvider", &cim::prov::smi13::createListeningProvider<bs::StorageVolumeProvider>,
         nullptr, 0}};
    // The table is passed as pointer and length, so the 1 has to match the number of rows above,
    // and `rows` is declared before the dispatcher so that it outlives it.
    cim::prov::smi13::VantrelInternalDispatcher dispatcher("root/qvk", cim::prov::smi13::ProviderRows{rows, 1});
    // The dispatcher picks the provider by the class name in the path and returns the general
    // provider type; the cast gives access to the volume provider's own methods and yields null if
    // another provider answered.
    auto* provider = dynamic_cast<bs::StorageVolumeProvider*>(
        dispatcher.getProvider(cim::adap::CimObjectPath("", "", "QVK_StorageVolume", {})));
    ASSERT_NE(nullptr, provider);
    VirtualDisk* v = volumeOf(0, 0);
    ASSERT_NE(nullptr, v);
    struct Row {
        long long before;
        long long after;
        int result;
    };
    // The results are 1 when the volume leaves state 3, 0 when it reaches it, and -1 when there is
    // nothing to tell. The last covers a move between two bad states (1 to 2) as well as no move
    // at all (3 to 3).
    for (Row const& row : {Row{3, 2, 1}, Row{2, 3, 0}, Row{1, 2, -1}, Row{3, 3, -1}}) {
        modifyInts(v, {{bs::vdattr::STATE, row.after}});
        // The repository object carries the new state and this copy the old one. stateChanged is
        // handed only the previous object and so has to find the current state itself. The copy is
        // never delivered, which leaves its deletion to the test.
        std::unique_ptr<VirtualDisk> previous(copyOf(v));
        previous->addAttribute(bs::vdattr::STATE, new fwk::dtype::IntegralValue(row.before));
        cim::adap::CimPropertyMap unused;
        EXPECT_EQ(row.result, provider->stateChanged(previous.get(), unused)) << row.before << " -> " << row.after;
    }
}

TEST_F(VolumeProvidersTest, AFailedDriveOnTheCardDegradesItsVolumes) {
    enableIndications();
    std::size_t const mark = cimtest::deliveredIndications(*m_Host).size();
    // No transaction is made by hand in this test. The failure starts on the card, reaches the
    // event thread through the controller's log, changes the stored volumes there and only then
    // raises indications, so the test has to wait for the event thread before it looks.
    ASSERT_EQ(0, adaptertest::SimCard::get().failDrive(0, 1));
    settleControllerEvents();
    auto changed = indicationsOf(mark, "QVK_InstModification");
    // The failure may raise modifications for more than one object, so the one for volume 0 is
    // picked by its key and the total is not checked.
    std::string const v0 = itemWith(changed, "DeviceID=\"" + m_Sas + "_0\"");
    ASSERT_NE("", v0);
    EXPECT_TRUE(contains(v0, "StatusDescriptions = {Degraded}")) << v0;
    EXPECT_TRUE(contains(volume(0), "OperationalStatus = {3}")) << volume(0);
    // The mirror on other drives stays as it was.
    EXPECT_TRUE(contains(volume(2), "OperationalStatus = {2}")) << volume(2);
}

TEST_F(VolumeProvidersTest, LocationIndicatorCachePolicyAndHighAvailabilitySharing) {
    struct Row {
        const char* name;
        const char* method;
        std::vector<std::string> args;
        uint32_t opcode;  // firmware command failed with `injected`, 0: none
        uint8_t injected;
        const char* result;
    };
    // The codes in this table: 0 done, 1 no such method, 4 refused, 5 bad parameters, 6 busy.
    // Firmware status 50 becomes 6 for the cache policy but 4 for the sharing method. The
    // indicator takes a typed boolean true or upper-case text and turns down the untyped "true",
    // while nonShareVD is accepted in any case. Method names ignore case but must match in full.
    Row const rows[] = {
        {"locate on", "SetLocationIndicator", {"IndicatorOn:boolean=true"}, 0, 0, "return = 0"},
        {"locate off", "setlocationindicator", {"IndicatorOn=FALSE"}, 0, 0, "return = 0"},
        {"locate text in lower case", "SetLocationIndicator", {"IndicatorOn=true"}, 0, 0, "return = 5"},
        {"locate without parameter", "SetLocationIndicator", {}, 0, 0, "return = 5"},
        {"locate with two parameters", "SetLocationIndicator", {"IndicatorOn=TRUE", "X=1"}, 0, 0, "return = 5"},
        {"locate refused", "SetLocationIndicator", {"IndicatorOn=TRUE"}, OP_LD_LOCATE_START, 3, "return = 4"},
        {"policy 17", "SetDefaultCachePolicy", {"Policy:uint8=17"}, 0, 0, "return = 0"},
        {"policy 2", "SetDefaultCachePolicy", {"Policy:uint8=2"}, 0, 0, "return = 5"},
        {"policy 16", "SetDefaultCachePolicy", {"Policy:uint8=16"}, 0, 0, "return = 5"},
        {"no policy", "SetDefaultCachePolicy", {"Other=1"}, 0, 0, "return = 5"},
        {"policy busy", "SetDefaultCachePolicy", {"Policy:uint8=1"}, OP_LD_PROPS_SET, 50, "return = 6"},
        {"policy refused", "SetDefaultCachePolicy", {"Policy:uint8=1"}, OP_LD_PROPS_SET, 3, "return = 4"},
        {"non-shared in any case", "ShareHAStorageVolume", {"nonShareVD=true"}, 0, 0, "return = 0"},
        {"shared", "ShareHAStorageVolume", {"nonShareVD=False"}, 0, 0, "return = 0"},
        {"share not a boolean", "ShareHAStorageVolume", {"nonShareVD=yes"}, 0, 0, "return = 5"},
        {"share without parameter", "ShareHAStorageVolume", {}, 0, 0, "return = 5"},
        {"share busy", "ShareHAStorageVolume", {"nonShareVD=TRUE"}, OP_LD_PROPS_SET, 50, "return = 4"},
        {"unknown method", "NoSuchMethod", {}, 0, 0, "return = 1"},
        {"name that only begins right", "setlocationindicatorX", {"IndicatorOn=TRUE"}, 0, 0, "return = 1"},
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(row.name);
        if (row.opcode != 0)
            adaptertest::SimCard::get().injectStatus(0, row.opcode, row.injected, 1);
        // Checked before the faults are cleared; clearing after each row keeps a status that the
        // call did not use up from failing a command of the next row.
        EXPECT_EQ(row.result, invoke(0, row.method, row.args));
        adaptertest::SimCard::get().clearFaults();
    }
    // The accepted policy reached the firmware and the volume object, and stays there once the
    // card's property-change event for it has been handled (the event names only the volume).
    std::string const name = volumeOf(0, 0)->getValueAttributeStr(bs::vdattr::NAME);
    // 113 differs from the policy values set in the table, so finding it afterwards proves this
    // call took effect and not an earlier row.
    EXPECT_EQ("return = 0", invoke(0, "SetDefaultCachePolicy", {"Policy:uint8=113"}));
    ASSERT_TRUE(adaptertest::settleControllerEvents(0));
    // The volume is looked up again after the settling, since the event thread may have refreshed
    // it. The name is compared as well, because a refresh that starts from an event with nothing
    // but the volume's id could lose the attributes the event does not carry.
    EXPECT_EQ(113, volumeOf(0, 0)->getValueAttributeInt(bs::vdattr::DEFAULT_CACHE_POLICY));
    EXPECT_EQ(name, volumeOf(0, 0)->getValueAttributeStr(bs::vdattr::NAME));
    // A method on a controller family whose controller object lacks the operation: "2".
    for (auto* object : objectsOf<VirtualDisk>()) {
        // The search is for a volume of the other controller family; the first one found is
        // enough, hence the break at the end of the loop body.
        if (controllerOf(object)->isQVController())
            continue;
        // Both keys are built from the object itself, since volumePath covers only controller 0.
        // Attribute 0 supplies the part of DeviceID after the "_".
        cim::adap::CimObjectPath const path = cim::adap::CimObjectPath(
            "", "root/qvk", "QVK_StorageVolume",
            {{"DeviceID", cim::adap::CimValue(sasOf(controllerOf(object)->getControllerId()) + "_" +
                                                  object->getValueAttributeStr(0),
                                              cim::adap::STRING)},
             {"SystemName", cim::adap::CimValue(sasOf(controllerOf(object)->getControllerId()), cim::adap::STRING)}});
        // toStr puts text of its own before the class name. Everything up to the first ":" is cut
        // off and replaced by the plain namespace, which gives the same form as the paths written
        // out by hand in the other tests.
        cimhost::Answer const a = m_Host->invokeMethod("root/qvk:" + path.toStr(false).substr(path.toStr(false).find(':') + 1),
                                                       "StartInitialization", {"Type:uint16=1"});
        EXPECT_EQ(0, a.rc) << a.message;
        ASSERT_FALSE(a.items.empty());
        EXPECT_EQ("return = 2", a.items[0]);
        break;
    }
}

TEST_F(VolumeProvidersTest, InitialisationStartsItsJobAndProtectionInformationNeedsPi) {
    // Type 1 is the fast initialisation and Type 0 the full one, and each files a job of a
    // different class. The counts are therefore kept apart and taken before the first call.
    std::size_t const fast = countJobs(typeid(vxk::dtype::LdInitializationJobComponent));
    std::size_t const full = countJobs(typeid(vxk::dtype::ForegroundInitializationJobComponent));
    cimhost::Answer answer;
    EXPECT_EQ("return = 0", invoke(1, "StartInitialization", {"Type:uint16=1"}, &answer));
    EXPECT_EQ(1u, answer.items.size());  // no out-parameter
    // One job for one initialisation, also once the event thread has handled the card's report of
    // its start.
    EXPECT_EQ(fast + 1, countJobs(typeid(vxk::dtype::LdInitializationJobComponent)));
    // A job can come from two sides, from the method call and from the card's event about the
    // start. The count is checked before and after the event is handled, so a second job filed for
    // the same initialisation would show.
    settleControllerEvents();
    EXPECT_EQ(fast + 1, countJobs(typeid(vxk::dtype::LdInitializationJobComponent)));
    EXPECT_EQ("return = 0", invoke(1, "StartInitialization", {"Type:uint16=0"}));
    EXPECT_EQ(full + 1, countJobs(typeid(vxk::dtype::ForegroundInitializationJobComponent)));
    settleControllerEvents();
    EXPECT_EQ(full + 1, countJobs(typeid(vxk::dtype::ForegroundInitializationJobComponent)));
    for (const char* type : {"Type:uint16=2", "Type=-1"})
        EXPECT_EQ("return = 5", invoke(1, "StartInitialization", {type})) << type;
    EXPECT_EQ("return = 5", invoke(1, "StartInitialization", {}));
    // The firmware refuses: no job.
    settleControllerEvents();
    // The events of the calls above are settled before this count is taken; otherwise a job change
    // that arrives late could be mistaken for an effect of the refused call.
    std::size_t const before = countJobs(typeid(vxk::dtype::LdInitializationJobComponent));
    adaptertest::SimCard::get().injectStatus(0, OP_LD_INIT_START, 3, 1);
    EXPECT_EQ("return = 4", invoke(0, "StartInitialization", {"Type:uint16=1"}));
    EXPECT_EQ(before, countJobs(typeid(vxk::dtype::LdInitializationJobComponent)));

    // No protection information on the volume: "4", nothing sent.
    uint32_t const sent = adaptertest::SimCard::get().commandCount(0, OP_LD_DISABLE_PI);
    EXPECT_EQ("return = 4", invoke(1, "SetPIStateDisable", {}));
    EXPECT_EQ(sent, adaptertest::SimCard::get().commandCount(0, OP_LD_DISABLE_PI));
    settleControllerEvents();
    // The events are settled first, since a refresh from the card would set the protection type
    // back. With type 1 stored, the same call now goes through.
    modifyInts(volumeOf(0, 1), {{bs::vdattr::PI_TYPE, 1}});
    EXPECT_EQ("return = 0", invoke(1, "SetPIStateDisable", {}));
}

TEST_F(VolumeProvidersTest, BadBlocksAndSecureErase) {
    EXPECT_EQ("return = 0", invoke(0, "ClearBadBlocks", {}));
    adaptertest::SimCard::get().injectStatus(0, OP_LD_CLEAR_BAD_BLOCKS, 3, 1);
    EXPECT_EQ("return = 4", invoke(0, "ClearBadBlocks", {}));

    struct Row {
        const char* name;
        std::vector<std::string> args;
    };
    // Each row has one thing wrong. The types accepted in these tests are 0, 1, 2 and 128, so 3
    // and 127 fall outside. A pattern is written in binary digits: eight of them pass below, while
    // a digit 2 or a ninth digit is refused. A numeric delete flag of 2 is refused too.
    Row const refused[] = {
        {"no erase type", {}},
        {"erase type 3", {"EraseType:uint32=3"}},
        {"erase type 127", {"EraseType:uint32=127"}},
        {"pattern with a 2", {"EraseType:uint32=128", "ErasePatternA=12"}},
        {"nine-digit pattern", {"EraseType:uint32=1", "ErasePatternB=101010101"}},
        {"delete flag 2", {"EraseType:uint32=1", "deleteVD:uint32=2"}},
    };
    for (Row const& row : refused) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ("return = 5", invoke(0, "SecureEraseStart", row.args));
    }
    struct StatusRow {
        uint8_t status;
        const char* result;
    };
    // Starting and stopping translate the firmware's answer alike: status 50 becomes 6 and status
    // 3 becomes 4. A failed start must not hand out a job reference, so the answer holds the
    // return code alone.
    for (StatusRow const& row : {StatusRow{50, "return = 6"}, StatusRow{3, "return = 4"}}) {
        SCOPED_TRACE(row.status);
        adaptertest::SimCard::get().injectStatus(0, OP_LD_ERASE_START, row.status, 1);
        cimhost::Answer answer;
        EXPECT_EQ(row.result, invoke(0, "SecureEraseStart", {"EraseType:uint32=128", "ErasePatternA=10100101"}, &answer));
        EXPECT_EQ(1u, answer.items.size());  // no "Job"
        adaptertest::SimCard::get().injectStatus(0, OP_LD_ERASE_STOP, row.status, 1);
        EXPECT_EQ(row.result, invoke(0, "SecureEraseStop", {}));
    }
    // The stop method takes no parameters, and one of any name is enough to have the call refused.
    EXPECT_EQ("return = 5", invoke(0, "SecureEraseStop", {"Any=1"}));
    // The erase starts and the controller files its job: the pattern bits went to the firmware.
    std::size_t const jobs = countJobs(typeid(vxk::dtype::LdSecureEraseJobComponent));
    // The text "abc" for the delete flag does not stop the call, unlike the number 2 above: the
    // erase starts and its job is filed.
    std::string const started = invoke(0, "SecureEraseStart", {"EraseType:uint32=2", "ErasePatternA=10100101",
                                                               "deleteVD=abc"});
    EXPECT_EQ(jobs + 1, countJobs(typeid(vxk::dtype::LdSecureEraseJobComponent)));
    DrovSimRequest sent{};
    // Reads back the last erase command the card received, to check the bytes themselves and not
    // only the return code. Byte 4 holds the erase type, 2. Byte 5 holds pattern A as a number:
    // 10100101 in binary is 128 + 32 + 4 + 1 = 165.
    ASSERT_EQ(0, adaptertest::SimCard::get().lastRequest(0, OP_LD_ERASE_START, &sent));
    EXPECT_EQ(2, sent.mbox[4]);
    EXPECT_EQ(165, sent.mbox[5]);
    EXPECT_EQ(0, sent.mbox[6]);
    // Without a provider of the erase job's class in this library the reference cannot be built:
    // "2" although the erase runs; with one, the reference comes back (next test).
    EXPECT_TRUE(started == "return = 0" || started == "return = 2") << started;
    // The stop is sent while the erase started above is still there to be stopped, so this also
    // ends the operation the test began.
    EXPECT_EQ("return = 0", invoke(0, "SecureEraseStop", {}));
}

TEST(VolumeSecureErase, AStartedEraseAnswersZeroWithTheReferenceOfItsJob) {
    adaptertest::AdapterSandbox sandbox;
    sandbox.startup();
    // The second row is what sets this test apart from the previous one: with a provider for the
    // job's class in the same dispatcher, the volume provider can build the reference to the job,
    // and the result must be exactly 0.
    cim::prov::smi13::ProviderRow const rows[] = {
        {"storagevolume", "StorageVolumeProvider", &cim::prov::smi13::createListeningProvider<bs::StorageVolumeProvider>,
         nullptr, 0},
        {"ldsecureerasejob", "LdSecureEraseJobProvider", &cim::prov::smi13::createListeningProvider<cim::prov::smi13::dod::jobcontrol::LdSecureEraseJobProvider>,
         nullptr, 0},
    };
    cim::prov::smi13::VantrelInternalDispatcher dispatcher("root/qvk", cim::prov::smi13::ProviderRows{rows, 2});
    std::string const sas = sasOf(0);
    cim::adap::CimObjectPath const path("", "root/qvk", "QVK_StorageVolume",
                                        {{"DeviceID", cim::adap::CimValue(sas + "_1", cim::adap::STRING)},
                                         {"SystemName", cim::adap::CimValue(sas, cim::adap::STRING)}});
    cim::prov::Provider* provider = dispatcher.getProvider(path);
    ASSERT_NE(nullptr, provider);
    cim::adap::CimPropertyMap in{{"EraseType", cim::adap::CimValue("0", cim::adap::UINT32)}};
    cim::adap::CimPropertyMap out;
    // The method name is given in upper case to show that the direct call ignores case just as the
    // call through the host does.
    cim::adap::CimValue const result = provider->executeMethod(path, "SECUREERASESTART", in, out);
    EXPECT_EQ("0", result.getValue());
    ASSERT_EQ(1u, out.count("Job"));
    EXPECT_EQ(cim::adap::REF, out.at("Job").getType());
    std::string const job = out.at("Job").getValue();
    // The path passed in has an empty host, yet the reference has to be a full one that starts
    // with "//", so the host part is filled in while the reference is built.
    EXPECT_EQ(0u, job.find("//")) << job;
    EXPECT_TRUE(contains(job, "/root/qvk:QVK_LdSecureEraseJob.InstanceID=\"")) << job;
    // Cuts the id out of the reference: 12 is the length of InstanceID=" and the 13 also takes off
    // the closing quote at the very end. This holds because InstanceID is the last key in the
    // text.
    std::string const id = job.substr(job.find("InstanceID=\"") + 12, job.size() - job.find("InstanceID=\"") - 13);
    fwk::rep::RepositoryReadLock lock;
    fwk::rep::Repository::StoredValuesOnly const stored;  // the job as stored, not asked the card
    std::unique_ptr<fwk::rep::RepositoryObjectList> jobs(
        fwk::rep::RepositoryQueryIntf::getAllObjectsByType(typeid(vxk::dtype::LdSecureEraseJobComponent)));
    ASSERT_TRUE(jobs != nullptr);
    // The sandbox was started for this test alone, so the erase job is the only one, and its
    // attribute 0 must equal the id that the client got in the reference.
    ASSERT_EQ(1u, jobs->size());
    EXPECT_EQ(id, jobs->front()->getValueAttributeStr(0));
}

TEST(VolumeJobRecord, AMethodCallIsRecordedOnItsJob) {
    adaptertest::AdapterSandbox sandbox;
    sandbox.startup();
    fwk::dtype::OID const oid;
    // The job is a plain local object that is never delivered to the repository; the controller is
    // passed because a job component needs a top-level system.
    vxk::dtype::LdInitializationJobComponent job(oid, controllerOf(volumeOf(0, 0)));
    cim::adap::CimPropertyMap in{{"Size", cim::adap::CimValue("100", cim::adap::UINT64)},
                                 {"ElementName", cim::adap::CimValue("db", cim::adap::STRING)}};
    cim::adap::CimPropertyMap out{{"Size", cim::adap::CimValue("96", cim::adap::UINT64)}};
    // "Size" is given in both maps with different values, 100 going in and 96 coming out, so that
    // the check below can tell which of the two is recorded.
    bs::recordMethodCall(&job, "CreateOrModifyElementFromStoragePool", in, out, "4096");
    // The method name is stored in lower case under attribute 10 and the return value unchanged
    // under attribute 9.
    EXPECT_EQ("createormodifyelementfromstoragepool", job.getValueAttributeStr(10));
    EXPECT_EQ("4096", job.getValueAttributeStr(9));
    fwk::dtype::CollectionAttribute* recorded = job.getCollectionAttribute(7);
    ASSERT_NE(nullptr, recorded);
    ASSERT_EQ(2, recorded->numElements());
    // The parameters are kept as "name=value" texts in order of their names, so ElementName comes
    // before Size although the map was written the other way round. Size keeps the input value
    // 100; the output value 96 does not appear.
    fwk::dtype::CollectionIterator it = recorded->iterator();
    EXPECT_EQ("ElementName=db", it.nextValue()->getStrValue(false));
    EXPECT_EQ("Size=100", it.nextValue()->getStrValue(false));
    bs::recordMethodCall(nullptr, "x", in, out, "0");  // no job: nothing, no failure
}

TEST(VolumeSupportTables, CacheUsagesAndStripeCodes) {
    struct Row {
        uint32_t policy;
        const char* read;
        const char* write;
        const char* cache;
    };
    // The expected values are texts because they are handed on as property values. Policy 0x6D is
    // used again in the settings test, where the same three results have to appear in the
    // instance.
    for (Row const& row : {Row{0x6D, "1", "1", "0"}, Row{0x00, "2", "2", "3"}, Row{0x15, "0", "0", "3"},
                           Row{0x41, "2", "1", "1"}, Row{0x24, "0", "2", "2"}}) {
        bs::CacheUsages const usages = bs::cacheUsagesOf(row.policy);
        EXPECT_EQ(row.read, usages.read) << row.policy;
        EXPECT_EQ(row.write, usages.write) << row.policy;
        EXPECT_EQ(row.cache, usages.cache) << row.policy;
    }
    // The bytes are 512 shifted left by the code: 0 gives 512, 7 gives 65536 and 11 gives 1048576.
    // Codes outside 0 to 11 give 0, which callers can tell from a size because no valid code
    // produces it.
    EXPECT_EQ(512u, bs::stripeBytesOfCode(0));
    EXPECT_EQ(65536u, bs::stripeBytesOfCode(7));
    EXPECT_EQ(1048576u, bs::stripeBytesOfCode(11));
    EXPECT_EQ(0u, bs::stripeBytesOfCode(12));
    EXPECT_EQ(0u, bs::stripeBytesOfCode(-1));
    // The way back works only for sizes that a code stands for. 1000 lies between two of them and
    // is not rounded: it gives -1, as 0 is already a valid code.
    EXPECT_EQ(7, bs::stripeCodeOfBytes(65536));
    EXPECT_EQ(-1, bs::stripeCodeOfBytes(1000));
    // A block size of "0" is reported as 512, other numbers pass through unchanged, and an empty
    // text stays empty and is not given the default.
    EXPECT_EQ("512", bs::reportedBlockSize("0"));
    EXPECT_EQ("4096", bs::reportedBlockSize("4096"));
    EXPECT_EQ("", bs::reportedBlockSize(""));
}

TEST_F(VolumeProvidersTest, SettingsNameTheRaidLevelAndCachePolicy) {
    VirtualDisk* v = volumeOf(0, 2);
    ASSERT_NE(nullptr, v);
    struct Row {
        long long level, spans, drives, sscd, sscdec;
        const char* name;
        const char* noSpof;
        const char* dataGoal;
        const char* packageGoal;
    };
    // More than one span turns levels 1, 5 and 6 into 10, 50 and 60, while more drives in a single
    // span leave RAID 1 as it is. The SSCD flag adds the "Cache Rail" prefix to levels 0 and 18
    // but not to 6. The SSCDEC flag replaces the name outright, for level 0 and level 17 alike,
    // although their package goals differ. Plain RAID 0 is the only row with a single point of
    // failure.
    Row const rows[] = {
        {0, 1, 2, 0, 0, "RAID 0", "false", "1", "0"},        {1, 1, 2, 0, 0, "RAID 1", "true", "2", "1"},
        {1, 2, 2, 0, 0, "RAID 10", "true", "2", "1"},        {1, 1, 4, 0, 0, "RAID 1", "true", "2", "1"},
        {5, 1, 4, 0, 0, "RAID 5", "true", "1", "1"},         {5, 2, 4, 0, 0, "RAID 50", "true", "1", "1"},
        {6, 1, 4, 0, 0, "RAID 6", "true", "1", "2"},         {6, 2, 4, 0, 0, "RAID 60", "true", "1", "2"},
        {18, 1, 3, 0, 0, "RAID 1E", "true", "2", "1"},       {0, 1, 2, 1, 0, "Cache Rail RAID 0", "true", "1", "0"},
        {0, 1, 2, 1, 1, "R1-EC", "true", "1", "0"},          {17, 1, 2, 1, 1, "R1-EC", "true", "1", "1"},
        {18, 1, 3, 1, 0, "Cache Rail RAID 1E", "true", "2", "1"}, {6, 1, 4, 1, 0, "RAID 6", "true", "1", "2"},
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(row.name);
        // Every row sets all five attributes, zeros included, so nothing is carried over from the
        // row before.
        modifyInts(v, {{bs::vdattr::PRL, row.level},
                         {bs::vdattr::SPAN_DEPTH, row.spans},
                         {bs::vdattr::NUM_DRIVES, row.drives},
                         {bs::vdattr::IS_SSCD, row.sscd},
                         {bs::vdattr::IS_SSCDEC, row.sscdec}});
        std::string const text = setting(2);
        // The newline is needed: without it "RAID 1" would also be found in "RAID 10" and "RAID
        // 1E".
        EXPECT_TRUE(contains(text, std::string("ElementName = ") + row.name + "\n")) << text;
        // The InstanceID carries the true name, whatever a request's third part says.
        EXPECT_NE("", itemWith(names("QVK_StorageVolumeSetting").items, "InstanceID=\"" + m_Sas + "_2_" + row.name + "\""));
        EXPECT_TRUE(contains(text, std::string("NoSinglePointOfFailure = ") + row.noSpof)) << text;
        EXPECT_TRUE(contains(text, std::string("DataRedundancyGoal = ") + row.dataGoal)) << text;
        EXPECT_TRUE(contains(text, std::string("PackageRedundancyGoal = ") + row.packageGoal)) << text;
    }
    modifyInts(v, {{bs::vdattr::PRL, 1}, {bs::vdattr::SPAN_DEPTH, 1}, {bs::vdattr::NUM_DRIVES, 2},
                     {bs::vdattr::IS_SSCD, 0}, {bs::vdattr::IS_SSCDEC, 0}, {bs::vdattr::STRIPE_SIZE, 7},
                     {bs::vdattr::DEFAULT_CACHE_POLICY, 0x6D}, {bs::vdattr::ENCRYPTION_TYPE, 1}});
    std::string const text = setting(2);
    // These follow from the attributes set just above: stripe code 7 gives 65536 bytes, policy
    // 0x6D gives the usages 1, 1 and 0, encryption type 1 is reported as 2, and two drives give an
    // extent stripe length of 2.
    for (const char* expected : {"UserDataStripeDepth = 65536", "ReadCacheUsage = 1", "WriteCacheUsage = 1",
                                 "CacheUsage = 0", "Encryption = 2", "ParityLayout = 2", "DataRedundancyDefault = 1",
                                 "DeltaReservationGoal = 100", "ChangeableType = 0", "ExtentStripeLength = 2"})
        EXPECT_TRUE(contains(text, expected)) << expected << "\n" << text;
    EXPECT_TRUE(contains(text, "StorageVolume_DeviceID = " + m_Sas + "_2\n")) << text;
    // A level outside the table fails the request; a key with fewer than two "_" names nothing.
    modifyInts(v, {{bs::vdattr::PRL, 2}});
    // The third part "x" does not stop the look-up, which finds the volume from the first two. The
    // failure comes from level 2 having no name, hence 1 and not 6.
    EXPECT_EQ(1, m_Host->getInstance("root/qvk:QVK_StorageVolumeSetting.InstanceID=\"" + m_Sas + "_2_x\"").rc);
    EXPECT_EQ(6, m_Host->getInstance("root/qvk:QVK_StorageVolumeSetting.InstanceID=\"" + m_Sas + "_2\"").rc);
}

TEST_F(VolumeProvidersTest, OperationalCapabilitiesFollowTheController) {
    std::string const path = "root/qvk:QVK_StorageVolumeOperationalCapabilities.InstanceID=\"" + m_Sas + "_0\"";
    cimhost::Answer const read = m_Host->getInstance(path);
    ASSERT_EQ(0, read.rc) << read.message;
    std::string const name = volumeOf(0, 0)->getValueAttributeStr(bs::vdattr::NAME);
    EXPECT_TRUE(contains(read.items[0], "ElementName = " + name + " Current Capabilities")) << read.items[0];
    // The brace is left open on purpose: 0 stands first and what follows depends on the operations
    // the controller allows at the moment. The refused query below is checked with both braces,
    // where 0 has to stand alone.
    EXPECT_TRUE(contains(read.items[0], "CurrentlySupportedOperations = {0")) << read.items[0];
    EXPECT_TRUE(contains(read.items[0], "SuspendCCBGI = ")) << read.items[0];
    EXPECT_TRUE(contains(read.items[0], "SSCCacheable = ")) << read.items[0];
    // The firmware refuses the query: "0" alone and no flags.
    adaptertest::SimCard::get().injectStatus(0, OP_LD_ALLOWED_OPS, 12, -1);
    cimhost::Answer const unread = m_Host->getInstance(path);
    adaptertest::SimCard::get().clearFaults();
    // A refused query does not fail the request: the instance is still returned, only with less in
    // it. The flags are left out altogether, because a default value would claim something the
    // controller never said.
    ASSERT_EQ(0, unread.rc) << unread.message;
    EXPECT_TRUE(contains(unread.items[0], "CurrentlySupportedOperations = {0}\n")) << unread.items[0];
    EXPECT_FALSE(contains(unread.items[0], "SuspendCCBGI")) << unread.items[0];
    EXPECT_FALSE(contains(unread.items[0], "SSCCacheable")) << unread.items[0];
    // Keys that name nothing, among them ones shorter than the address they are cut at.
    for (std::string const& key : {std::string(""), std::string("AB"), m_Sas, m_Sas + "_", m_Sas + "_99",
                                   "X" + m_Sas + "_0"}) {
        // The first two keys are shorter than an address, the next two have no target id, and 99
        // is no volume's id. The last is long enough, but its extra first character shifts the
        // address, so it matches no controller.
        SCOPED_TRACE(key);
        EXPECT_EQ(6, m_Host->getInstance("root/qvk:QVK_StorageVolumeOperationalCapabilities.InstanceID=\"" + key + "\"").rc);
    }
}

TEST_F(VolumeProvidersTest, NameEditingCapabilitiesPerController) {
    cimhost::Answer const all = instances("QVK_EnabledLogicalElementCapabilities");
    ASSERT_EQ(0, all.rc) << all.message;
    // The three records of a controller share its address and differ in the description after the
    // "_", so both parts are needed to pick one.
    std::string const service = itemWith(all.items, m_Sas + "_Capabilities for Storage Configuration Service");
    ASSERT_NE("", service);
    EXPECT_TRUE(contains(service, "ComputerSystem_Name = " + m_Sas)) << service;
    // The service's record says nothing about names, whereas the pool's record gives a length and
    // a mask even though it does not allow editing.
    EXPECT_FALSE(contains(service, "MaxElementNameLen")) << service;
    std::string const pool = itemWith(all.items, m_Sas + "_Capabilities for Storage Pool");
    EXPECT_TRUE(contains(pool, "ElementNameEditSupported = false")) << pool;
    EXPECT_TRUE(contains(pool, "MaxElementNameLen = 15")) << pool;
    EXPECT_TRUE(contains(pool, "ElementNameMask = [!#$%&|()*+,-./\":;<?@[]_`0-9A-Za-z]")) << pool;
    std::string const volumes = itemWith(all.items, m_Sas + "_Capabilities for Storage Volume");
    EXPECT_TRUE(contains(volumes, "ElementNameEditSupported = true")) << volumes;
    // An integrated-RAID controller cannot rename its volumes.
    for (auto* record : objectsOf<vxk::dtype::Controller>()) {
        // This is the one place where the result of controllerOf is checked, since the loop runs
        // over the controller records themselves. Attribute 153 of such a record supplies the
        // address its capabilities are keyed with.
        auto* system = controllerOf(record);
        if (system == nullptr || system->isQVController())
            continue;
        std::string const other = itemWith(all.items, record->getValueAttributeStr(153) + "_Capabilities for Storage Volume");
        EXPECT_TRUE(contains(other, "ElementNameEditSupported = false")) << other;
    }
    // An unknown description falls back to the service's capabilities in the look-up, but those
    // answer only to their own InstanceID; an unknown address names nothing.
    EXPECT_EQ(6, m_Host->getInstance("root/qvk:QVK_EnabledLogicalElementCapabilities.InstanceID=\"" + m_Sas +
                                     "_whatever\"").rc);
    EXPECT_EQ(6, m_Host->getInstance("root/qvk:QVK_EnabledLogicalElementCapabilities.InstanceID=\"0000_x\"").rc);
    EXPECT_EQ(6, m_Host->getInstance("root/qvk:QVK_EnabledLogicalElementCapabilities.InstanceID=\"nounderscore\"").rc);
}

TEST(VolumePartitions, PartitionDetailsOfVolumesAndDrives) {
    adaptertest::AdapterSandbox sandbox;
    sandbox.startup();
    // Created without a dispatcher and called directly. The simulated card has no host disks, so
    // the partition table is made up by hand and passed in, which is the only way the details get
    // exercised here.
    bs::DiskPartitionProvider provider(nullptr);
    vxk::dtype::InternalController::_DiskPartitionInfo info;
    info.deviceName = "/dev/sdb";
    info.numPartitions = 2;
    // Each pair is a boot flag and a size in units of 1 MiB: {1, 100} has to come out as
    // Bootable=TRUE and 100 * 2048 = 204800 blocks of 512 bytes.
    info.partitions = {{1, 100}, {0, 200}};
    // Held until the end of the test, because the volume and the drive come from the repository
    // and are read throughout.
    fwk::rep::RepositoryReadLock lock;
    VirtualDisk* v = volumeOf(0, 0);
    ASSERT_NE(nullptr, v);
    fwk::rep::RepositoryObjectList list;
    // An index of -1 asks for all partitions of the table; the second part further down passes a
    // single index.
    ASSERT_TRUE(provider.populatePartitionDetails(v, list, &info, -1));
    ASSERT_EQ(2u, list.size());
    std::string const sas = sasOf(0);
    std::vector<std::string> texts;
    for (auto* details : list) {
        cim::adap::CimPropertyMap properties;
        // Keys and other properties go into the same map, so one text per partition can be
        // searched for both.
        provider.populateKeyAttributes(properties, details);
        provider.populateNonKeyAttributes(properties, details);
        std::string text;
        for (auto const& p : properties)
            text += p.first + "=" + p.second.toStr(false) + "\n";
        texts.push_back(text);
    }
    // A partition's key is the key of its volume followed by "_Partition_" and its position in the
    // table, counted from 0.
    EXPECT_TRUE(contains(texts[0], "DeviceID=" + sas + "_0_Partition_0\n")) << texts[0];
    EXPECT_TRUE(contains(texts[0], "NumberOfBlocks=204800\n")) << texts[0];
    EXPECT_TRUE(contains(texts[0], "Bootable=TRUE\n")) << texts[0];
    EXPECT_TRUE(contains(texts[0], "Name=/dev/sdb\n")) << texts[0];
    EXPECT_TRUE(contains(texts[0], "SystemCreationClassName=QVK_QuorvanHBA\n")) << texts[0];
    EXPECT_TRUE(contains(texts[0], "StorageVolume_DeviceID=" + sas + "_0\n")) << texts[0];
    EXPECT_TRUE(contains(texts[1], "DeviceID=" + sas + "_0_Partition_1\n")) << texts[1];
    EXPECT_TRUE(contains(texts[1], "Bootable=FALSE\n")) << texts[1];
    EXPECT_TRUE(contains(texts[1], "Name=/dev/sdb\n")) << texts[1];
    // Disposes of the detail objects that populatePartitionDetails put into the list. The list
    // itself is a local variable, and its entries must not be used after this call.
    provider.do_cleanup(&list);

    // One partition of a drive; an index the table does not hold selects nothing.
    fwk::rep::RepositoryObjectList one;
    fwk::dtype::RepositoryObject* drive = nullptr;
    // Picks the drive whose attribute 0 is 4 on controller 0; the controller has to be compared
    // too, since other controllers may have a drive with the same number.
    for (auto* object : objectsOf<vxk::dtype::PhysicalDrive>())
        if (controllerOf(object)->getControllerId() == 0 && object->getValueAttributeInt(0) == 4)
            drive = object;
    ASSERT_NE(nullptr, drive);
    ASSERT_TRUE(provider.populatePartitionDetails(drive, one, &info, 1));
    // An index beyond the table and a missing table both return true and add nothing: neither
    // counts as a failure. Only the first of the three calls contributes, so the list ends up with
    // one entry.
    ASSERT_TRUE(provider.populatePartitionDetails(drive, one, &info, 5));
    ASSERT_TRUE(provider.populatePartitionDetails(drive, one, nullptr, -1));
    ASSERT_EQ(1u, one.size());
    cim::adap::CimPropertyMap keys;
    provider.populateKeyAttributes(keys, one.front());
    // A drive's key has one part more than a volume's: attribute 31 and then the drive's number
    // stand between the address and "_Partition_". The 1 at the end is the index asked for, not
    // the position in the result list.
    EXPECT_EQ(sas + "_" + drive->getValueAttributeStr(31) + "_4_Partition_1", keys.at("DeviceID").getValue());
    provider.do_cleanup(&one);
}

TEST_F(VolumeProvidersTest, PartitionKeysThatDoNotParseNameNothing) {
    // The first four ids are cut short at different places and the last has a wrong word where
    // "Partition" belongs. The two well-formed ones, for volume 0 and for a drive, name nothing
    // either, because no host disk presents them. All of them must end in "not found" and not in a
    // general failure.
    for (std::string const& id : {std::string(""), m_Sas, m_Sas + "_0", m_Sas + "_0_Partition", m_Sas + "_0_Partition_0",
                                  m_Sas + "_252_4_Partition_0", m_Sas + "_252_4_Other_0"}) {
        SCOPED_TRACE(id);
        EXPECT_EQ(6, m_Host->getInstance("root/qvk:QVK_DiskPartition.CreationClassName=\"QVK_DiskPartition\",DeviceID=\"" +
                                         id + "\",SystemName=\"" + m_Sas + "\"").rc);
    }
}

} // namespace
