// Support for the command-family tests: packets that address drives, logical drives, arrays and
// enclosures, little-endian readers, and the simulated firmware's command-family controls.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "cardlib/core/ProcessLibCommand.h"
#include "cardlib/records/AenRecords.h"
#include "cardlib/records/CmdRecords.h"
#include "cardlib/records/DriveRecords.h"
#include "cardlib/records/Endian.h"
#include "cardlib/records/VkPacket.h"
#include "standins/drovlib/DrovLib.h"
#include "tests/cardlib/CardlibFixture.h"

namespace cardlibtest {

// A pinned record copied out of / into a byte buffer at `off`; the caller keeps it inside.
template <class Rec>
Rec recordAt(const std::vector<uint8_t>& bytes, size_t off) {
    Rec r;
    if (off + sizeof r > bytes.size()) throw std::out_of_range("record outside the buffer");
    std::memcpy(&r, bytes.data() + off, sizeof r);
    return r;
}
template <class Rec>
void putRecord(std::vector<uint8_t>& bytes, size_t off, const Rec& r) {
    if (off + sizeof r > bytes.size()) throw std::out_of_range("record outside the buffer");
    std::memcpy(bytes.data() + off, &r, sizeof r);
}

// Offsets of the configuration's records (_QV_CONFIG_DATA, then arrays, logical drives, spares).
constexpr size_t cfgArrayOff(size_t i) { return QV_CONFIG_HEADER_SIZE + QV_CONFIG_ARRAY_STRIDE * i; }
constexpr size_t cfgLdOff(size_t arrays, size_t i) { return cfgArrayOff(arrays) + QV_CONFIG_LD_STRIDE * i; }
inline _QV_CONFIG_DATA cfgHeader(const std::vector<uint8_t>& c) { return recordAt<_QV_CONFIG_DATA>(c, 0); }
inline _QV_ARRAY cfgArray(const std::vector<uint8_t>& c, size_t i) { return recordAt<_QV_ARRAY>(c, cfgArrayOff(i)); }
inline _QV_LD_CONFIG cfgLd(const std::vector<uint8_t>& c, size_t i) {
    return recordAt<_QV_LD_CONFIG>(c, cfgLdOff(cfgHeader(c).arrayCount, i));
}
// A configuration of `bytes` bytes whose header announces the given record counts.
inline std::vector<uint8_t> configWith(size_t bytes, uint16_t arrays, uint16_t lds, uint16_t spares = 0) {
    std::vector<uint8_t> c(bytes < QV_CONFIG_HEADER_SIZE ? QV_CONFIG_HEADER_SIZE : bytes, 0);
    _QV_CONFIG_DATA h{};
    h.size = static_cast<uint32_t>(bytes);
    h.arrayCount = arrays;
    h.arraySize = QV_CONFIG_ARRAY_STRIDE;
    h.ldCount = lds;
    h.ldSize = QV_CONFIG_LD_STRIDE;
    h.spareCount = spares;
    h.spareSize = QV_CONFIG_SPARE_STRIDE;
    putRecord(c, 0, h);
    return c;
}

// The command families' controls of libdrovlib.so (SimCmdControl.h).
struct SimCmdApi {
    int (*setFwAllowedOps)(uint32_t, int);
    int (*setLdAllowedOpsRefused)(uint32_t, int);
    int (*lastFlash)(uint32_t, uint32_t*, uint32_t*, uint32_t*);
    int (*getThresholds)(uint32_t, uint16_t, uint32_t, uint8_t*);
    int (*powerSupplyOff)(uint32_t, uint16_t, uint32_t);
    int (*setFirmwareTime)(uint32_t, uint32_t);
    static SimCmdApi& get() {
        static SimCmdApi api = [] {
            auto sym = simSymbol;
            SimCmdApi a;
            a.setFwAllowedOps = reinterpret_cast<decltype(a.setFwAllowedOps)>(sym("DrovSimCmdSetFwAllowedOps"));
            a.setLdAllowedOpsRefused =
                reinterpret_cast<decltype(a.setLdAllowedOpsRefused)>(sym("DrovSimCmdSetLdAllowedOpsRefused"));
            a.lastFlash = reinterpret_cast<decltype(a.lastFlash)>(sym("DrovSimCmdLastFlash"));
            a.getThresholds = reinterpret_cast<decltype(a.getThresholds)>(sym("DrovSimCmdGetThresholds"));
            a.powerSupplyOff = reinterpret_cast<decltype(a.powerSupplyOff)>(sym("DrovSimCmdPowerSupplyOff"));
            a.setFirmwareTime = reinterpret_cast<decltype(a.setFirmwareTime)>(sym("DrovSimCmdSetFirmwareTime"));
            return a;
        }();
        return api;
    }
};

// The library in simulation mode (default topology) with helpers per command family.
class CmdTest : public SimCardTest {
protected:
    SimCmdApi& simCmd() { return SimCmdApi::get(); }

    uint32_t run(_VK_LIB_CMD_PARAM_T& p) { return ProcessLibCommand(&p); }

