// The facade base against a recording library entry: the packets its wrappers send, the common
// send routine, event registration and cancelling, the SCSI pass-through packet, and the
// configuration read's size checks.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "env/QelaException.h"
#include "vxk/adap/VexKitFacade.h"
#include "vxk/dtype/InternalControllerConfigView.h"

namespace {

using vxk::adap::VexKitFacade;

// What the recording entry answers and what it saw. One test at a time uses it.
struct Library {
    std::vector<_VK_LIB_CMD_PARAM_T> packets;
    std::function<uint32_t(_VK_LIB_CMD_PARAM_T&)> answer;
};
Library* g_Library = nullptr;

uint32_t recordingEntry(_VK_LIB_CMD_PARAM_T* p) {
    g_Library->packets.push_back(*p);
    return g_Library->answer ? g_Library->answer(*p) : 0;
}

// A facade bound to the recording entry (no library handle: its destructor sends nothing).
class RecordingFacade : public VexKitFacade {
public:
    RecordingFacade() { m_commandEntry = &recordingEntry; }
    std::map<uint32_t, uint32_t> const& registrations() const { return m_aenRegistrations; }
};

class FacadePacket : public ::testing::Test {
protected:
    void SetUp() override { g_Library = &m_Library; }
    void TearDown() override { g_Library = nullptr; }
    _VK_LIB_CMD_PARAM_T const& last() { return m_Library.packets.back(); }
    Library m_Library;
    RecordingFacade m_Facade;
};

TEST_F(FacadePacket, QueriesSendTheirCommandAndReturnTheStatusUnchanged) {
    struct Row {
        char const* name;
        std::function<uint32_t(VexKitFacade&)> call;
        uint8_t type, cmd;
        uint32_t size;
        uint16_t deviceParam;  // u16 at packet byte 8
        uint8_t targetParam;   // u8 at packet byte 10
    };
    auto ctrl = std::make_shared<_QV_CTRL_INFO>();
    auto pd = std::make_shared<_QV_PD_INFO>();
    auto ld = std::make_shared<_QV_LD_INFO>();
    auto array = std::make_shared<_VK_ARRAY_INFO_T>();
    auto version = std::make_shared<_VK_LIB_VER_T>();
    auto encl = std::make_shared<_QV_ENCL_LIST>();
    uint32_t ops = 0;
    Row const rows[] = {
        {"getControllerInfo", [&](VexKitFacade& f) { return f.getControllerInfo(7, *ctrl); }, 1, 0, 2048, 0, 0},
        {"getEnclosureList", [&](VexKitFacade& f) { return f.getEnclosureList(7, *encl); }, 1, 5, 4616, 0, 0},
        {"getPhysicalDeviceInfo", [&](VexKitFacade& f) { return f.getPhysicalDeviceInfo(7, 0x0105, *pd); }, 2, 0, 512,
         0x0105, 0},
        {"getPDAllowedOperations", [&](VexKitFacade& f) { return f.getPDAllowedOperations(7, 9, ops); }, 2, 20, 4, 9, 0},
        {"getVirtualDiskInfo", [&](VexKitFacade& f) { return f.getVirtualDiskInfo(7, 3, *ld); }, 3, 0, 384, 0, 3},
        {"getLDAllowedOperations", [&](VexKitFacade& f) { return f.getLDAllowedOperations(7, 4, ops); }, 3, 14, 4, 0, 4},
        {"getArrayInformation", [&](VexKitFacade& f) { return f.getArrayInformation(7, 2, *array); }, 4, 8, 6976, 0, 2},
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(row.name);
        m_Library.answer = [](_VK_LIB_CMD_PARAM_T&) { return 0x8019u; };
        EXPECT_EQ(0x8019u, row.call(m_Facade));
        _VK_LIB_CMD_PARAM_T const& p = last();
        EXPECT_EQ(row.type, p.cmdType);
        EXPECT_EQ(row.cmd, p.cmd);
        EXPECT_EQ(7u, p.ctrlId);
        EXPECT_EQ(row.size, p.dataSize);
        uint8_t bytes[40];
        std::memcpy(bytes, &p, sizeof bytes);
        EXPECT_EQ(row.deviceParam, bytes[8] | (bytes[9] << 8));
        EXPECT_EQ(row.targetParam, bytes[10]);
    }
    // The library version goes to controller 0 whatever family code it is given.
    m_Library.answer = nullptr;
    EXPECT_EQ(0u, m_Facade.getLibraryVersion(2, *version));
    EXPECT_EQ(0u, last().ctrlId);
    EXPECT_EQ(4u, last().cmd);
}

TEST_F(FacadePacket, SequenceNumbersAreWrittenOnlyOnSuccess) {
    m_Library.answer = [](_VK_LIB_CMD_PARAM_T& p) {
        if (p.devRef.pd.pdDeviceId == 5)
            return 12u;
        static_cast<_QV_PD_INFO*>(p.pData)->seqNum = 0x1234;
        return 0u;
    };
    uint16_t sequence = 77;
    EXPECT_EQ(12u, m_Facade.getPDSequenceNumber(0, 5, sequence));
    EXPECT_EQ(77, sequence);
    EXPECT_EQ(0u, m_Facade.getPDSequenceNumber(0, 6, sequence));
    EXPECT_EQ(0x1234, sequence);
}

TEST_F(FacadePacket, InitLibAsksForTheExtendedLogicalDriveForm) {
    _VK_CTRL_LIST_T list;
    m_Library.answer = [](_VK_LIB_CMD_PARAM_T& p) {
        if (p.cmd == 0)
            static_cast<_VK_CTRL_LIST_T*>(p.pData)->count = 3;
        return 0u;
    };
    EXPECT_EQ(0u, m_Facade.initLib(list));
    EXPECT_EQ(1, last().flags);
    EXPECT_EQ(sizeof(_VK_CTRL_LIST_T), last().dataSize);
    EXPECT_EQ(3, list.count);
    EXPECT_EQ(0u, m_Facade.exitLib());
    EXPECT_EQ(9, last().cmd);
}

TEST_F(FacadePacket, RegistrationsAreRecordedAndCancelledInControllerOrder) {
    uint32_t nextId = 40;
    m_Library.answer = [&](_VK_LIB_CMD_PARAM_T& p) -> uint32_t {
        if (p.cmd != 1)
            return 0;
        auto* input = reinterpret_cast<_VK_REG_AEN_INPUT_T*>(static_cast<uintptr_t>(p.cmdParam));
        if (input->regAenInfo[0].ctrlId == 3)
            return 0x8005;
        auto* output = static_cast<_VK_REG_AEN_OUTPUT_T*>(p.pData);
        output->count = 1;
        output->ctrlIds[0] = input->regAenInfo[0].ctrlId;
        output->regId = ++nextId;
        return 0;
    };
    for (uint32_t ctrlId : {2u, 0u, 3u}) {
        _VK_REG_AEN_INFO_T info{};
        info.ctrlId = ctrlId;
        m_Facade.registerAEN(info, nullptr);
    }
    EXPECT_EQ((std::map<uint32_t, uint32_t>{{0, 42}, {2, 41}}), m_Facade.registrations());
    m_Library.packets.clear();
    m_Facade.unregisterAEN();
    ASSERT_EQ(2u, m_Library.packets.size());
    EXPECT_EQ(0u, m_Library.packets[0].ctrlId);
    EXPECT_EQ(42u, static_cast<uint32_t>(m_Library.packets[0].cmdParam));
    EXPECT_EQ(2u, m_Library.packets[1].ctrlId);
    EXPECT_TRUE(m_Facade.registrations().empty());
}

// A library refuses to cancel a registration while its delivery thread hands an event over
// (0x8005): the cancellation is asked again for a moment, and the answer says whether every
// registration went.
TEST_F(FacadePacket, ACancellationRefusedWhileAnEventIsDeliveredIsAskedAgain) {
    struct Row {
        char const* name;
        int refusals;  // answers 0x8005 before the cancellation goes through (-1: never)
        bool cancelled;
    } const rows[] = {{"goes through at once", 0, true},
                      {"refused twice", 2, true},
                      {"refused for good", -1, false}};
    for (Row const& row : rows) {
        SCOPED_TRACE(row.name);
        m_Library.answer = [](_VK_LIB_CMD_PARAM_T& p) -> uint32_t {
            if (p.cmd != 1)
                return 0;
            auto* output = static_cast<_VK_REG_AEN_OUTPUT_T*>(p.pData);
            output->count = 1;
            output->regId = 7;
            return 0;
        };
        _VK_REG_AEN_INFO_T info{};
        m_Facade.registerAEN(info, nullptr);
        int refused = 0;
        m_Library.answer = [&](_VK_LIB_CMD_PARAM_T&) -> uint32_t {
            return row.refusals < 0 || refused < row.refusals ? (++refused, 0x8005u) : 0u;
        };
        m_Library.packets.clear();
        EXPECT_EQ(row.cancelled, m_Facade.unregisterAEN());
        std::size_t const asked = m_Library.packets.size();
        if (row.refusals >= 0)
            EXPECT_EQ(static_cast<std::size_t>(row.refusals + 1), asked);
        else
            EXPECT_EQ(static_cast<std::size_t>(VexKitFacade::UNREGISTER_BUSY_MS + 1), asked);
        EXPECT_TRUE(m_Facade.registrations().empty());
    }
}

TEST_F(FacadePacket, ScsiPassThroughNamesItsTarget) {
    std::vector<uint8_t> record(64 + 512, 0);
    auto* request = reinterpret_cast<_VK_SCSI_PASSTHRU_T*>(record.data());
    request->target = 0x0105;
    request->targetType = 1;
    request->dataSize = 512;
    m_Facade.fireSCSIPassthru(4, request, 0);
    uint8_t bytes[40];
    std::memcpy(bytes, &last(), sizeof bytes);
    EXPECT_EQ(6, last().cmdType);
    EXPECT_EQ(0, last().cmd);
    EXPECT_EQ(576u, last().dataSize);
    EXPECT_EQ(0x05, bytes[8]);
    EXPECT_EQ(0x01, bytes[9]);
    request->targetType = 0;
    m_Facade.fireSCSIPassthru(4, request, 0);
    std::memcpy(bytes, &last(), sizeof bytes);
    EXPECT_EQ(0, bytes[8]);
    EXPECT_EQ(0x05, bytes[10]);
}

TEST_F(FacadePacket, ConfigurationReadChecksTheSizeItIsTold) {
    struct Row {
        char const* name;
        uint32_t headerStatus;
        uint32_t reportedSize;
        uint32_t expected;
        bool allocated;
    } const rows[] = {
        {"header read fails", 0x800A, 0, 0x800A, false},
        {"size below the header", 0, 8, 0x8019, false},
        {"size beyond any configuration", 0, 0x7FFFFFFF, 0x8019, false},
        {"one array", 0, 616 + 288, 0, true},
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(row.name);
        m_Library.answer = [&](_VK_LIB_CMD_PARAM_T& p) -> uint32_t {
            if (p.dataSize == 616) {
                if (row.headerStatus != 0)
                    return row.headerStatus;
                std::memcpy(p.pData, &row.reportedSize, 4);
                return 0;
            }
            EXPECT_EQ(row.reportedSize, p.dataSize);
            std::memcpy(p.pData, &row.reportedSize, 4);
            return 0;
        };
        _QV_CONFIG_DATA* config = nullptr;
        EXPECT_EQ(row.expected, m_Facade.getConfigurationData(0, config, true, 0));
        EXPECT_EQ(row.allocated, config != nullptr);
        delete[] reinterpret_cast<uint8_t*>(config);
    }
}

TEST_F(FacadePacket, AConfigurationGrownBetweenItsReadsClaimsNoMoreThanItsBuffer) {
    // The size read finds one array; by the whole read the card holds four, and the header says so.
    uint32_t const sizeRead = 616 + 288;
    m_Library.answer = [&](_VK_LIB_CMD_PARAM_T& p) -> uint32_t {
        bool const probe = p.dataSize == 616;
        _QV_CONFIG_DATA head{};
        head.size = probe ? sizeRead : QV_CONFIG_HEADER_SIZE + 4 * QV_CONFIG_ARRAY_STRIDE;
        head.arrayCount = probe ? 1 : 4;
        head.arraySize = QV_CONFIG_ARRAY_STRIDE;
        std::memcpy(p.pData, &head, sizeof head);
        return 0;
    };
    _QV_CONFIG_DATA* config = nullptr;
    ASSERT_EQ(0u, m_Facade.getConfigurationData(0, config, true, 0));
    std::unique_ptr<uint8_t[]> owner(reinterpret_cast<uint8_t*>(config));
    EXPECT_EQ(sizeRead, config->size);
    ASSERT_EQ(sizeRead, vxk::adap::configurationBytes(*config));
    // The readers' view ends with the buffer: three arrays (32 + 3 x 288 bytes) lie inside it.
    vxk::dtype::ctrl::ConfigView const view(config, vxk::adap::configurationBytes(*config));
    EXPECT_EQ(4u, view.arrayCount());
    EXPECT_NE(nullptr, view.array(2));
    EXPECT_EQ(nullptr, view.array(3));
}

TEST_F(FacadePacket, BaseFormsAnswerWithoutSending) {
    int code = 0;
    try {
        m_Facade.getControllerSasAddress(0);
    } catch (env::QelaException& e) {
        code = e.getErrorCode();
        EXPECT_EQ("Object not found: ", e.getErrorString());
        EXPECT_EQ("VexKitFacade", e.getExtra());
    }
    EXPECT_EQ(2, code);
    std::string log;
    EXPECT_EQ(4106u, m_Facade.getTTYLog(0, log));
    EXPECT_EQ(0x100Au, m_Facade.clearPinnedCache(0, 0, 0));
    EXPECT_EQ(0x800Eu, m_Facade.getSASPHYConnections(0, *std::make_unique<_QV_SAS_PHY_CONNECTIONS>()));
    _QV_MFC_DEFAULTS defaults{};
    EXPECT_EQ(VexKitFacade::NOT_SUPPORTED, m_Facade.getMFCDefaultsFunc(0, defaults));
    uint8_t* none = nullptr;
    code = 0;
    try {
        m_Facade.getPartitionInfo(0, 0, 0, none);
    } catch (env::QelaException& e) {
        code = e.getErrorCode();
    }
    EXPECT_EQ(1, code);
    EXPECT_TRUE(m_Library.packets.empty());
}

}  // namespace
