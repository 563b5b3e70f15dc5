// The enclosure and battery objects filled from the simulated card through the card library's
// command entry point, the way the adapter's discovery reads the records, and the battery's
// refresh reading through a facade that sends the library's battery commands.

#include "tests/cardlib/CmdTestSupport.h"
#include "tests/vxk/EnclBbuSupport.h"
#include "tests/vxk/VxkTestSupport.h"

#include "cardlib/records/EnclListWalk.h"
#include "env/QelaException.h"
#include "fwk/dtype/CollectionAttribute.h"
#include "fwk/dtype/StringValue.h"
#include "fwk/rep/EventDistributor.h"
#include "fwk/rep/Repository.h"
#include "tests/env/EnvSandbox.h"
#include "vxk/dtype/BBU.h"
#include "vxk/dtype/ComponentUtil.h"
#include "vxk/dtype/Controller.h"
#include "vxk/dtype/Enclosure.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using vxk::dtype::BBU;
using vxk::dtype::Enclosure;

namespace vxktest {
namespace {

// The controller line's battery reads as library commands of the card library.
class SimFacade : public NoDriveReadsFacade {
public:
    // A return of 0 means success, as `discoverBattery` and the tests treat it; the code from the
    // library's entry point is passed on unchanged.
    uint32_t getBBUStatus(uint32_t id, _QV_BBU_STATUS& out) override { return cardlibtest::send(5, 0, id, &out, sizeof out); }
    uint32_t getBBUCapacityInfo(uint32_t id, _QV_BBU_CAPACITY_INFO& out) override {
        return cardlibtest::send(5, 1, id, &out, sizeof out);
    }
    uint32_t getBBUDesignInfo(uint32_t id, _QV_BBU_DESIGN_INFO& out) override {
        return cardlibtest::send(5, 2, id, &out, sizeof out);
    }
    uint32_t getBBUProperties(uint32_t id, _QV_BBU_PROPERTIES& out) override {
        return cardlibtest::send(5, 4, id, &out, sizeof out);
    }
    // Unlike the other battery reads, this one goes as a direct command: the packet `d` carries
    // the opcode, direction and length, and the answer arrives through `d.pData` in the caller's
    // structure. `out` is cleared first so that no stale text remains in it when the command
    // delivers nothing.
    unsigned getBBUFRUInfo(uint32_t id, _QV_MFC_MFG_2& out) override {
        std::memset(&out, 0, sizeof out);
        _VK_DCMD_INPUT_T d;
        std::memset(&d, 0, sizeof d);
        d.opcode = 0x010E0302;
        d.flags = VK_DIR_FROM_DEVICE;
        d.dataTransferlength = sizeof out;
        d.pData = out.data;
        return cardlibtest::send(6, 3, id, &d, sizeof d);
    }
    // No KLX enclosure in these topologies.
    uint32_t getEsmFRUandSRNo(uint32_t, uint32_t, std::string&, std::string&, std::string&) override { return 1; }
};

// Shared by the whole process and not reset between tests, so a test may only advance it and must
// reason in differences, not in absolute times.
std::atomic<unsigned long long> g_Now{5000000};
unsigned long long testClock() { return g_Now.load(); }

// The drives sit in slots 0 and 2, so device ids and slot numbers differ for the second drive and
// a mix-up of the two would show. The third fan has a different state from the first two, which
// gives the fan roll-up something to report.
constexpr char TOPOLOGY[] = R"({"controllers": [{
  "battery": {"type": 1, "voltage": 4100, "temperature": 31, "relativeCharge": 97, "fwStatus": 8},
  "enclosures": [{"deviceId": 252, "index": 1, "position": 1, "connector": 0, "slots": 4,
                  "vendor": "SIMENC", "product": "SIM-JBOD-4", "powerSupplies": 2, "fans": [1, 1, 2],
                  "tempSensors": 2, "alarms": 1, "sims": 1}],
  "drives": [{"deviceId": 0, "enclosure": 252, "slot": 0}, {"deviceId": 1, "enclosure": 252, "slot": 2}]
}]})";