    // A drive command (class 2).
    uint32_t pdCmd(uint8_t cmd, uint16_t deviceId, uint16_t seq, void* data = nullptr, uint32_t size = 0,
                   uint64_t param = 0, uint32_t ctrlId = 0) {
        _VK_LIB_CMD_PARAM_T p = packet(2, cmd, ctrlId, data, size);
        p.devRef.pd.pdDeviceId = deviceId;
        p.devRef.pd.pdSeqNum = seq;
        p.cmdParam = param;
        return run(p);
    }
    // A logical-drive command (class 3).
    uint32_t ldCmd(uint8_t cmd, uint8_t targetId, uint16_t seq, void* data = nullptr, uint32_t size = 0,
                   uint64_t param = 0, uint32_t ctrlId = 0) {
        _VK_LIB_CMD_PARAM_T p = packet(3, cmd, ctrlId, data, size);
        p.devRef.ld.ldTargetId = targetId;
        p.devRef.ld.ldSeqNum = seq;
        p.cmdParam = param;
        return run(p);
    }
    // An enclosure command (class 8); dataSize after the call in *sizeOut.
    uint32_t enclCmd(uint8_t cmd, uint16_t deviceId, void* data, uint32_t size, uint64_t param = 0,
                     uint32_t* sizeOut = nullptr, uint32_t ctrlId = 0) {
        _VK_LIB_CMD_PARAM_T p = packet(8, cmd, ctrlId, data, size);
        p.devRef.encl.enclDeviceId = deviceId;
        p.cmdParam = param;
        const uint32_t status = run(p);
        if (sizeOut != nullptr) *sizeOut = p.dataSize;
        return status;
    }

    _QV_PD_INFO pdInfo(uint16_t deviceId, uint32_t ctrlId = 0) {
        _QV_PD_INFO info;
        EXPECT_EQ(0u, pdCmd(0, deviceId, 0, &info, sizeof info, 0, ctrlId));
        return info;
    }
    _QV_LD_INFO ldInfo(uint8_t targetId, uint32_t ctrlId = 0) {
        _QV_LD_INFO info;
        EXPECT_EQ(0u, ldCmd(0, targetId, 0, &info, sizeof info, 0, ctrlId));
        return info;
    }
    uint16_t pdState(uint16_t deviceId, uint32_t ctrlId = 0) { return pdInfo(deviceId, ctrlId).fwState; }

    // The whole configuration through 4/0 (size first).
    std::vector<uint8_t> readConfig(uint32_t ctrlId = 0) {
        std::vector<uint8_t> probe(QV_CONFIG_PROBE_SIZE, 0);
        EXPECT_EQ(0u, send(4, 0, ctrlId, probe.data(), QV_CONFIG_PROBE_SIZE));
        std::vector<uint8_t> cfg(cfgHeader(probe).size, 0);
        EXPECT_EQ(0u, send(4, 0, ctrlId, cfg.data(), static_cast<uint32_t>(cfg.size())));
        return cfg;
    }

    std::vector<uint8_t> ldList(uint32_t ctrlId = 0) {
        std::vector<uint8_t> list(sizeof(_QV_LD_LIST), 0);
        EXPECT_EQ(0u, send(1, 13, ctrlId, list.data(), sizeof(_QV_LD_LIST)));
        return list;
    }

    // The newest event sequence number through 7/0.
    uint32_t newestEvent(uint32_t ctrlId = 0) {
        _QV_EVT_LOG_INFO info{};
        EXPECT_EQ(0u, send(7, 0, ctrlId, &info, sizeof info));
        return info.newestSeqNum;
    }
    // The events from `first` on (at most 64), through 7/1, with the class/locale filter.
    std::vector<_QV_EVT_DETAIL> events(uint32_t first, uint32_t filter = 0xFE00FFFFu, uint32_t ctrlId = 0) {
        std::vector<uint8_t> list(QV_EVT_LIST_HEADER_SIZE + sizeof(_QV_EVT_DETAIL) * 64, 0);
        qvSetLe32(list.data(), 0, 64);
        _VK_LIB_CMD_PARAM_T p = packet(7, 1, ctrlId, list.data(), static_cast<uint32_t>(list.size()));
        p.devRef.event.eventSeqNum = first;
        p.cmdParam = filter;
        const uint32_t status = run(p);
        std::vector<_QV_EVT_DETAIL> found;
        if (status == 0x23) return found;  // nothing logged from `first` on
        EXPECT_EQ(0u, status);
        for (uint32_t i = 0; i < qvLe32(list.data(), 0) && i < 64; ++i)
            found.push_back(recordAt<_QV_EVT_DETAIL>(list, QV_EVT_LIST_HEADER_SIZE + sizeof(_QV_EVT_DETAIL) * i));
        return found;
    }
    // Their codes.
    std::vector<uint32_t> eventCodes(uint32_t first, uint32_t filter = 0xFE00FFFFu, uint32_t ctrlId = 0) {
        std::vector<uint32_t> codes;
        for (const _QV_EVT_DETAIL& e : events(first, filter, ctrlId)) codes.push_back(e.code);
        return codes;
    }

    // Polls 2/7 until the drive has no running operation (at most `limit` reads); the reads made.
    int runPdToEnd(uint16_t deviceId, int limit = 10) {
        for (int i = 1; i <= limit; ++i) {
            uint8_t progress[32] = {};
            EXPECT_EQ(0u, pdCmd(7, deviceId, 0, progress, sizeof progress));
            if (progress[0] == 0) return i;
        }
        return -1;
    }
    int runLdToEnd(uint8_t targetId, int limit = 10) {
        for (int i = 1; i <= limit; ++i) {
            uint8_t progress[36] = {};
            EXPECT_EQ(0u, ldCmd(8, targetId, 0, progress, sizeof progress));
            if (progress[0] == 0) return i;
        }
        return -1;
    }
};

inline bool contains(const std::vector<uint32_t>& v, uint32_t x) {
    for (uint32_t e : v)
        if (e == x) return true;
    return false;
}

}  // namespace cardlibtest
