// The controller classes' instances through the CIM host: every class lists its instances, and
// the values follow the Controller objects and the controllers' answers.

#include "tests/cim/DeliveredIndications.h"
#include "tests/cim/smi13/ControllerProviderFixture.h"

#include "cim/prov/smi13/dod/base/ControllerQuery.h"
#include "fwk/dvapi/UpdateDeliveryIntf.h"
#include "fwk/rep/Repository.h"
#include "vxk/dtype/Controller.h"
#include "vxk/dtype/VirtualDisk.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace ctrltest {
namespace {

namespace cattr = vxk::dtype::ctrlattr;
namespace base = cim::prov::smi13::dod::base;

// The deepest repository read hold the test's thread was in while it sent a card command, and
// how many commands it sent while watched (so that a hold of 0 is known to have been seen).
thread_local bool t_AdvanceWatching = false;
int g_AdvanceDeepestHold = 0;
int g_AdvanceWatchedCommands = 0;
void advanceHoldHook(uint32_t, uint32_t) {
    if (!t_AdvanceWatching)
        return;
    ++g_AdvanceWatchedCommands;
    g_AdvanceDeepestHold = std::max(g_AdvanceDeepestHold, fwk::rep::repositoryReadDepth());
}

constexpr uint32_t OP_PR_STATUS = 0x01070100;
constexpr uint32_t OP_PERSONALITY = 0x011C0100;
constexpr uint32_t OP_MFC_DEFAULTS = 0x010E0201;

// (Each name gets its instance back in the conformance suite over every class.)
TEST_F(ControllerProviderTest, EveryClassListsItsInstancesOfTheCard) {
    // Controller 0 gets security support so that the encryption service lists one controller.
    setControllerAttributes(0, {{cattr::SUPPORT_SECURITY, 1}});
    struct Row {
        const char* className;
        std::size_t count;
    };
    Row const rows[] = {{"QVK_QuorvanHBA", 2},
                        {"QVK_QuorvanHBAAdvanceSoftware", 2},
                        {"QVK_QuorvanHBAService", 2},
                        {"QVK_IntegratedRAIDController", 1},
                        {"QVK_InitiatorTargetController", 1},
                        {"QVK_PortController", 4},
                        {"QVK_PortControllerCapabilities", 4},
                        {"QVK_PortControllerOperationalCapabilities", 4},
                        {"QVK_DataEncryptionService", 1},
                        {"QVK_ImportableStorageService", 4},
                        {"QVK_ImportableStorageCapabilities", 4},
                        {"QVK_ForeignExtentsCollection", 4},
                        {"QVK_ImportableConfiguration", 0}};
    for (Row const& row : rows) {
        SCOPED_TRACE(row.className);
        expectListed(row.className, row.count);
    }
    // A name that matches no controller is not resolved.
    cimhost::Answer const unknown = m_Host->getInstance("root/qvk:QVK_PortControllerCapabilities.InstanceID=\"nobody\"");
    EXPECT_EQ(6, unknown.rc) << unknown.message;
}

TEST_F(ControllerProviderTest, RaidControllerSystemShowsIdentityHealthAndTopology) {
    std::string const sas = sasOf(0);
    std::string hba = instanceOf("QVK_QuorvanHBA", sas);
    EXPECT_EQ("Sim RAID 8i(0,0)", prop(hba, "ElementName"));
    EXPECT_EQ("{0}", prop(hba, "OtherIdentifyingInfo"));
    EXPECT_EQ("{ControllerID_0}", prop(hba, "IdentifyingDescriptions"));
    EXPECT_EQ("{2}", prop(hba, "OperationalStatus"));
    EXPECT_EQ("1", prop(hba, "PrimaryStatus"));
    EXPECT_EQ("{OK}", prop(hba, "StatusDescriptions"));
    EXPECT_EQ("5", prop(hba, "HealthState"));
    EXPECT_EQ("None", prop(hba, "TopologyType"));
    EXPECT_EQ("<absent>", prop(hba, "SpinDownTime"));  // no power-state support
    EXPECT_EQ("<absent>", prop(hba, "DomainId"));
    EXPECT_NE("<absent>", prop(hba, "PatrolReadIterations"));

    // An empty product name on bus 3, device 0; pinned cache; safe mode; a two-node cluster.
    setControllerText(0, cattr::PRODUCT_NAME, "");
    setControllerAttributes(0, {{cattr::PCI_BUS, 3}, {cattr::PCI_DEVICE, 0}, {cattr::CACHE_PINNED, 1},
                                {cattr::SAFE_MODE_BOOT, 1}, {cattr::MAX_HA_NODES, 2}, {cattr::PEER_IS_PRESENT, 1},
                                {cattr::SUPPORT_POWER_STATE, 1}, {cattr::SPIN_DOWN_TIME, 45}});
    hba = instanceOf("QVK_QuorvanHBA", sas);
    EXPECT_EQ("RAID Controller(3,0)", prop(hba, "ElementName"));
    EXPECT_EQ("{2,32768}", prop(hba, "OperationalStatus"));
    EXPECT_EQ("30", prop(hba, "HealthState"));
    EXPECT_EQ("ServerStorageCluster", prop(hba, "TopologyType"));
    EXPECT_EQ("1", prop(hba, "ClusterActive"));
    EXPECT_EQ(prop(hba, "PeerIsPresent"), prop(hba, "ClusterActive"));
    EXPECT_NE("<absent>", prop(hba, "DomainId"));
    EXPECT_NE("<absent>", prop(hba, "SupportCluster"));
    EXPECT_EQ("45", prop(hba, "SpinDownTime"));

    // A single node; a controller that does not answer its patrol-read status.
    setControllerAttributes(0, {{cattr::MAX_HA_NODES, 1}});
    adaptertest::SimCard::get().injectStatus(0, OP_PR_STATUS, 0x01, -1);
    hba = instanceOf("QVK_QuorvanHBA", sas);
    EXPECT_EQ("SingleServer", prop(hba, "TopologyType"));
    EXPECT_EQ("<absent>", prop(hba, "DomainId"));
    EXPECT_EQ("<absent>", prop(hba, "PatrolReadIterations"));
    EXPECT_EQ("30", prop(hba, "HealthState"));
}

// The parts' roll-up is kept between requests: each commit to a part must show in the next
// request's status, of that controller only, and a commit that puts the part back must too.
TEST_F(ControllerProviderTest, RolledUpStatusFollowsEveryCommitToTheControllersParts) {
    struct Row {
        const char* name;
        long long state;     // the first volume's state
        const char* status;  // controller 0's OperationalStatus then
    };
    Row const rows[] = {{"an offline volume", 0, "{6}"},
                        {"a partially degraded volume", 1, "{3}"},
                        {"a degraded volume", 2, "{3}"},
                        {"an optimal volume again", 3, "{2}"}};
    std::string const sas0 = sasOf(0);
    std::string const sas1 = sasOf(1);
    ASSERT_EQ("{2}", prop(instanceOf("QVK_QuorvanHBA", sas0), "OperationalStatus"));
    ASSERT_EQ("{2}", prop(instanceOf("QVK_QuorvanHBA", sas1), "OperationalStatus"));
    for (Row const& row : rows) {
        SCOPED_TRACE(row.name);
        setFirstVolumeAttribute(0, vxk::dtype::VirtualDisk::KEY_STATE, row.state);
        // Asked twice: the second answer comes from what the first kept.
        for (int ask = 0; ask < 2; ++ask) {
            EXPECT_EQ(row.status, prop(instanceOf("QVK_QuorvanHBA", sas0), "OperationalStatus"));
            EXPECT_EQ("{2}", prop(instanceOf("QVK_QuorvanHBA", sas1), "OperationalStatus"));
        }
    }
}

TEST_F(ControllerProviderTest, RaidControllerSystemOfAnotherFamilyIsFoundByNameButCannotBeBuilt) {
    // Not enumerated, but found by its name; only the controller line reports patrol reads.
    EXPECT_EQ("", itemWith(instances("QVK_QuorvanHBA").items, sasOf(IR_ID)));
    cimhost::Answer const ir = m_Host->getInstance("root/qvk:QVK_QuorvanHBA.CreationClassName=\"QVK_QuorvanHBA\",Name=\"" +
                                                   sasOf(IR_ID) + "\"");
    EXPECT_EQ(1, ir.rc) << ir.message;
}

TEST_F(ControllerProviderTest, AdvanceSoftwareShowsPersonalityAndItsGroupsOnlyWhenTheyApply) {
    std::string const sas = sasOf(0);
    std::string soft = instanceOf("QVK_QuorvanHBAAdvanceSoftware", sas);
    EXPECT_EQ("0", prop(soft, "SupportPersonalityChange"));
    EXPECT_EQ("<absent>", prop(soft, "PersonalityMode"));
    EXPECT_EQ(0u, dcmdCount(0, OP_PERSONALITY));  // not asked without personality support
    for (const char* p : {"MaximumControllerNodes", "PeerIsActive", "ClusterActive", "CtrlCompatibility"})
        EXPECT_EQ("<absent>", prop(soft, p)) << p;

    setControllerAttributes(0, {{cattr::SUPPORT_PERSONALITY_CHANGE, 1}, {cattr::MAX_HA_NODES, 2},
                                {cattr::PEER_IS_PRESENT, 1}, {cattr::EXCLUSIVE_LD_NOT_SUPPORTED, 1},
                                {cattr::HW_INCOMPATIBLE, 1}});
    // The personality is asked of the card once the repository's read hold is released.
    g_AdvanceDeepestHold = 0;
    g_AdvanceWatchedCommands = 0;
    t_AdvanceWatching = true;
    adaptertest::SimCard::get().setCommandHook(advanceHoldHook);
    soft = instanceOf("QVK_QuorvanHBAAdvanceSoftware", sas);
    adaptertest::SimCard::get().setCommandHook(nullptr);
    t_AdvanceWatching = false;
    EXPECT_GT(g_AdvanceWatchedCommands, 0);
    EXPECT_EQ(0, g_AdvanceDeepestHold);
    EXPECT_EQ(1u, dcmdCount(0, OP_PERSONALITY));
    EXPECT_NE("<absent>", prop(soft, "PersonalityMode"));
    EXPECT_EQ("2", prop(soft, "MaximumControllerNodes"));
    EXPECT_EQ("1", prop(soft, "PeerIsActive"));
    EXPECT_EQ(prop(soft, "PeerIsActive"), prop(soft, "ClusterActive"));
    EXPECT_EQ("1", prop(soft, "HardwareIncompatible"));
    EXPECT_EQ(prop(soft, "HardwareIncompatible"), prop(soft, "CtrlCompatibility"));
    EXPECT_NE("<absent>", prop(soft, "MultipathingGuid"));
    EXPECT_NE("<absent>", prop(soft, "AutoBalanceSupport"));

    // A personality the controller cannot report leaves only that property out.
    adaptertest::SimCard::get().injectStatus(0, OP_PERSONALITY, 0x01, -1);
    soft = instanceOf("QVK_QuorvanHBAAdvanceSoftware", sas);
    EXPECT_EQ("<absent>", prop(soft, "PersonalityMode"));
    EXPECT_EQ("2", prop(soft, "MaximumControllerNodes"));
}

TEST_F(ControllerProviderTest, IntegratedControllersAreNumberedAfterEveryControllerLineController) {
    std::string ir = instanceOf("QVK_IntegratedRAIDController", sasOf(IR_ID));
    std::string it = instanceOf("QVK_InitiatorTargetController", sasOf(IT_ID));
    // Number in the family, then two controller-line controllers, then two of the family.
    EXPECT_EQ("{4}", prop(ir, "OtherIdentifyingInfo"));
    EXPECT_EQ("{5}", prop(it, "OtherIdentifyingInfo"));
    // The stand-in's PCI information puts the integrated-RAID controller on bus 3, device 0.
    EXPECT_EQ("Sim IR 2i(3,0)", prop(ir, "ElementName"));
    EXPECT_EQ("VexKitIR", prop(it, "DeviceType"));
    EXPECT_NE("<absent>", prop(ir, "enablePI"));
    EXPECT_EQ("<absent>", prop(it, "enablePI"));
    // The stand-in does not report NVDRAM sizes: none is shown, the instance is whole.
    EXPECT_EQ("<absent>", prop(ir, "MaxConfigureableSizeInMB"));
    EXPECT_EQ("{2}", prop(ir, "OperationalStatus"));

    // Degraded health changes the operational status, never the health state.
    setControllerAttributes(IR_ID, {{cattr::PCI_DEV_ID, 126}, {cattr::TL_CONTROLLER_TYPE, 1},
                                    {cattr::TL_DD_STATUS, 0}, {cattr::TL_AUX_POWER_PRESENT, 1},
                                    {cattr::TL_LIFE_CURVE_STATUS, 0}, {cattr::TL_SSD_LIFE_LEFT, 90},
                                    {cattr::TL_TEMPERATURE, 40}});
    ir = instanceOf("QVK_IntegratedRAIDController", sasOf(IR_ID));
    EXPECT_EQ("90", prop(ir, "ControllerSSDLifeLeft"));
    EXPECT_EQ("1", prop(ir, "ControllerType"));
    EXPECT_EQ("<absent>", prop(ir, "MaxConfigureableSizeInMB"));

    // A name of another personality is answered under the requested class.
    cimhost::Answer const asIr = m_Host->getInstance(
        "root/qvk:QVK_IntegratedRAIDController.CreationClassName=\"QVK_IntegratedRAIDController\",Name=\"" +
        sasOf(IT_ID) + "\"");
    ASSERT_EQ(0, asIr.rc) << asIr.message;
    EXPECT_EQ("QVK_IntegratedRAIDController", prop(asIr.items[0], "CreationClassName"));
}

TEST_F(ControllerProviderTest, PortControllerFollowsFamilyLinkSpeedAndCoercion) {
    std::string qv = instanceOf("QVK_PortController", sasOf(0));
    std::string ir = instanceOf("QVK_PortController", sasOf(IR_ID));
    std::string it = instanceOf("QVK_PortController", sasOf(IT_ID));
    EXPECT_TRUE(contains(pathOf(qv), "SystemCreationClassName=\"QVK_QuorvanHBA\""));
    EXPECT_TRUE(contains(pathOf(ir), "SystemCreationClassName=\"QVK_IntegratedRAID\""));
    EXPECT_TRUE(contains(pathOf(it), "SystemCreationClassName=\"QVK_InitiatorTargetController\""));
    EXPECT_NE("<absent>", prop(qv, "EnableSSDPatrolRead"));
    EXPECT_NE("<absent>", prop(qv, "EncryptionInitialized"));
    EXPECT_EQ("<absent>", prop(qv, "UseFdeOnly"));  // no security support
    for (const char* p : {"EnableSMARTSSDCopyback", "EnableSSDPatrolRead", "UseFdeOnly", "EncryptionInitialized"})
        EXPECT_EQ("<absent>", prop(ir, p)) << p;
    EXPECT_EQ("1024", prop(ir, "CoercionSize"));  // mode 0 on the 0x02 family
    EXPECT_EQ("0", prop(qv, "CoercionSize"));

    // 12G and 3G together: the element name follows 12G, the other controller type 3G.
    setControllerAttributes(0, {{cattr::SAS_12G, 1}, {cattr::SAS_3G, 1}, {cattr::COERCION_MODE, 3}});
    qv = instanceOf("QVK_PortController", sasOf(0));
    EXPECT_EQ("SAS 12G (Gen2)", prop(qv, "ProtocolDescription"));
    EXPECT_EQ("Gen2", prop(qv, "ElementName"));
    EXPECT_EQ("SAS 3G", prop(qv, "OtherControllerType"));
    EXPECT_EQ("<absent>", prop(qv, "CoercionSize"));  // empty text of a number: not sent
}

TEST_F(ControllerProviderTest, PortControllerCapabilitiesNameTheEncryptionKindAndReadFailuresAsUnsupported) {
    std::string qv = instanceOf("QVK_PortControllerCapabilities", sasOf(0));
    std::string ir = instanceOf("QVK_PortControllerCapabilities", sasOf(IR_ID));
    EXPECT_EQ("Sim RAID 8i(0,0) Capabilities", prop(qv, "ElementName"));
    EXPECT_EQ("0", prop(qv, "DataEncryptionTypes"));
    EXPECT_EQ("<absent>", prop(ir, "DataEncryptionTypes"));
    EXPECT_EQ("false", prop(qv, "BadBlockManagementSupported"));

    struct Case {
        const char* name;
        long long allowCtrl, support, fdeOnly;
        const char* expected;
    };
    Case const cases[] = {{"controller based", 1, 0, 0, "2"}, {"drive based", 0, 1, 1, "1"}, {"none", 0, 1, 0, "0"}};
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        setControllerAttributes(0, {{cattr::ALLOW_CTRL_ENCRYPTION, c.allowCtrl}, {cattr::SUPPORT_SECURITY, c.support},
                                    {cattr::USE_FDE_ONLY, c.fdeOnly}});
        EXPECT_EQ(c.expected, prop(instanceOf("QVK_PortControllerCapabilities", sasOf(0)), "DataEncryptionTypes"));
    }
    // Empty product name: bus and device run together.
    setControllerText(0, cattr::PRODUCT_NAME, "");
    setControllerAttributes(0, {{cattr::PCI_BUS, 3}, {cattr::PCI_DEVICE, 0}, {cattr::CC_RATE, 0}});
    qv = instanceOf("QVK_PortControllerCapabilities", sasOf(0));
    EXPECT_EQ("RAID Controller(30) Capabilities", prop(qv, "ElementName"));
    EXPECT_EQ("false", prop(qv, "CheckConsistencySupported"));

