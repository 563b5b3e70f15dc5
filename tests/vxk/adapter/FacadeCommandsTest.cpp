// The controller-line facade's direct firmware commands, the event and foreign-configuration
// commands, and the integrated-RAID facades' own operations, through the adapter's facades, the
// card library and the simulated card (or the integrated-RAID stand-in): what the firmware
// received, and what came back.

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "env/QelaException.h"
#include "env/Trace.h"
#include "fwk/dvapi/DeviceAdapterIntf.h"
#include "fwk/rep/RepositoryQueryIntf.h"
#include "cardlib/records/Endian.h"
#include "standins/drovlib/SimCmdControl.h"
#include "tests/env/EnvSandbox.h"
#include "tests/vxk/adapter/AdapterSandbox.h"
#include "vxk/adap/FacadeRecords.h"
#include "vxk/adap/VexKitFacade.h"
#include "vxk/adap/VexKitFacades.h"
#include "vxk/adap/VexkitAdapter.h"
#include "vxk/dtype/JobComponents.h"
#include "vxk/dtype/SelfCheckSettings.h"

namespace {

using adaptertest::AdapterSandbox;
using adaptertest::SimCard;
using vxk::adap::VexKitFacade;

constexpr uint32_t IR2 = 0x02000000;
constexpr uint32_t IT = 0x02000001;

// The simulated card's and the stand-in's test controls, by name from the loaded libraries.
template <class F>
F symbol(char const* library, char const* name) {
    void* handle = dlopen(library, RTLD_NOW | RTLD_NOLOAD);
    if (handle == nullptr) handle = dlopen(library, RTLD_NOW);
    void* p = handle != nullptr ? dlsym(handle, name) : nullptr;
    if (p == nullptr) throw std::runtime_error(std::string("no ") + name);
    return reinterpret_cast<F>(p);
}
#define SIM(name) symbol<decltype(&name)>(QVK_DROVLIB_PATH, #name)

DrovSimRequest lastRequest(uint32_t opcode, uint32_t ctrlId = 0) {
    DrovSimRequest r;
    std::memset(&r, 0, sizeof r);
    EXPECT_EQ(0, SIM(DrovSimLastRequest)(ctrlId, opcode, &r)) << std::hex << opcode;
    return r;
}
uint32_t sent(uint32_t opcode, uint32_t ctrlId = 0) { return SIM(DrovSimCommandCount)(ctrlId, opcode); }
DrovSimMaintState maintState(uint32_t ctrlId = 0) {
    DrovSimMaintState s;
    EXPECT_EQ(0, SIM(DrovSimCmdMaintState)(ctrlId, &s));
    return s;
}
uint32_t tjPackets(uint8_t type, uint8_t cmd, _VK_LIB_CMD_PARAM_T* last = nullptr) {
    using Fn = uint32_t (*)(uint8_t, uint8_t, _VK_LIB_CMD_PARAM_T*);
    return symbol<Fn>(QVK_VELTOLIBTJ_PATH, "VeltolibTjLastPacket")(type, cmd, last);
}

template <class T>
std::vector<T*> objectsOf() {
    std::unique_ptr<fwk::rep::RepositoryObjectList> list(fwk::rep::RepositoryQueryIntf::getAllObjectsByType(typeid(T)));
    std::vector<T*> out;
    if (list)
        for (auto* o : *list) out.push_back(dynamic_cast<T*>(o));
    return out;
}

class FacadeCommands : public ::testing::Test {
protected:
    void SetUp() override {
        m_Sandbox.startup();
        m_Qv = dynamic_cast<vxk::adap::VexKitFacadeQV*>(vxk::adap::VexkitAdapter::getFacadeInstance(0));
        ASSERT_NE(nullptr, m_Qv);
    }
    void TearDown() override { SimCard::get().clearFaults(); }
    AdapterSandbox m_Sandbox;
    vxk::adap::VexKitFacadeQV* m_Qv = nullptr;
};

// Commands without data: the opcode reaches the firmware with its mailbox bytes.
TEST_F(FacadeCommands, DirectCommandsCarryTheirMailbox) {
    uint16_t ld2Sequence = 0;
    ASSERT_EQ(0u, m_Qv->getLDSequenceNumber(0, 2, ld2Sequence));
    struct Row {
        char const* name;
        std::function<uint32_t(vxk::adap::VexKitFacadeQV&)> call;
        uint32_t opcode;
        std::vector<uint8_t> mbox;  // the leading mailbox bytes expected
    } const rows[] = {
        {"flush", [](auto& f) { return f.flushCache(0); }, 0x01101000, {0, 0, 0, 0}},
        {"pinned all, mode 0", [](auto& f) { return f.clearPinnedCache(0, 0, 4); }, 0x030D0100, {0xFF, 1}},
        {"pinned all, mode 1", [](auto& f) { return f.clearPinnedCache(0, 1, 4); }, 0x030D0100, {0xFF, 0}},
        {"pinned one, mode 2", [](auto& f) { return f.clearPinnedCache(0, 2, 4); }, 0x030D0100, {4, 1}},
        {"pinned, mode 5", [](auto& f) { return f.clearPinnedCache(0, 5, 4); }, 0x030D0100, {0, 0}},
        {"access policy", [](auto& f) { return f.clearCurrentAccessPolicy(0, 1); }, 0x03040010, {1}},
        {"abort copyback", [](auto& f) { return f.abortCopyback(0, 0x00070005); }, 0x020B0200, {5, 0, 7, 0}},
        {"link speed 12", [](auto& f) { return f.setLinkSpeed(0, 3, 12); }, 0x07050000, {3, 8}},
        {"link speed 3", [](auto& f) { return f.setLinkSpeed(0, 1, 3); }, 0x07050000, {1, 2}},
        {"bad blocks", [](auto& f) { return f.clearBadBlocks(0, 2); }, 0x030E0000,
         {2, 0, uint8_t(ld2Sequence), uint8_t(ld2Sequence >> 8)}},
        {"rejoin, flag 5", [](auto& f) { return f.rejoinMirrorDCMD(0, 2, 5); }, 0x03110300,
         {2, 0, uint8_t(ld2Sequence), uint8_t(ld2Sequence >> 8), 1}},
        {"rejoin, flag 0", [](auto& f) { return f.rejoinMirrorDCMD(0, 2, 0); }, 0x03110300,
         {2, 0, uint8_t(ld2Sequence), uint8_t(ld2Sequence >> 8), 0}},
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(row.name);
        uint32_t const before = sent(row.opcode);
        EXPECT_EQ(0u, row.call(*m_Qv));
        EXPECT_EQ(before + 1, sent(row.opcode));
        DrovSimRequest const r = lastRequest(row.opcode);
        EXPECT_EQ(std::vector<uint8_t>(r.mbox, r.mbox + row.mbox.size()), row.mbox);
        EXPECT_EQ(0u, r.length);
    }
    DrovSimMaintState const state = maintState();
    EXPECT_EQ(1u, state.flushes);
    EXPECT_EQ(8, state.linkSpeed[3]);
    EXPECT_EQ(2, state.linkSpeed[1]);
    EXPECT_EQ(1, state.clearedByTarget[1] & 1);
    EXPECT_EQ(2, state.clearedByTarget[2] & 2);

    // A speed without a code answers 3 and sends nothing.
    uint32_t const speeds = sent(0x07050000);
    EXPECT_EQ(3u, m_Qv->setLinkSpeed(0, 0, 2));
    EXPECT_EQ(speeds, sent(0x07050000));
    // A mirror command on a logical drive that is not a mirror: the firmware's answer comes back.
    EXPECT_EQ(30u, m_Qv->rejoinMirrorDCMD(0, 0, 1));
}

TEST_F(FacadeCommands, ReadsFillTheCallersRecords) {
    _QV_MFC_DEFAULTS defaults;
    ASSERT_EQ(0u, m_Qv->getMFCDefaultsFunc(0, defaults));
    EXPECT_EQ(0x500605B000000000ull, defaults.sasAddress);
    EXPECT_EQ(7, defaults.stripeSize);
    EXPECT_EQ(72u, lastRequest(0x010E0201).length);
    EXPECT_EQ("500605B000010000", m_Qv->getControllerSasAddress(1));

    // The card's clock counts seconds from 2000-01-01 (946684800 after the Unix epoch), the clock
    // its events are stamped with.
    uint32_t seconds = 0;
    auto const firmwareClock = [] { return static_cast<uint32_t>(std::time(nullptr) - 946684800); };
    uint32_t const earliest = firmwareClock();
    ASSERT_EQ(0u, m_Qv->getFirmwareTimeSeconds(0, seconds));
    EXPECT_LE(earliest, seconds);
    EXPECT_GE(firmwareClock(), seconds);
    _QV_MFC_MFG mfg;
    ASSERT_EQ(0u, m_Qv->getMFCManufacturingInfo(0, mfg));
    EXPECT_STREQ("SIM-REV-A", std::string(mfg.boardVersion, strnlen(mfg.boardVersion, 12)).c_str());
    _QV_CTRL_PERSONALITY_INFO personality;
    ASSERT_EQ(0u, m_Qv->getPersonalityMode(0, personality));
    EXPECT_EQ(1, personality.personality);
    ASSERT_EQ(0, SIM(DrovSimCmdSetPinnedCache)(0, 0x5));
    uint64_t pinned = 0;
    ASSERT_EQ(0u, m_Qv->getPinnedCacheList(0, pinned));
    EXPECT_EQ(0x5u, pinned);
    ASSERT_EQ(0u, m_Qv->clearPinnedCache(0, 2, 2));
    EXPECT_EQ(0x1u, maintState().pinnedCache);

    // A failed read comes back unchanged.
    SimCard::get().injectStatus(0, 0x010E0201, 0x0C, 1);
    EXPECT_EQ(0x0Cu, m_Qv->getMFCDefaultsFunc(0, defaults));
}

TEST_F(FacadeCommands, LogicalDriveCommandsNeedTheSequenceNumber) {
    // The logical drive's information cannot be read: nothing is sent.
    uint32_t const deletes = sent(0x03090000), clears = sent(0x030E0000), joins = sent(0x03110300);
    SimCard::get().injectStatus(0, 0x03020000, 0x0C, 3);
    EXPECT_EQ(0x0Cu, m_Qv->deleteLD(0, 1));
    EXPECT_EQ(0x0Cu, m_Qv->clearBadBlocks(0, 1));
    EXPECT_EQ(0x0Cu, m_Qv->rejoinMirrorDCMD(0, 1, 1));
    EXPECT_EQ(deletes, sent(0x03090000));
    EXPECT_EQ(clears, sent(0x030E0000));
    EXPECT_EQ(joins, sent(0x03110300));

    // deleteLD goes as the direct command with the reference; the logical drive is gone.
    uint16_t sequence = 0;
    ASSERT_EQ(0u, m_Qv->getLDSequenceNumber(0, 1, sequence));
    ASSERT_EQ(0u, m_Qv->deleteLD(0, 1));
    DrovSimRequest const r = lastRequest(0x03090000);
    EXPECT_EQ(1, r.mbox[0]);
    EXPECT_EQ(sequence, r.mbox[2] | (r.mbox[3] << 8));
    EXPECT_NE(0u, m_Qv->getLDSequenceNumber(0, 1, sequence));

    ASSERT_EQ(0u, m_Qv->clearConfiguration(0));
    EXPECT_EQ(1, lastRequest(0x04030000).mbox[0]);
    EXPECT_NE(0u, m_Qv->getLDSequenceNumber(0, 0, sequence));
}

TEST_F(FacadeCommands, MirrorViewHandsOverAFreeAllocatedBuffer) {
    _QV_CONFIG_DATA* config = nullptr;
    ASSERT_EQ(0u, m_Qv->getConfigurationData(0, config, true, 0));
    uint32_t const size = config->size;
    delete[] reinterpret_cast<uint8_t*>(config);

    // The view of a whole mirror is refused; a broken one answers into a buffer of the
    // configuration's size, holding the mirror alone (its logical drive and its one array).
    _QV_CONFIG_DATA* view = nullptr;
    EXPECT_EQ(50u, m_Qv->viewMirrorBreak(0, 2, view));
    std::free(view);
    ASSERT_EQ(0, SIM(DrovSimCmdSetMirrorBroken)(0, 2, 1));
    view = nullptr;
    ASSERT_EQ(0u, m_Qv->viewMirrorBreak(0, 2, view));
    ASSERT_NE(nullptr, view);
    EXPECT_EQ(size, lastRequest(0x03110200).length);
    EXPECT_EQ(2, lastRequest(0x03110200).mbox[0]);
    EXPECT_EQ(1, view->ldCount);
    EXPECT_EQ(1, view->arrayCount);
    EXPECT_EQ(0, view->spareCount);
    EXPECT_LT(view->size, size);
    std::free(view);

    // A failed command still hands the buffer over.
    view = nullptr;
    EXPECT_EQ(30u, m_Qv->viewMirrorBreak(0, 0, view));
    EXPECT_NE(nullptr, view);
    std::free(view);
    // A failed configuration read leaves the pointer alone.
    view = nullptr;
    SimCard::get().injectStatus(0, 0x04010000, 0x0C, 1);
    EXPECT_NE(0u, m_Qv->viewMirrorBreak(0, 2, view));
    EXPECT_EQ(nullptr, view);
}

TEST_F(FacadeCommands, ProtectionInformationIsSwitchedOffOnlyWhereAllowed) {
    // The built-in controller has no protection information: 0, nothing sent.
    EXPECT_EQ(0u, m_Qv->disableLdPIState(0, 0));
    EXPECT_EQ(0u, sent(0x03140100));
    ASSERT_EQ(0, SimCard::get().loadTopologyText(
                     R"({"controllers":[{"protectionInformation":true,"drives":[{"deviceId":0},{"deviceId":1}],)"
                     R"("arrays":[{"ref":0,"drives":[0,1]}],"logicalDrives":[{"targetId":3,"raidLevel":1,"arrays":[0]}]}]})"))
        << SimCard::get().lastError();
    ASSERT_EQ(0u, m_Qv->disableLdPIState(0, 3));
    EXPECT_EQ(3, lastRequest(0x03140100).mbox[0]);
    // Switched off once, the logical drive no longer allows it: 4, nothing sent.
    EXPECT_EQ(4u, m_Qv->disableLdPIState(0, 3));
    EXPECT_EQ(1u, sent(0x03140100));
    EXPECT_EQ(0x0Cu, m_Qv->disableLdPIState(0, 9));
}

TEST_F(FacadeCommands, TtyLogIsReadChunkByChunk) {
    auto setLog = [](std::string const& text, uint32_t chunk) {
        ASSERT_EQ(0, SIM(DrovSimCmdSetTtyLog)(0, reinterpret_cast<uint8_t const*>(text.data()),
                                              static_cast<uint32_t>(text.size()), chunk));
    };
    std::string pattern;
    for (int i = 0; pattern.size() < 70000; ++i) pattern += static_cast<char>('a' + i % 26);
    struct Row {
        char const* name;
        size_t size;
        uint32_t chunk;
        uint32_t rounds;
        uint32_t lastOffset;
    } const rows[] = {
        {"exactly one full chunk: a second, empty round", 32760, 0, 2, 32760},
        {"two full chunks and 4480 bytes", 32760 * 2 + 4480, 0, 3, 65520},
        {"empty log", 0, 0, 1, 0},
        // A firmware that claims 40000 bytes a chunk: only the 32760 a read holds are taken, and
        // the next round reads on from there.
        {"chunks beyond the buffer", 50000, 40000, 2, 32760},
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(row.name);
        setLog(pattern.substr(0, row.size), row.chunk);
        uint32_t const before = sent(0x01090200);
        std::string log = "old";
        ASSERT_EQ(0u, m_Qv->getTTYLog(0, log));
        EXPECT_EQ(pattern.substr(0, row.size), log);
        EXPECT_EQ(before + row.rounds, sent(0x01090200));
        DrovSimRequest const r = lastRequest(0x01090200);
        EXPECT_EQ(row.lastOffset, uint32_t(r.mbox[0] | r.mbox[1] << 8 | r.mbox[2] << 16 | r.mbox[3] << 24));
        EXPECT_EQ(32768u, r.length);
    }
    // A chunk with a zero byte gives its text before it; the offset still moves by the whole chunk.
    std::string withZero(32760, 'x');
    withZero[10] = '\0';
    setLog(withZero + "tail", 0);
    std::string log;
    ASSERT_EQ(0u, m_Qv->getTTYLog(0, log));
    EXPECT_EQ(std::string(10, 'x') + "tail", log);

    // A failed round ends the read with its status; what came before stays.
    SimCard::get().injectStatus(0, 0x01090200, 0x0C, 1);
    EXPECT_EQ(0x0Cu, m_Qv->getTTYLog(0, log));
    EXPECT_TRUE(log.empty());
    ASSERT_EQ(0u, m_Qv->clearTTYLog(0));
    ASSERT_EQ(0u, m_Qv->getTTYLog(0, log));
    EXPECT_TRUE(log.empty());
}

TEST_F(FacadeCommands, HotSparesCarryTheirArraysAndFlags) {
    // Drives 10 and 11 of the built-in controller are unconfigured; arrays 0 and 1 exist.
    ASSERT_EQ(0u, m_Qv->createGlobalHotspare(0, 10));
    _QV_SPARE spare;
    DrovSimRequest r = lastRequest(0x04040000);
    ASSERT_EQ(sizeof spare, r.recorded);
    std::memcpy(&spare, r.data, sizeof spare);
    EXPECT_EQ(10, spare.deviceId);
    EXPECT_EQ(0u, spare.arrayCount);
    EXPECT_EQ(0x06, spare.spareType);  // revertible, enclosure affinity, not dedicated
    EXPECT_EQ(3, r.direction);

    ASSERT_EQ(0u, m_Qv->createDedicatedHotspare(0, 11, {1, 0}));
    r = lastRequest(0x04040000);
    std::memcpy(&spare, r.data, sizeof spare);
    EXPECT_EQ(2u, spare.arrayCount);
    EXPECT_EQ(1, spare.arrayRef[0]);
    EXPECT_EQ(0, spare.arrayRef[1]);
    EXPECT_EQ(0x07, spare.spareType);

    // Seventeen arrays do not fit the record: refused, nothing sent.
    uint32_t const before = sent(0x04040000);
    EXPECT_EQ(0xFFFFFFFFu, m_Qv->createDedicatedHotspare(0, 6, std::vector<int>(17, 0)));
    EXPECT_EQ(before, sent(0x04040000));
    // The firmware's refusal comes back as it is.
    SimCard::get().injectStatus(0, 0x04040000, 109, 1);
    EXPECT_EQ(109u, m_Qv->createDedicatedHotspare(0, 6, {0}));
}

TEST_F(FacadeCommands, ForeignConfigurationsAreScannedPreviewedImportedAndCleared) {
    ASSERT_EQ(0, SIM(DrovSimCmdSetForeignConfigs)(0, 3));
    _QV_FOREIGN_CFG_GUIDS guids;
    ASSERT_EQ(0u, m_Qv->scanForeignConfig(0, guids));
    EXPECT_EQ(3u, guids.count);

    _QV_CONFIG_DATA* preview = nullptr;
    ASSERT_EQ(0u, m_Qv->previewForeignConfig(0, 1, preview));
    ASSERT_NE(nullptr, preview);
    EXPECT_EQ(1, lastRequest(0x04060300).mbox[0]);
    EXPECT_GE(preview->size, sizeof(_QV_CONFIG_DATA));
    delete[] reinterpret_cast<uint8_t*>(preview);
    // An index the card does not have fails the first read: no buffer.
    preview = nullptr;
    EXPECT_EQ(3u, m_Qv->previewForeignConfig(0, 7, preview));
    EXPECT_EQ(nullptr, preview);

    ASSERT_EQ(0u, m_Qv->importForeignConfig(0, 0));
    EXPECT_EQ(2u, maintState().foreignConfigs);
    EXPECT_EQ(3u, m_Qv->importForeignConfig(0, 5));
    ASSERT_EQ(0u, m_Qv->clearForeignConfig(0, 255));
    EXPECT_EQ(255, lastRequest(0x04060500).mbox[0]);
    EXPECT_EQ(0u, maintState().foreignConfigs);
}

// The foreign-configuration commands name the statuses they know; 29 only the import names.
TEST_F(FacadeCommands, ForeignConfigurationFailuresAreTracedByStatus) {
    ASSERT_EQ(0, SIM(DrovSimCmdSetForeignConfigs)(0, 1));
    env::Trace::setLevel(env::TRACE_ERROR, env::DEVICE_ALL);
    struct Row {
        char const* name;
        uint32_t opcode;
        uint8_t status;
        bool import;
        char const* text;
    } const rows[] = {
        {"scan, incomplete", 0x04060100, 59, false, "scanForeignConfig:  Incomplete foreign configuration found"},
        {"scan, recognition", 0x04060100, 29, false, "scanForeignConfig:  ProcessLibCommandCall failed ; rval = 0x1D"},
        {"import, recognition", 0x04060400, 29, true, "importForeignConfig:  LD Recognition in Progress"},
        {"import, parameter", 0x04060400, 3, true, "importForeignConfig:  Invalid parameter"},
        {"import, other", 0x04060400, 12, true, "importForeignConfig:  ProcessLibCommandCall failed; rval = 0xC"},
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(row.name);
        envtest::removeLog();
        SimCard::get().injectStatus(0, row.opcode, row.status, 1);
        _QV_FOREIGN_CFG_GUIDS guids;
        uint32_t const status = row.import ? m_Qv->importForeignConfig(0, 0) : m_Qv->scanForeignConfig(0, guids);
        EXPECT_EQ(row.status, status);
        bool traced = false;
        for (std::string const& line : envtest::logLines()) traced = traced || line.find(row.text) != std::string::npos;
        EXPECT_TRUE(traced);
    }
    env::Trace::setLevel(env::TRACE_OFF, env::DEVICE_ALL);
}

TEST_F(FacadeCommands, EventCountOfAFailedReadIsZero) {
    uint32_t count = 77;
    _QV_EVT_LOG_INFO info;
    ASSERT_EQ(0u, m_Qv->getEventCount(0, count, info));
    EXPECT_EQ(info.newestSeqNum - info.oldestSeqNum + 1, count);
    SimCard::get().injectStatus(0, 0x01040100, 0x0C, 1);
    EXPECT_NE(0u, m_Qv->getEventCount(0, count, info));
    EXPECT_EQ(0u, count);
}

TEST_F(FacadeCommands, EventListsAndEnclosureStatusBuffers) {
    // The list's size follows the count the caller set: the head alone for 0.
    for (uint32_t wanted : {0u, 3u}) {
        SCOPED_TRACE(wanted);
        std::vector<uint8_t> buffer(8 + 256 * 4, 0);
        auto* list = reinterpret_cast<_QV_EVT_LIST*>(buffer.data());
        list->count = wanted;
        m_Qv->getEventDetails(0, 1, list);  // the log may hold no event: only the request counts
        EXPECT_EQ(8 + 256 * wanted, lastRequest(0x01040300).length);
    }
    // A failed status read still hands over the buffer, which the caller frees.
    SimCard::get().injectStatus(0, DROV_FRAME_KEY(4), 0x0C, -1);
    _VK_ENCL_STATUS_T* status = nullptr;
    EXPECT_NE(0u, m_Qv->getEnclosureStatus(0, 252, status));
    EXPECT_NE(nullptr, status);
    std::free(status);
}

// Every command of an operation fails in turn (the 1st, 2nd, ... firmware request): each run
// ends in success or in the injected status, leaks nothing, and the run that reaches no fault
// succeeds.
TEST_F(FacadeCommands, EachFailingCommandEndsTheOperationCleanly) {
    ASSERT_EQ(0, SIM(DrovSimCmdSetTtyLog)(0, reinterpret_cast<uint8_t const*>(std::string(40000, 'x').data()), 40000, 0));
    struct Row {
        char const* name;
        std::function<uint32_t(vxk::adap::VexKitFacadeQV&)> call;
    } const rows[] = {
        {"global hot spare", [](auto& f) { return f.createGlobalHotspare(0, 10); }},
        {"dedicated hot spare", [](auto& f) { return f.createDedicatedHotspare(0, 11, {0, 1}); }},
        {"mirror view",
         [](auto& f) {
             EXPECT_EQ(0, SIM(DrovSimCmdSetMirrorBroken)(0, 2, 1));
             _QV_CONFIG_DATA* view = nullptr;
             uint32_t const status = f.viewMirrorBreak(0, 2, view);
             std::free(view);
             return status;
         }},
        {"TTY log",
         [](auto& f) {
             std::string log;
             uint32_t const status = f.getTTYLog(0, log);
             EXPECT_TRUE(status != 0 || log.size() == 40000);
             return status;
         }},
        {"clear bad blocks", [](auto& f) { return f.clearBadBlocks(0, 0); }},
        {"protection information", [](auto& f) { return f.disableLdPIState(0, 0); }},
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(row.name);
        bool reachedNoFault = false;
        for (uint32_t n = 1; n < 20 && !reachedNoFault; ++n) {
            SCOPED_TRACE(n);
            SIM(DrovSimFailNthCommand)(n, 0x0C, 0);
            uint32_t const status = row.call(*m_Qv);
            bool const hit = SIM(DrovSimNthCommandFailed)() != 0;
            SIM(DrovSimFailNthCommand)(0, 0, 0);
            // A request of the event thread (the card library reading a new event) may take the
            // armed fault instead: a success ends the sweep either way.
            if (status != 0) {
                EXPECT_EQ(0x0Cu, status);
            }
            if (!hit) {
                EXPECT_EQ(0u, status);
            }
            reachedNoFault = status == 0;
        }
        EXPECT_TRUE(reachedNoFault);
    }
}

// ---- integrated-RAID and initiator-target facades ----

TEST_F(FacadeCommands, BatteryAndPatrolReadAreNotFoundOnIntegratedRaidFacades) {
    VexKitFacade* ir2 = vxk::adap::VexkitAdapter::getFacadeInstance(IR2);
    ASSERT_NE(nullptr, ir2);
    auto status = std::make_unique<_QV_BBU_STATUS>();
    _QV_BBU_PROPERTIES properties{};
    _QV_PR_PROPERTIES patrol{};
    std::string jobId;
    struct Row {
        char const* name;
        std::function<void()> call;
    } const rows[] = {
        {"getBBUStatus", [&] { ir2->getBBUStatus(IR2, *status); }},
        {"getBBUProperties", [&] { ir2->getBBUProperties(IR2, properties); }},
        {"startBBULearning", [&] { ir2->startBBULearning(IR2); }},
        {"getPatrolReadProperties", [&] { ir2->getPatrolReadProperties(IR2, patrol); }},
        {"performPatrolReadOperation", [&] { ir2->performPatrolReadOperation(IR2, 1, false, jobId); }},
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(row.name);
        int code = 0;
        try {
            row.call();
        } catch (env::QelaException& e) {
            code = e.getErrorCode();
            EXPECT_EQ("Object not found: ", e.getErrorString());
        }
        EXPECT_EQ(2, code);
    }
    for (uint8_t cmd = 0; cmd < 7; ++cmd) EXPECT_EQ(0u, tjPackets(5, cmd));
}

TEST_F(FacadeCommands, IntegratedRaidControllersGetSettingsInitiatorTargetOnesNone) {
    std::vector<std::string> ids;
    for (auto* settings : objectsOf<vxk::dtype::SelfCheckSettings>())
        ids.push_back(settings->getValueAttributeStr(vxk::dtype::SelfCheckSettings::KEY_INSTANCE_ID));
    EXPECT_EQ(1u, std::count(ids.begin(), ids.end(), "IntegratedRAID:SelfCheckTest33554432"));
    EXPECT_EQ(0u, std::count(ids.begin(), ids.end(), "IntegratedRAID:SelfCheckTest33554433"));
    for (auto* settings : objectsOf<vxk::dtype::SelfCheckSettings>()) {
        if (settings->getValueAttributeStr(vxk::dtype::SelfCheckSettings::KEY_INSTANCE_ID) !=
            "IntegratedRAID:SelfCheckTest33554432")
            continue;
        EXPECT_EQ("IntegratedRAID self-check diagnostic",
                  settings->getValueAttributeStr(vxk::dtype::SelfCheckSettings::KEY_ELEMENT_NAME));
        EXPECT_EQ("4", settings->getValueAttributeStr(vxk::dtype::SelfCheckSettings::KEY_LOOP_CONTROL));
        EXPECT_EQ("5", settings->getValueAttributeStr(vxk::dtype::SelfCheckSettings::KEY_LOOP_CONTROL_PARAMETER));
    }
}

TEST_F(FacadeCommands, IntegratedRaidConsistencyCheckStartsAJob) {
    VexKitFacade* ir2 = vxk::adap::VexkitAdapter::getFacadeInstance(IR2);
    VexKitFacade* it = vxk::adap::VexkitAdapter::getFacadeInstance(IT);
    ASSERT_NE(nullptr, ir2);
    ASSERT_NE(nullptr, it);
    size_t const jobs = objectsOf<vxk::dtype::CheckConsistencyJobComponent>().size();
    std::string jobId;
    ASSERT_EQ(0u, ir2->startCheckConsistency(IR2, 0, jobId, "pool"));
    EXPECT_FALSE(jobId.empty());
    _VK_LIB_CMD_PARAM_T last;
    ASSERT_GE(tjPackets(3, 6, &last), 1u);
    EXPECT_EQ(IR2, last.ctrlId);
    EXPECT_EQ(0, last.devRef.ld.ldTargetId);
    EXPECT_EQ(1, last.devRef.ld.ldSeqNum);
    EXPECT_EQ(jobs + 1, objectsOf<vxk::dtype::CheckConsistencyJobComponent>().size());

    // A logical drive that does not exist fails the sequence read: nothing sent, no job.
    uint32_t const starts = tjPackets(3, 6);
    std::string none = "unchanged";
    EXPECT_EQ(12u, ir2->startCheckConsistency(IR2, 5, none, "pool"));
    EXPECT_EQ("unchanged", none);
    EXPECT_EQ(starts, tjPackets(3, 6));
    EXPECT_EQ(jobs + 1, objectsOf<vxk::dtype::CheckConsistencyJobComponent>().size());

    // The initiator-target facade keeps the base form.
    int code = 0;
    try {
        it->startCheckConsistency(IT, 0, none, "pool");
    } catch (env::QelaException& e) {
        code = e.getErrorCode();
    }
    EXPECT_EQ(2, code);
    EXPECT_EQ(starts, tjPackets(3, 6));
}

// The integrated-RAID library's progress record (3/8) of a logical drive: all zeros while nothing
// runs that it shows, a check's active bit with its progress and elapsed seconds on the library's
// clock (held here) while one runs, zeros again once it ended or was stopped (3/7, which the library
// refuses while none runs); a logical drive the controller lacks is not found.
TEST_F(FacadeCommands, IntegratedRaidProgressRecordShowsARunningCheck) {
    VexKitFacade* ir2 = vxk::adap::VexkitAdapter::getFacadeInstance(IR2);
    ASSERT_NE(nullptr, ir2);
    auto const holdClock = symbol<void (*)(uint32_t)>(QVK_VELTOLIBTJ_PATH, "VeltolibTjHoldClock");
    struct Reset {
        ~Reset() { symbol<void (*)()>(QVK_VELTOLIBTJ_PATH, "VeltolibTjReset")(); }  // the clock runs again
    } const reset;
    uint32_t const start = symbol<uint32_t (*)()>(QVK_VELTOLIBTJ_PATH, "VeltolibTjClock")() + 60;
    holdClock(start);
    struct Record {
        uint32_t status;
        uint8_t active;
        uint16_t progress, elapsed;
        bool restZero;  // every other byte
    };
    auto const read = [&](uint32_t ctrlId, uint32_t target) {
        _QV_LD_PROGRESS p;
        std::memset(&p, 0xA5, sizeof p);
        uint32_t const status = ir2->getLDJobStatus(ctrlId, target, p);
        Record r{status, p.data[0], qvLe16(p.data, qvprogress::LD_CONSISTENCY_CHECK_PAIR),
                 qvLe16(p.data, qvprogress::LD_CONSISTENCY_CHECK_PAIR + 2), true};
        for (size_t i = 1; i < sizeof p.data; ++i)
            if (i < qvprogress::LD_CONSISTENCY_CHECK_PAIR || i >= qvprogress::LD_CONSISTENCY_CHECK_PAIR + 4u)
                r.restZero = r.restZero && p.data[i] == 0;
        return r;
    };
    auto const expect = [](Record const& r, uint32_t status, uint8_t active, uint16_t progress, uint16_t elapsed) {
        EXPECT_EQ(status, r.status);
        EXPECT_EQ(active, r.active);
        EXPECT_EQ(progress, r.progress);
        EXPECT_EQ(elapsed, r.elapsed);
        EXPECT_TRUE(r.restZero);
    };
    {
        SCOPED_TRACE("nothing runs");
        expect(read(IR2, 0), 0, 0, 0, 0);
    }
    std::string jobId;
    ASSERT_EQ(0u, ir2->startCheckConsistency(IR2, 0, jobId, "pool"));
    EXPECT_EQ(3u, ir2->startCheckConsistency(IR2, 0, jobId, "pool")) << "one check at a time";
    struct Row {
        uint32_t seconds;  // of the check's 8
        uint8_t active;
        uint16_t progress;
    } const rows[] = {{0, 0x01, 0}, {2, 0x01, 0x4000}, {6, 0x01, 0xC000}, {8, 0, 0}};
    for (Row const& row : rows) {
        SCOPED_TRACE(row.seconds);
        holdClock(start + row.seconds);
        expect(read(IR2, 0), 0, row.active, row.progress, static_cast<uint16_t>(row.active != 0 ? row.seconds : 0));
    }
    EXPECT_EQ(3u, ir2->abortCheckConsistency(IR2, 0)) << "no check runs";
    ASSERT_EQ(0u, ir2->startCheckConsistency(IR2, 0, jobId, "pool"));
    holdClock(start + 9);
    expect(read(IR2, 0), 0, 0x01, 0x2000, 1);
    EXPECT_EQ(0u, ir2->abortCheckConsistency(IR2, 0));
    {
        SCOPED_TRACE("stopped");
        expect(read(IR2, 0), 0, 0, 0, 0);
    }
    for (uint32_t ctrlId : {IR2, IT}) {
        SCOPED_TRACE(ctrlId);
        EXPECT_EQ(12u, read(ctrlId, ctrlId == IR2 ? 5 : 0).status);
    }
}

TEST_F(FacadeCommands, IntegratedRaidFamiliesReadTheManufacturingDefaultsDirectly) {
    for (uint32_t ctrlId : {IR2, IT}) {
        SCOPED_TRACE(ctrlId);
        VexKitFacade* facade = vxk::adap::VexkitAdapter::getFacadeInstance(ctrlId);
        ASSERT_NE(nullptr, facade);
        _QV_MFC_DEFAULTS defaults;
        ASSERT_EQ(0u, facade->getMFCDefaultsFunc(ctrlId, defaults));
        EXPECT_EQ(ctrlId == IR2 ? 0x500605B0000A0000ull : 0x500605B0000B0000ull, defaults.sasAddress);
        _VK_LIB_CMD_PARAM_T last;
        ASSERT_GE(tjPackets(6, 3, &last), 1u);
        EXPECT_EQ(ctrlId, last.ctrlId);
        EXPECT_EQ(36u, last.dataSize);
    }
}

// The integrated-RAID library serves both facades of its pair, each with its own event
// registration: the adapter's shutdown cancels both registrations and then ends the library once,
// whichever way the process goes on. Ended by the first facade, the library refused the second
// one's cancellation and end (0x801A, not initialised).
TEST_F(FacadeCommands, TheShutdownEndsALibraryThatTwoFacadesShareOnce) {
    using Ending = fwk::dvapi::DeviceAdapterIntf::Ending;
    for (Ending ending : {Ending::PROCESS_CONTINUES, Ending::PROCESS_ENDS}) {
        SCOPED_TRACE(ending == Ending::PROCESS_ENDS ? "the process ends" : "the process goes on");
        ASSERT_NE(nullptr, vxk::adap::VexkitAdapter::getFacadeInstance(IR2));
        ASSERT_NE(nullptr, vxk::adap::VexkitAdapter::getFacadeInstance(IT));
        uint32_t const ends = tjPackets(0, 9);
        uint32_t const cancellations = tjPackets(0, 2);
        std::vector<std::string> errors;
        {
            env::Trace::ErrorRecording const recording(errors);
            vxk::adap::VexkitAdapter adapter;
            static_cast<fwk::dvapi::DeviceAdapterIntf&>(adapter).shutdown(ending);
        }
        EXPECT_EQ(1u, tjPackets(0, 9) - ends);
        EXPECT_EQ(2u, tjPackets(0, 2) - cancellations);
        for (std::string const& error : errors)
            EXPECT_EQ(std::string::npos, error.find("returnValue")) << error;
        m_Sandbox.dropRepository();
        m_Sandbox.createRepository();
        m_Sandbox.startup();
    }
}

}  // namespace
