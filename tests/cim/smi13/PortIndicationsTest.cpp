// Lifecycle indications of the SAS/SATA ports, the SCSI protocol controllers and the direct-attach
// ports when Controller objects are created, changed and deleted, and an unload of the provider
// while controller changes keep coming.

#include "tests/cim/smi13/PortProviderFixture.h"

#include "fwk/dtype/Attribute.h"
#include "fwk/dvapi/UpdateDeliveryIntf.h"
#include "tests/cim/smi13/StoredObjectEdits.h"
#include "vxk/dtype/ComponentUtil.h"
#include "vxk/dtype/Controller.h"

#include <dlfcn.h>

#include <atomic>
#include <map>
#include <set>
#include <chrono>
#include <thread>

namespace porttest {
namespace {

namespace cattr = vxk::dtype::ctrlattr;

constexpr const char* PORT_CLASSES[] = {"QVK_SASSATAPort", "QVK_SCSIProtocolController", "QVK_DAPort"};

class PortIndicationsTest : public PortProvidersTest {
protected:
    // The indications of each of the three classes of `kind` since `from`.
    std::map<std::string, std::vector<std::string>> since(std::size_t from, const std::string& kind) {
        std::map<std::string, std::vector<std::string>> byClass;
        for (const char* className : PORT_CLASSES)
            byClass[className] = indicationsOf(from, kind, className);
        return byClass;
    }
};

TEST_F(PortIndicationsTest, EachClassAnnouncesTheControllerChangesItShows) {
    enableIndications();
    std::string const sas = sasOf(0);
    struct Case {
        const char* name;
        std::vector<std::pair<int, long long>> changes;
        std::vector<unsigned long long> addresses;  // a new attribute 15 when not empty
        std::set<std::string> announcing;           // the classes that raise a modification
    } const cases[] = {
        {"first port moves", {}, {0, 0x1F, 0x2A}, {"QVK_SASSATAPort"}},
        {"a later port changes", {}, {0, 0x1F, 0x2B}, {}},
        {"logical drive limit", {{cattr::MAX_LDS, 32}}, {}, {"QVK_SCSIProtocolController"}},
        {"host interface", {{cattr::HOST_INTERFACE_PCIX, 1}}, {}, {"QVK_DAPort"}},
        {"a value none shows", {{cattr::TEMPERATURE_CTRL, 61}}, {}, {}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        std::size_t const mark = m_Host->indications().size();
        if (!c.addresses.empty())
            setControllerList(0, cattr::DEVICE_PORT_ADDR, c.addresses);
        if (!c.changes.empty())
            setControllerAttributes(0, c.changes);
        auto const raised = since(mark, "QVK_InstModification");
        for (const char* className : PORT_CLASSES)
            EXPECT_EQ(c.announcing.count(className), raised.at(className).size()) << className;
    }
    // The port's indication carries the controller's first port now and before, numbered after
    // the controller's SAS address.
    std::size_t const mark = m_Host->indications().size();
    setControllerList(0, cattr::DEVICE_PORT_ADDR, {0x40});
    std::vector<std::string> const moved = indicationsOf(mark, "QVK_InstModification", "QVK_SASSATAPort");
    ASSERT_EQ(1u, moved.size());
    EXPECT_TRUE(contains(moved[0], "IndicationIdentifier = " + sas + "_LifecycleIndication_")) << moved[0];
    EXPECT_TRUE(contains(moved[0], "DeviceID=\"0x40\"")) << moved[0];
    EXPECT_TRUE(contains(moved[0], "Tag = " + sas + "_0x1F")) << moved[0];
    // A controller without a port raises nothing for the port class.
    std::size_t const silent = m_Host->indications().size();
    setControllerList(0, cattr::DEVICE_PORT_ADDR, {0, 0});
    setControllerList(0, cattr::DEVICE_PORT_ADDR, {0});
    EXPECT_EQ(0u, indicationsOf(silent, "QVK_InstModification", "QVK_SASSATAPort").size());
}

TEST_F(PortIndicationsTest, ACreatedAndADeletedControllerAreAnnouncedByAllThree) {
    enableIndications();
    vxk::dtype::Controller* stored = nullptr;
    for (auto* c : cimtest::objectsOf<vxk::dtype::Controller>())
        if (c->getValueAttributeInt(cattr::CONTROLLER_ID) == 1)
            stored = c;
    ASSERT_NE(nullptr, stored);
    // A second Controller object of controller 1's system, as discovery would store one.
    fwk::dtype::OID const oid = computl::Util::makeOid("", "port-indications-controller");
    auto* created = new vxk::dtype::Controller(oid, false, stored->getTopLevelSystem());
    stored->forEachAttribute([created](int key, fwk::dtype::Attribute* attribute) {
        if (attribute != nullptr)
            created->addAttribute(key, attribute->deepCopy());
    });
    std::size_t mark = m_Host->indications().size();
    cimtest::inTransaction([&](fwk::dvapi::TransactionId id) { fwk::dvapi::UpdateDeliveryIntf::deliverCreationEvent(id, created); });
    for (auto const& raised : since(mark, "QVK_InstCreation")) {
        SCOPED_TRACE(raised.first);
        ASSERT_EQ(1u, raised.second.size());
        EXPECT_TRUE(contains(raised.second[0], "IndicationIdentifier = " + sasOf(1) + "_LifecycleIndication_"));
    }
    mark = m_Host->indications().size();
    cimtest::inTransaction([&](fwk::dvapi::TransactionId id) {
        fwk::dvapi::UpdateDeliveryIntf::deliverDeletionEvent(id, new vxk::dtype::Controller(oid, stored->getTopLevelSystem()));
    });
    for (auto const& raised : since(mark, "QVK_InstDeletion")) {
        SCOPED_TRACE(raised.first);
        EXPECT_EQ(1u, raised.second.size());
    }
}

// The providers go while the card keeps reporting controller events (alarm on, alarm off, one
// every few milliseconds), which the event thread turns into changes of the Controller object: no
// change reaches a provider being destroyed, and unload still stops the event thread.
TEST_F(PortIndicationsTest, UnloadWhileControllerEventsFlow) {
    using LogEvent = uint32_t (*)(uint32_t, uint16_t, uint16_t, int8_t, const char*);
    void* simulator = dlopen(QVK_DROVLIB_PATH, RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(nullptr, simulator);
    auto logEvent = reinterpret_cast<LogEvent>(dlsym(simulator, "DrovSimLogEvent"));
    ASSERT_NE(nullptr, logEvent);
    enableIndications();
    std::atomic<bool> stop{false};
    std::atomic<int> logged{0};
    std::thread card([&] {
        for (int n = 0; !stop.load(); ++n) {
            // 8: alarm on, 7: alarm off; both change the Controller object.
            EXPECT_NE(0u, logEvent(0, static_cast<uint16_t>(8 - n % 2), 0, 0, "alarm"));
            ++logged;
            std::this_thread::sleep_for(std::chrono::milliseconds(4));
        }
    });
    ASSERT_TRUE(adaptertest::settleControllerEvents(0));
    for (int waited = 0; logged.load() < 25 && waited < 30000; ++waited)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    stopHost();
    int const atStop = logged.load();
    for (int waited = 0; logged.load() < atStop + 25 && waited < 30000; ++waited)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    stop = true;
    card.join();
    EXPECT_GE(logged.load(), atStop + 25);
    EXPECT_GE(atStop, 25);
}

} // namespace
} // namespace porttest