class SimCardObjectsTest : public cardlibtest::CmdTest {
protected:
    // A failed assertion here skips the test body but not `TearDown`, so `controller` and
    // `inventory` can still be null when the cleanup runs.
    void SetUp() override {
        CmdTest::SetUp();
        ASSERT_EQ(0, sim().loadTopologyText(TOPOLOGY)) << sim().lastError();
        // The static counter gives each test run in this process its own directory: the first gets
        // `simdata1`, the second `simdata2`.
        static std::atomic<int> counter{0};
        m_DataDir = envtest::sandboxDir() + "/simdata" + std::to_string(++counter);
        ::mkdir(m_DataDir.c_str(), 0700);
        envtest::useDataDir(m_DataDir);
        fwk::rep::Repository::createInstance();
        fwk::rep::EventDistributor::createInstance();
        // The adapter is given a raw pointer to a fixture member, so the registration has to be
        // withdrawn before the fixture is destroyed; `TearDown` does that.
        vxk::adap::VexkitAdapter::registerFacade(0, &facade);
        BBU::setClockForTesting(&testClock);
        CommittedController made =
            commitController(computl::Util::makeOid(nullptr, "Sim RAID 8i:0x500605B000000000"), 0);
        controller = made.controller;
        inventory = made.inventory;
    }
    // Undoes `SetUp` in reverse order: clock and facade first, then the event distributor, the
    // repository and finally the base fixture.
    void TearDown() override {
        BBU::setClockForTesting(nullptr);
        vxk::adap::VexkitAdapter::registerFacade(0, nullptr);
        fwk::rep::EventDistributor::cleanup();
        fwk::rep::Repository::cleanup();
        CmdTest::TearDown();
    }

    // The enclosures of the legacy list with their records, as the adapter's discovery reads them.
    std::vector<Enclosure*> discoverEnclosures() {
        _QV_ENCL_LIST list;
        std::memset(&list, 0, sizeof list);
        // EXPECT rather than ASSERT, because gtest's fatal assertions return without a value and
        // so cannot be used in a function that returns one.
        EXPECT_EQ(0u, cardlibtest::send(1, 5, 0, &list, sizeof list));
        std::vector<Enclosure*> found;
        qvWalkEnclList(list, [&](uint32_t, _QV_ENCL_INFO const& entry) {
            _VK_ENCL_STATUS_T status;
            std::memset(&status, 0, sizeof status);
            vxk::dtype::_ENCL_CONTAINER container;
            container.enclInfo = entry;
            // The enclosure is also addressed as a physical device under its own device id, which
            // fills the `pdInfo` part of the container.
            EXPECT_EQ(0u, pdCmd(0, entry.enclDeviceId, 0, &container.pdInfo, sizeof container.pdInfo));
            EXPECT_EQ(0u, enclCmd(0, entry.enclDeviceId, &container.enclConfig, sizeof container.enclConfig));
            EXPECT_EQ(0u, enclCmd(1, entry.enclDeviceId, &status, sizeof status));
            // The container only points to `status`, which lives until this lambda call ends. The
            // Enclosure must therefore be constructed inside the lambda, and the container must
            // not be kept beyond it.
            container.enclStatus = &status;
            std::string const name = "Controller 0:Enclosure " + std::to_string(entry.enclDeviceId);
            found.push_back(new Enclosure(computl::Util::makeOid(controller->getOID(), name.c_str()), controller,
                                          container));
        });
        return found;
    }