    // The manufacturing defaults cannot be read: the failure status is not a set flag.
    setControllerAttributes(0, {{cattr::CC_RATE, 30}});
    adaptertest::SimCard::get().injectStatus(0, OP_MFC_DEFAULTS, 0x01, -1);
    qv = instanceOf("QVK_PortControllerCapabilities", sasOf(0));
    EXPECT_EQ("false", prop(qv, "BadBlockManagementSupported"));
    EXPECT_EQ("true", prop(qv, "CheckConsistencySupported"));
}

TEST_F(ControllerProviderTest, OperationalCapabilitiesListAllowedOperationsLiveAndNameTheKind) {
    EXPECT_EQ("{0,1,2}", prop(instanceOf("QVK_PortControllerOperationalCapabilities", sasOf(0)),
                              "CurrentlySupportedOperations"));
    EXPECT_EQ("{0,1}", prop(instanceOf("QVK_PortControllerOperationalCapabilities", sasOf(1)),
                            "CurrentlySupportedOperations"));
    EXPECT_EQ("Intitiator Target Controller Current Capabilities",
              prop(instanceOf("QVK_PortControllerOperationalCapabilities", sasOf(IT_ID)), "ElementName"));
    EXPECT_EQ(" Current Capabilities",
              prop(instanceOf("QVK_PortControllerOperationalCapabilities", sasOf(IR_ID)), "ElementName"));
    // A controller that does not answer: the query fails, the instance stays with "0" alone.
    setSilent(0, true);
    EXPECT_EQ("{0}", prop(instanceOf("QVK_PortControllerOperationalCapabilities", sasOf(0)),
                          "CurrentlySupportedOperations"));
    setSilent(0, false);
    setControllerAttributes(0, {{cattr::SAS_3G, 1}});
    EXPECT_EQ("SAS RAID Controller Current Capabilities",
              prop(instanceOf("QVK_PortControllerOperationalCapabilities", sasOf(0)), "ElementName"));
    cimhost::Answer const empty =
        m_Host->getInstance("root/qvk:QVK_PortControllerOperationalCapabilities.InstanceID=\"\"");
    EXPECT_EQ(6, empty.rc) << empty.message;
}