    // The battery as the adapter's discovery builds it.
    BBU* discoverBattery() {
        // Calls the facade member directly, while `battery->refresh()` in the test later reads
        // through the facade registered for controller 0; both are the same object.
        _QV_BBU_CONTAINER container;
        vxk::dtype::clearBbuContainer(container);
        // The status read alone decides whether there is a battery. The results of the three reads
        // below are not checked, which is why the container is cleared beforehand.
        if (facade.getBBUStatus(0, container.status) != 0)
            return nullptr;
        facade.getBBUCapacityInfo(0, container.capacityInfo);
        facade.getBBUDesignInfo(0, container.designInfo);
        facade.getBBUProperties(0, container.properties);
        // Has to follow the status read, since the battery type found there decides whether the
        // gas gauge words are copied.
        vxk::dtype::copyBbuStatusWords(container, vxk::dtype::bbuTypeCopiesGasGauge(container.status.batteryType));
        // The design read supplies the serial number, so the name can only be built after it;
        // serial number 4711 gives "Controller 0:BBU 4711".
        std::string const name = "Controller 0:BBU " + std::to_string(container.designInfo.serialNo);
        return new BBU(computl::Util::makeOid(controller->getOID(), name.c_str()), controller, container);
    }

    SimFacade facade;
    // Parent handed to the constructed enclosures and battery; its OID is the prefix of theirs.
    vxk::dtype::InternalController* controller = nullptr;
    // The same controller as the roll-up functions expect it; set together with `controller` from
    // one `commitController` call.
    vxk::dtype::Controller* inventory = nullptr;
    std::string m_DataDir;
};

TEST_F(SimCardObjectsTest, EnclosureFromTheCardsRecords) {
    std::vector<Enclosure*> enclosures = discoverEnclosures();
    ASSERT_EQ(1u, enclosures.size());
    Enclosure& e = *enclosures[0];
    // The parent's OID and the object's name are joined without a separator, hence
    // "...000Controller 0:Enclosure 252".
    EXPECT_EQ("Sim RAID 8i:0x500605B000000000Controller 0:Enclosure 252", strOf(e, Enclosure::KEY_OWN_OID));
    EXPECT_EQ("Sim RAID 8i:0x500605B000000000", strOf(e, Enclosure::KEY_SYSTEM_OID));
    EXPECT_EQ("252", intOf(e, Enclosure::KEY_DEVICE_ID));
    // Attributes 2, 3 and 4 hold the slot, power supply and fan counts: 4, 2 and the 3 entries of
    // the topology's fan array.
    EXPECT_EQ("4", intOf(e, 2));
    EXPECT_EQ("2", intOf(e, 3));
    EXPECT_EQ("3", intOf(e, 4));
    EXPECT_EQ((std::vector<long long>{0, 1}), collectionOf(e, Enclosure::KEY_DEVICE_IDS));
    EXPECT_EQ((std::vector<long long>{0, 2}), collectionOf(e, Enclosure::KEY_SLOT_NUMBERS));  // drive 1 in slot 2
    EXPECT_EQ("SIMENC", strOf(e, Enclosure::KEY_VENDOR_ID));
    EXPECT_EQ("SIM-JBOD-4", strOf(e, Enclosure::KEY_PRODUCT_ID));
    // The SES configuration: page 01h, its six type headers and their texts.
    EXPECT_EQ("1", intOf(e, 41));
    EXPECT_EQ("6", intOf(e, 48));
    // The header count in attribute 48 and the size of the collection must agree.
    EXPECT_EQ(6, e.getCollectionAttribute(Enclosure::KEY_TYPE_HEADERS)->numElements());
    std::string const texts = strOf(e, Enclosure::KEY_TYPE_TEXTS);
    // A position of 0 means the texts begin with the drive slots; the next check accepts its text
    // anywhere.
    EXPECT_EQ(0u, texts.find("Drive Slots"));
    EXPECT_NE(std::string::npos, texts.find("Enclosure Services Controller"));
    // Element status: 4 slots, 2 power supplies, 3 fans, 2 sensors, 1 alarm, 1 module.
    int const expected[] = {4, 2, 3, 2, 1, 1};
    // Attribute numbers of the element lists, paired by index with `expected`: list 31 at index 2
    // must hold 3 fans.
    int const lists[] = {25, 28, 31, 34, 37, 40};
    for (int g = 0; g < 6; ++g)
        EXPECT_EQ(expected[g], e.getCollectionAttribute(lists[g])->numElements()) << lists[g];

    // Through the repository: the controller's fan roll-up sees the critical fan.
    for (Enclosure* enclosure : enclosures)
        commitCreation(enclosure);
    // Taken after the commits and held to the end of the test, so the three roll-ups read the
    // repository under it.
    fwk::rep::RepositoryReadLock lock;
    // Only the fans include a deviating element, so 3 here against 2 for power supplies and
    // modules shows that one group's state does not spill into the others.
    EXPECT_EQ("3", Enclosure::getEnclosureFanStatus(inventory));
    EXPECT_EQ("2", Enclosure::getEnclosurePowerSupplyStatus(inventory));
    EXPECT_EQ("2", Enclosure::getEnclosureESMStatus(inventory));
}