TEST_F(ControllerProviderTest, ServiceAndCollectionKeysNameTheControllerBySasAddress) {
    std::string const sas = sasOf(1);
    // The SystemName finds the service; the other keys, when named, must be its own.
    cimhost::Answer const service =
        m_Host->getInstance("root/qvk:QVK_QuorvanHBAService.SystemName=\"" + sas + "\"");
    ASSERT_EQ(0, service.rc) << service.message;
    EXPECT_EQ("QuorvanHBAService", prop(service.items[0], "ElementName"));
    EXPECT_EQ(6, m_Host->getInstance("root/qvk:QVK_QuorvanHBAService.CreationClassName=\"x\",Name=\"y\","
                                     "SystemCreationClassName=\"z\",SystemName=\"" + sas + "\"").rc);
    // The collection's look-up does not check the prefix (without "_" the whole text is the
    // address), but the collection answers only to its own InstanceID.
    for (std::string const& id : {"Foreign_" + sas, "Anything_" + sas, sas}) {
        SCOPED_TRACE(id);
        cimhost::Answer const one =
            m_Host->getInstance("root/qvk:QVK_ForeignExtentsCollection.InstanceID=\"" + id + "\"");
        if (id != "Foreign_" + sas) {
            EXPECT_EQ(6, one.rc) << one.message;
            continue;
        }
        ASSERT_EQ(0, one.rc) << one.message;
        EXPECT_EQ(sas, prop(one.items[0], "SystemName"));
    }
    // The encryption service answers a named controller without security support too.
    cimhost::Answer const encryption = m_Host->getInstance(
        "root/qvk:QVK_DataEncryptionService.CreationClassName=\"QVK_DataEncryptionService\",Name=\"" + sas +
        "\",SystemCreationClassName=\"QVK_QuorvanHBA\",SystemName=\"" + sas + "\"");
    ASSERT_EQ(0, encryption.rc) << encryption.message;
    EXPECT_EQ("DataEncryptionService", prop(encryption.items[0], "ElementName"));
}