TEST_F(SimCardObjectsTest, BatteryFromTheCardAndItsRefresh) {
    // This battery is not committed to the repository, so the test owns it and deletes it through
    // the `unique_ptr`.
    std::unique_ptr<BBU> battery(discoverBattery());
    ASSERT_NE(nullptr, battery);
    EXPECT_EQ("Sim RAID 8i:0x500605B000000000Controller 0:BBU 4711", strOf(*battery, BBU::KEY_OWN_OID));
    EXPECT_EQ("4711", intOf(*battery, BBU::KEY_SERIAL_NO));
    EXPECT_EQ("4100", intOf(*battery, 62));
    EXPECT_EQ("31", intOf(*battery, 64));
    EXPECT_EQ("1", intOf(*battery, BBU::KEY_CHARGE_ACTIVE));
    EXPECT_EQ("SIMPOWER", strOf(*battery, BBU::KEY_MFG_NAME));
    EXPECT_EQ("LION", strOf(*battery, BBU::KEY_DEVICE_CHEMISTRY));
    EXPECT_EQ("2024", intOf(*battery, 17));
    EXPECT_EQ("1", intOf(*battery, 29));  // fully charged at 97 %
    // Discovery has already sent a status command, so the later checks compare with this baseline
    // instead of with zero.
    uint32_t const statusReads = sim().commandCount(0, 0x05010000);

    // Within 30000 ms nothing is read; after them the battery is read again.
    g_Now += BBU::REFRESH_INTERVAL_MS;
    battery->refresh();
    EXPECT_EQ(statusReads, sim().commandCount(0, 0x05010000));
    g_Now += 1;
    battery->refresh();
    EXPECT_EQ(statusReads + 2, sim().commandCount(0, 0x05010000));  // the refresh and the presence test
    EXPECT_EQ("4100", intOf(*battery, 62));
    // `discoverBattery` does not request the FRU data, so this value shows that the refresh
    // fetched it through `getBBUFRUInfo`.
    EXPECT_EQ("SIMBBU-FRU-0001", strOf(*battery, BBU::KEY_FRU));  // the simulated pack's FRU text

    // The battery removed: the presence test marks the pack missing.
    ASSERT_EQ(0, sim().loadTopologyText(R"({"controllers": [{}]})")) << sim().lastError();
    // Counted from the previous refresh, which restarted the interval, so the extra millisecond is
    // needed again.
    g_Now += BBU::REFRESH_INTERVAL_MS + 1;
    battery->refresh();
    EXPECT_EQ("1", intOf(*battery, BBU::KEY_PACK_MISSING));
    EXPECT_EQ("0", intOf(*battery, BBU::KEY_CHARGE_ACTIVE));
    // Values from the earlier reads must not survive the removal: the chemistry was "LION" before
    // and is empty now.
    EXPECT_EQ("", strOf(*battery, BBU::KEY_DEVICE_CHEMISTRY));
}

} // namespace
} // namespace vxktest