// The controllers found by address, by an attribute's value and in all are kept between requests
// until a commit: a request after a commit that changes an address or a family, or removes a
// controller, finds the controllers as they are now, and so do the providers that look them up.
TEST_F(ControllerProviderTest, ControllersFoundByAddressAttributeOrInAllFollowEveryCommit) {
    auto idsOf = [](const std::function<base::ObjectList()>& lookUp) {
        fwk::rep::RepositoryReadLock const hold;
        std::vector<long long> ids;
        base::ObjectList const found = lookUp();
        for (fwk::dtype::RepositoryObject* controller : *found)
            ids.push_back(controller->getValueAttributeInt(cattr::CONTROLLER_ID));
        return ids;
    };
    auto bySas = [&](const std::string& sas) { return idsOf([&]() { return base::controllersBySasAddress(sas); }); };
    auto where = [&](long long value) {
        return idsOf([&]() { return base::controllersWhere(cattr::PERSONALITY, value); });
    };
    auto listed = [&](long long id) {
        std::vector<long long> const all = idsOf([]() { return base::allControllers(); });
        return std::count(all.begin(), all.end(), id);
    };
    auto systemAnswers = [&](const std::string& sas) {
        return m_Host->getInstance("root/qvk:QVK_QuorvanHBA.CreationClassName=\"QVK_QuorvanHBA\",Name=\"" + sas + "\"").rc;
    };
    std::string const before = sasOf(1);
    std::string const after = "5000C50000AB0001";
    ASSERT_NE(before, after);
    long long personality = 0;
    {
        fwk::rep::RepositoryReadLock const hold;
        personality = base::controllersBySasAddress(before)->front()->getValueAttributeInt(cattr::PERSONALITY);
    }
    long long const other = personality + 100;

    // Each lookup twice between commits answers the same both times, the empty answers too.
    for (int twice = 0; twice < 2; ++twice) {
        EXPECT_EQ(std::vector<long long>{1}, bySas(before));
        EXPECT_TRUE(bySas(after).empty());
        std::vector<long long> const same = where(personality);
        EXPECT_EQ(1, std::count(same.begin(), same.end(), 1));
        EXPECT_TRUE(where(other).empty());
        EXPECT_EQ(1, listed(1));
    }
    EXPECT_EQ(0, systemAnswers(before));

    setControllerText(1, cattr::SAS_ADDRESS, after);
    EXPECT_TRUE(bySas(before).empty());
    EXPECT_EQ(std::vector<long long>{1}, bySas(after));
    EXPECT_EQ(6, systemAnswers(before));
    EXPECT_EQ(0, systemAnswers(after));

    setControllerAttributes(1, {{cattr::PERSONALITY, other}});
    std::vector<long long> const left = where(personality);
    EXPECT_EQ(0, std::count(left.begin(), left.end(), 1));
    EXPECT_EQ(std::vector<long long>{1}, where(other));

    vxk::dtype::Controller* stored = nullptr;
    {
        fwk::rep::RepositoryReadLock const hold;
        stored = dynamic_cast<vxk::dtype::Controller*>(base::controllersBySasAddress(after)->front());
    }
    ASSERT_NE(nullptr, stored);
    fwk::dvapi::TransactionId transaction = fwk::dvapi::UpdateDeliveryIntf::startTransaction();
    fwk::dvapi::UpdateDeliveryIntf::deliverDeletionEvent(
        transaction, new vxk::dtype::Controller(stored->getOID(), stored->getTopLevelSystem()));
    fwk::dvapi::UpdateDeliveryIntf::endTransaction(transaction);
    EXPECT_EQ(0, listed(1));
    EXPECT_EQ(6, systemAnswers(after));
}

TEST_F(ControllerProviderTest, ControllerServicesNameTheirFourKeysAsClientsKnowThem) {
    setControllerAttributes(0, {{cattr::SUPPORT_SECURITY, 1}});
    std::string const sas = sasOf(0);
    for (std::string const service : {"QVK_QuorvanHBAService", "QVK_DataEncryptionService"}) {
        SCOPED_TRACE(service);
        std::string const keys = "CreationClassName=\"" + service + "\",Name=\"" + sas +
                                 "\",SystemCreationClassName=\"QVK_QuorvanHBA\",SystemName=\"" + sas + "\"";
        EXPECT_NE("", itemWith(names(service).items, keys)) << keys;
    }
}

TEST_F(ControllerProviderTest, ControllerChangesBecomeLifecycleIndicationsOfTheirFamiliesClasses) {
    enableIndications();
    std::size_t const start = cimtest::deliveredIndications(*m_Host).size();
    // One change the system class shows and one the port controller shows.
    setControllerAttributes(0, {{cattr::PEER_IS_PRESENT, 1}, {cattr::LOAD_BALANCE_MODE, 1}});
    std::vector<std::string> const system = indicationsOf(start, "QVK_InstModification", "QVK_QuorvanHBA");
    ASSERT_EQ(1u, system.size());
    EXPECT_TRUE(contains(system[0], "IndicationIdentifier = " + sasOf(0) + "_LifecycleIndication_"));
    EXPECT_EQ(1u, indicationsOf(start, "QVK_InstModification", "QVK_PortController").size());
    EXPECT_EQ(0u, indicationsOf(start, "QVK_InstModification", "QVK_IntegratedRAIDController").size());

    std::size_t const second = cimtest::deliveredIndications(*m_Host).size();
    setControllerAttributes(IT_ID, {{cattr::DDF_SIZE, 1024}});
    // Both integrated classes announce every controller outside the controller line.
    EXPECT_EQ(1u, indicationsOf(second, "QVK_InstModification", "QVK_IntegratedRAIDController").size());
    EXPECT_EQ(1u, indicationsOf(second, "QVK_InstModification", "QVK_InitiatorTargetController").size());
    EXPECT_EQ(0u, indicationsOf(second, "QVK_InstModification", "QVK_QuorvanHBA").size());
    // A change no instance shows raises nothing.
    std::size_t const third = cimtest::deliveredIndications(*m_Host).size();
    setControllerAttributes(IT_ID, {{cattr::DDF_SIZE, 1024}});
    EXPECT_EQ(third, cimtest::deliveredIndications(*m_Host).size());
}

} // namespace
} // namespace ctrltest
