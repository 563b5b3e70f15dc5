// The raw command services through the CIM host over the simulated card and the integrated-RAID
// stand-in: stored command requests, the raw command service behind its DIRECTCMD switch (what
// the card received for each accepted or refused buffer), the pinned cache service, the support
// service and its capabilities.

#include "cardlib/records/CtrlRecords.h"
#include "env/b64.h"
#include "tests/cim/SimCardHostTest.h"
#include "tests/cim/smi13/LogTestSupport.h"
#include "tests/env/EnvSandbox.h"
#include "vxk/dtype/InternalController.h"
#include "vxk/dtype/RawCommandBuffer.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace {

using cimtest::contains;
using cimtest::itemWith;
using cimtest::pathOf;
using cimtest::property;
using logtest::outputs;
using logtest::returned;

constexpr char SAS0[] = "500605B000000000";
constexpr uint32_t IR_ID = 0x02000000;
constexpr uint32_t IT_ID = 0x02000001;
constexpr uint32_t OP_TTY_READ = 0x01090200;
constexpr uint32_t OP_TTY_CLEAR = 0x01090100;
constexpr uint32_t OP_PINNED_CLEAR = 0x030D0100;
constexpr uint32_t OP_CTRL_INFO = 0x01010000;
constexpr char SERVICE_PATH[] =
    "root/qvk:QVK_VexKitCommandService.CreationClassName=\"QVK_VexKitCommandService\","
    "SystemCreationClassName=\"QVK_QuorvanHBA\",SystemName=\"500605B000000000\",Name=\"vexkit\"";

using Bytes = std::vector<uint8_t>;

void putLe32(Bytes& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}
uint32_t le32(const Bytes& b, size_t at) {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i)
        v |= static_cast<uint32_t>(b[at + i]) << (8 * i);
    return v;
}

// A raw command buffer of `length` bytes: the packet head, the rest zero.
Bytes packet(uint8_t type, uint8_t cmd, uint32_t dataSize, size_t length, uint32_t ctrlId = 0) {
    Bytes b(length, 0);
    if (length >= 32) {
        b[0] = type;
        b[1] = cmd;
        putLe32(b, 4, ctrlId);
        putLe32(b, 28, dataSize);
    } else {
        for (size_t i = 0; i < length; ++i)
            b[i] = i == 0 ? type : 0;
    }
    return b;
}
// A direct firmware command buffer: the packet head (6/3), the firmware record, then data.
Bytes dcmd(uint32_t opcode, uint8_t direction, uint32_t transferLength, size_t length) {
    Bytes b = packet(6, 3, 36, length);
    if (length >= 60) {
        putLe32(b, 32, transferLength);
        putLe32(b, 36, opcode);
        b[44] = direction;
    }
    return b;
}

std::string base64(const Bytes& b) {
    size_t const n = b64_encode(b.data(), b.size(), nullptr, 0);
    std::string text(n, '\0');
    b64_encode(b.data(), b.size(), &text[0], n);
    return text;
}
Bytes unbase64(const std::string& text) {
    Bytes b(b64_decode(text.data(), text.size(), nullptr, 0));
    b.resize(b64_decode(text.data(), text.size(), b.data(), b.size()));
    return b;
}

template <typename F>
F simControl(const char* name) {
    auto f = reinterpret_cast<F>(dlsym(RTLD_DEFAULT, name));
    EXPECT_NE(nullptr, f) << name;
    return f;
}

// The TTY log of controller 0 becomes `log`.
void setTtyLog(const Bytes& log) {
    auto set = simControl<int (*)(uint32_t, const uint8_t*, uint32_t, uint32_t)>("DrovSimCmdSetTtyLog");
    ASSERT_EQ(0, set(0, log.data(), static_cast<uint32_t>(log.size()), 0));
}

uint32_t sent(uint32_t opcode, uint32_t ctrlId = 0) { return adaptertest::SimCard::get().commandCount(ctrlId, opcode); }

class RawCommandProvidersTest : public cimtest::SimCardHostTest {
protected:
    // The trace properties file holds `line` alone (none when empty); read on every call.
    void properties(const std::string& line) {
        std::string const file = m_Sandbox->dataDir() + "/providerTraceLog.properties";
        std::filesystem::remove(file);
        if (!line.empty())
            envtest::writeFile(file, line + "\n");
    }
    cimhost::Answer ex(const std::string& cmd, const std::string& method = "invokecommandex") {
        return m_Host->invokeMethod(SERVICE_PATH, method, {"cmd=" + cmd});
    }
    cimhost::Answer ex(const Bytes& buffer) { return ex(base64(buffer)); }
    std::string requestPath(const std::string& id) { return "root/qvk:QVK_VexKitCmd.InstanceID=\"" + id + "\""; }
    cimhost::Answer create(const std::string& id, std::vector<std::string> properties) {
        properties.insert(properties.begin(), "InstanceID=" + id);
        return m_Host->createInstance("root/qvk:QVK_VexKitCmd", properties);
    }
    std::string request(const std::string& id) {
        cimhost::Answer const a = m_Host->getInstance(requestPath(id));
        EXPECT_EQ(0, a.rc) << a.message;
        return a.items.empty() ? std::string() : a.items.front();
    }
};

// ---- raw command service ----

TEST_F(RawCommandProvidersTest, OneServicePerControllerShowsItsLibraryAndTheSwitch) {
    cimhost::Answer const all = m_Host->enumerateInstances("root/qvk:QVK_VexKitCommandService");
    ASSERT_EQ(0, all.rc) << all.message;
    ASSERT_EQ(4u, all.items.size());  // two controller-line controllers, one integrated-RAID, one initiator-target
    std::string const line = itemWith(all.items, SAS0);
    for (const char* key : {"CreationClassName=\"QVK_VexKitCommandService\"", "SystemCreationClassName=\"QVK_QuorvanHBA\"",
                            "SystemName=\"500605B000000000\"", "Name=\"vexkit\""})
        EXPECT_TRUE(contains(pathOf(line), key)) << pathOf(line);
    EXPECT_EQ("Disabled", property(line, "EnabledStateOther"));
    EXPECT_EQ("0", property(line, "LibType"));
    EXPECT_EQ("2", property(line, "ControllerCount"));
    EXPECT_EQ("1", property(line, "Endianness"));
    struct Row {
        uint32_t id;
        const char* systemClass;
    };
    for (Row const& row : {Row{IR_ID, "QVK_IntegratedRAIDController"}, Row{IT_ID, "QVK_InitiatorTargetController"}}) {
        std::string const other = itemWith(all.items, vxk::dtype::InternalController::getControllerSasAddress(row.id));
        SCOPED_TRACE(row.systemClass);
        EXPECT_TRUE(contains(pathOf(other), std::string("SystemCreationClassName=\"") + row.systemClass + "\""));
        EXPECT_TRUE(contains(pathOf(other), "Name=\"vexkitir-2\""));
        EXPECT_EQ("2", property(other, "LibType"));
        EXPECT_EQ("2", property(other, "ControllerCount"));
    }
    properties("DIRECTCMD=true");
    cimhost::Answer const one = m_Host->getInstance(SERVICE_PATH);
    ASSERT_EQ(0, one.rc) << one.message;
    EXPECT_EQ("Enabled", property(one.items.front(), "EnabledStateOther"));
}

TEST_F(RawCommandProvidersTest, NothingIsSentUnlessDirectCmdReadsExactlyTrue) {
    Bytes const clear = dcmd(OP_TTY_CLEAR, 0, 0, 60);
    Bytes const small = packet(1, 0, 0, 32);
    ASSERT_EQ(0, create("gate", {"CmdType:uint8=1", "Cmd:uint8=0", "DataSize:uint32=8"}).rc);
    struct Row {
        const char* name;
        const char* line;
        bool open;
    };
    // The switch is read on every call: the rows switch it back and forth on one running host.
    Row const rows[] = {
        {"no line", "", false},
        {"commented", "#DIRECTCMD=true", false},
        {"commented after a blank", " #DIRECTCMD=true", false},
        {"capitals", "DIRECTCMD=TRUE", false},
        {"trailing blank", "DIRECTCMD=true ", false},
        {"open", "DIRECTCMD=true", true},
        {"false", "DIRECTCMD=false", false},
        {"after blanks", "  DIRECTCMD=true", true},
        {"unknown method, closed", "DIRECTCMD=yes", false},
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(row.name);
        properties(row.line);
        uint32_t const before = sent(OP_TTY_CLEAR);
        cimhost::Answer const a = ex(clear);
        ASSERT_EQ(0, a.rc) << a.message;
        EXPECT_EQ(row.open ? "0" : "1", returned(a));
        EXPECT_EQ(before + (row.open ? 1 : 0), sent(OP_TTY_CLEAR));
        EXPECT_EQ(row.open ? "0" : "1", returned(ex(small)));
        EXPECT_EQ(row.open ? "0" : "1",
                  returned(m_Host->invokeMethod(SERVICE_PATH, "invokecommand", {"cmd=" + requestPath("gate")})));
        // Closed, even an unknown method or a call without "cmd" answers "1".
        if (!row.open) {
            EXPECT_EQ("1", returned(m_Host->invokeMethod(SERVICE_PATH, "invokecommandex", {})));
            EXPECT_EQ("1", returned(m_Host->invokeMethod(SERVICE_PATH, "nosuchmethod", {})));
            EXPECT_TRUE(outputs(a).empty());
        }
    }
}

TEST_F(RawCommandProvidersTest, RefusedBuffersAnswerFourAndReachNoCard) {
    properties("DIRECTCMD=true");
    Bytes wrapped = packet(1, 0, 0xFFFFFFF8u, 40);  // 32 + size wraps to 24 in 32 bits
    struct Row {
        const char* name;
        std::string cmd;
    };
    Row const rows[] = {
        {"31 bytes", base64(packet(1, 0, 0, 31))},
        {"data size 4 on a bare packet", base64(packet(1, 0, 4, 32))},
        {"data size near 2^32", base64(wrapped)},
        {"direct command of 59 bytes", base64(dcmd(OP_TTY_CLEAR, 0, 0, 59))},
        {"direct command, 512 data bytes announced, 511 given", base64(dcmd(OP_TTY_READ, 2, 512, 571))},
        {"direct command, transfer length near 2^32", base64(dcmd(OP_TTY_READ, 2, 0xFFFFFFF0u, 80))},
        {"system command: library version", base64(packet(0, 4, 15, 47))},
        {"system command: library close", base64(packet(0, 9, 0, 32))},
        {"no Base64 character", "!!!!"},
        {"an unpadded group of three characters only", "AAA"},
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(row.name);
        uint32_t const reads = sent(OP_TTY_READ), clears = sent(OP_TTY_CLEAR);
        cimhost::Answer const a = ex(row.cmd);
        ASSERT_EQ(0, a.rc) << a.message;
        EXPECT_EQ("4", returned(a));
        EXPECT_TRUE(outputs(a).empty());
        EXPECT_EQ(reads, sent(OP_TTY_READ));
        EXPECT_EQ(clears, sent(OP_TTY_CLEAR));
    }
    EXPECT_EQ("5", returned(m_Host->invokeMethod(SERVICE_PATH, "invokecommandex", {})));
    EXPECT_EQ("5", returned(ex("")));
    EXPECT_EQ("1", returned(ex(base64(packet(1, 0, 0, 32)), "invokecommandexx")));
}

TEST_F(RawCommandProvidersTest, AcceptedBuffersComeBackRewrittenInPlace) {
    properties("DIRECTCMD=true");
    // A bare packet: 32 bytes come back as 44 characters with one "=".
    cimhost::Answer const bare = ex(base64(packet(1, 0, 0, 32)));
    EXPECT_EQ("0", returned(bare));
    std::string const text = outputs(bare)["cmd"];
    EXPECT_EQ(44u, text.size());
    EXPECT_EQ(text.size() - 1, text.find('='));

    // The controller's information: whatever controller id the client names, this service's own
    // controller answers, and its data lands behind the packet.
    constexpr uint32_t INFO_SIZE = sizeof(_QV_CTRL_INFO);
    Bytes info = packet(1, 0, INFO_SIZE, 32 + INFO_SIZE, 0xABCDEF);
    cimhost::Answer const a = m_Host->invokeMethod(SERVICE_PATH, "InvokeCommandEx", {"cmd=" + base64(info)});
    ASSERT_EQ("0", returned(a));
    std::map<std::string, std::string> out = outputs(a);
    EXPECT_NE("32778", out["ReturnCode"]);
    EXPECT_EQ("0", out["ReturnCode"]);
    Bytes const back = unbase64(out["cmd"]);
    ASSERT_EQ(info.size(), back.size());
    EXPECT_EQ(0u, le32(back, 4));
    EXPECT_NE(std::string::npos, std::string(back.begin() + 32, back.end()).find("Sim RAID 8i"));

    // A direct firmware command reads the TTY log into the bytes behind its record and lowers the
    // transfer length; the bytes after those the command uses come back unchanged.
    setTtyLog(Bytes{'h', 'e', 'l', 'l', 'o'});
    Bytes read = dcmd(OP_TTY_READ, 2, 64, 60 + 64 + 4);
    putLe32(read, 48, 0);  // offset 0
    for (size_t i = 124; i < read.size(); ++i)
        read[i] = 0xA5;
    out = outputs(ex(read));
    ASSERT_EQ("0", out["ReturnCode"]);
    Bytes const log = unbase64(out["cmd"]);
    ASSERT_EQ(read.size(), log.size());
    EXPECT_EQ(5u, le32(log, 64));                        // the byte count of the reply
    EXPECT_EQ("hello", std::string(log.begin() + 68, log.begin() + 73));
    EXPECT_EQ(8u + 5u, le32(log, 32));                   // the transfer length as returned
    EXPECT_EQ(Bytes(4, 0xA5), Bytes(log.end() - 4, log.end()));

    // An unknown pass-through command is sent and answered by the library.
    EXPECT_EQ("32782", outputs(ex(base64(packet(6, 7, 0, 32))))["ReturnCode"]);
    // Line breaks and blanks inside the text are skipped.
    std::string broken = base64(packet(1, 0, 0, 32));
    broken.insert(8, " ");
    broken.insert(20, "\n");
    EXPECT_EQ("0", returned(ex(broken)));
}

TEST_F(RawCommandProvidersTest, StoredRequestsRunOnTheServicesControllerAndCarryTheAnswer) {
    properties("DIRECTCMD=true");
    std::string const infoSize = std::to_string(sizeof(_QV_CTRL_INFO));
    ASSERT_EQ(0, create("info", {"CmdType:uint8=1", "Cmd:uint8=0", "DataSize:uint32=" + infoSize, "PData:uint8[]=7|7"}).rc);
    cimhost::Answer const run =
        m_Host->invokeMethod(SERVICE_PATH, "invokecommand", {"cmd=" + requestPath("info")});
    ASSERT_EQ(0, run.rc) << run.message;
    EXPECT_EQ("0", returned(run));
    std::string const answered = request("info");
    EXPECT_EQ("0", property(answered, "ReturnCode"));
    EXPECT_EQ(infoSize, property(answered, "DataSize"));
    std::string const data = property(answered, "PData");
    EXPECT_EQ(sizeof(_QV_CTRL_INFO), static_cast<size_t>(std::count(data.begin(), data.end(), ',') + 1));
    EXPECT_TRUE(contains(data, "83,105,109,32,82,65,73,68,32,56,105"));  // "Sim RAID 8i"
    EXPECT_EQ("1", property(answered, "CmdType"));  // the request itself stays

    // Refused with nothing sent: a system command, sizes of 2^32 and beyond (a 32-bit size would
    // wrap); a request that does not exist, and a call without a request.
    struct Row {
        const char* name;
        std::vector<std::string> properties;
        const char* answer;
    };
    Row const rows[] = {
        {"system command", {"CmdType=0", "Cmd=4", "DataSize=15"}, "4"},
        {"size 2^32", {"CmdType=6", "Cmd=7", "DataSize=4294967296"}, "4"},
        {"size 2^32 + 8", {"CmdType=6", "Cmd=7", "DataSize=4294967304"}, "4"},
        {"more data than size", {"CmdType=6", "Cmd=7", "DataSize=1", "PData:uint8[]=1|2"}, "4"},
    };
    int n = 0;
    for (Row const& row : rows) {
        SCOPED_TRACE(row.name);
        std::string const id = "refused" + std::to_string(n++);
        ASSERT_EQ(0, create(id, row.properties).rc);
        EXPECT_EQ(row.answer, returned(m_Host->invokeMethod(SERVICE_PATH, "invokecommand", {"cmd=" + requestPath(id)})));
        EXPECT_EQ("0", property(request(id), "ReturnCode"));  // no answer written back
    }
    // The request's buffer is allocated before the command goes out: its size may not pass the
    // largest buffer the library itself sends, a whole configuration.
    ASSERT_EQ(149536u, vxk::dtype::RAW_COMMAND_MAX_DATA_SIZE);
    struct Sized {
        const char* name;
        long long size;
        const char* answer;
    };
    for (Sized const row : {Sized{"the largest buffer", 149536, "0"}, Sized{"one byte more", 149537, "4"},
                            Sized{"just under 2^32", 4294967280LL, "4"}}) {
        SCOPED_TRACE(row.name);
        std::string const id = "sized" + std::to_string(row.size);
        ASSERT_EQ(0, create(id, {"CmdType=1", "Cmd=0", "DataSize=" + std::to_string(row.size)}).rc);
        uint32_t const before = sent(OP_CTRL_INFO);
        EXPECT_EQ(row.answer, returned(m_Host->invokeMethod(SERVICE_PATH, "invokecommand", {"cmd=" + requestPath(id)})));
        bool const ran = std::string(row.answer) == "0";
        EXPECT_EQ(before + (ran ? 1u : 0u), sent(OP_CTRL_INFO));
        std::string const data = property(request(id), "PData");
        if (ran) {
            EXPECT_EQ(149536, std::count(data.begin(), data.end(), ',') + 1);
        } else {
            EXPECT_EQ("<absent>", data);  // no answer written back
        }
    }

    EXPECT_EQ("3", returned(m_Host->invokeMethod(SERVICE_PATH, "invokecommand", {"cmd=" + requestPath("none")})));
    EXPECT_EQ("5", returned(m_Host->invokeMethod(SERVICE_PATH, "invokecommand", {})));
    EXPECT_EQ("4", returned(m_Host->invokeMethod(SERVICE_PATH, "invokecommand", {"cmd=no path \"here"})));

    // An InstanceID with blanks finds itself on both roads.
    ASSERT_EQ(0, create(" padded ", {"CmdType=1", "Cmd=0", "DataSize=16"}).rc);
    EXPECT_EQ("0", returned(m_Host->invokeMethod(SERVICE_PATH, "invokecommand", {"cmd=" + requestPath(" padded ")})));
    EXPECT_EQ("16", property(request(" padded "), "DataSize"));
}

// "PData:uint8[]=b0|b1|..." of a byte list.
std::string pdataOf(const Bytes& bytes) {
    std::string text = "PData:uint8[]=";
    for (size_t i = 0; i < bytes.size(); ++i)
        text += (i == 0 ? "" : "|") + std::to_string(bytes[i]);
    return text;
}

// The bytes of a "PData = {b0,b1,...}" property text.
Bytes bytesOf(const std::string& text) {
    Bytes bytes;
    std::string number;
    for (char c : text + ",") {
        if (c >= '0' && c <= '9') {
            number += c;
        } else if (!number.empty()) {
            bytes.push_back(static_cast<uint8_t>(std::stoul(number)));
            number.clear();
        }
    }
    return bytes;
}

// "invokecommand" reads the text of its "cmd" as the stored request's path: a reference, whose
// text is its path, names the request as the same path given as a text does, and the command is
// sent either way, one that changes the card (the TTY log cleared) included.
TEST_F(RawCommandProvidersTest, AStoredRequestIsNamedByItsPathGivenAsATextOrAsAReference) {
    properties("DIRECTCMD=true");
    // The firmware record of a TTY log clear: no data, to the device.
    Bytes clear(28, 0);
    putLe32(clear, 4, OP_TTY_CLEAR);
    struct Row {
        const char* name;
        const char* id;    // the request stored, if any
        std::string cmd;   // the argument sent
        const char* answer;
        uint32_t clears;   // TTY log clears it sends
    };
    std::vector<Row> const rows = {
        {"the path as a text", "p0", "cmd=" + requestPath("p0"), "0", 1},
        {"the path as a reference", "p1", "cmd:ref=" + requestPath("p1"), "0", 1},
        {"a reference naming no request", nullptr, "cmd:ref=" + requestPath("none"), "3", 0},
        {"a reference of another class", nullptr, std::string("cmd:ref=") + SERVICE_PATH, "3", 0},
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(row.name);
        if (row.id != nullptr) {
            ASSERT_EQ(0, create(row.id, {"CmdType=6", "Cmd=3", "DataSize=28", pdataOf(clear)}).rc);
        }
        uint32_t const before = sent(OP_TTY_CLEAR);
        cimhost::Answer const run = m_Host->invokeMethod(SERVICE_PATH, "invokecommand", {row.cmd});
        ASSERT_EQ(0, run.rc) << run.message;
        EXPECT_EQ(row.answer, returned(run));
        EXPECT_EQ(before + row.clears, sent(OP_TTY_CLEAR));
    }
}

// A stored direct firmware command holds its firmware record's first 28 bytes and then the
// firmware data, as a raw command buffer holds them behind its packet: the record is rebuilt from
// them, its data pointer made by the provider, never read from the request.
TEST_F(RawCommandProvidersTest, AStoredDirectFirmwareCommandIsSentWithItsRecordRebuiltFromItsData) {
    properties("DIRECTCMD=true");
    setTtyLog(Bytes{'h', 'e', 'l', 'l', 'o'});
    // The TTY log read into 64 bytes behind the record; 4 bytes more that the command leaves.
    Bytes read(28 + 64 + 4, 0);
    putLe32(read, 0, 64);
    putLe32(read, 4, OP_TTY_READ);
    read[12] = 2;  // from the device
    for (size_t i = 92; i < read.size(); ++i)
        read[i] = 0xA5;
    ASSERT_EQ(0, create("tty", {"CmdType=6", "Cmd=3", "DataSize=" + std::to_string(read.size()), pdataOf(read)}).rc);
    uint32_t const reads = sent(OP_TTY_READ);
    EXPECT_EQ("0", returned(m_Host->invokeMethod(SERVICE_PATH, "invokecommand", {"cmd=" + requestPath("tty")})));
    EXPECT_EQ(reads + 1, sent(OP_TTY_READ));
    std::string const answered = request("tty");
    EXPECT_EQ("0", property(answered, "ReturnCode"));
    EXPECT_EQ(std::to_string(read.size()), property(answered, "DataSize"));
    Bytes const back = bytesOf(property(answered, "PData"));
    ASSERT_EQ(read.size(), back.size());
    EXPECT_EQ(8u + 5u, le32(back, 0));  // the transfer length as returned
    EXPECT_EQ(OP_TTY_READ, le32(back, 4));
    EXPECT_EQ(5u, le32(back, 32));      // the reply's byte count
    EXPECT_EQ("hello", std::string(back.begin() + 36, back.begin() + 41));
    EXPECT_EQ(Bytes(4, 0xA5), Bytes(back.end() - 4, back.end()));

    // The 36-byte record of a client, pointer bytes and all: those eight bytes are the data area
    // of an 8-byte read, written by the card, never followed.
    Bytes record(36, 0);
    putLe32(record, 0, 8);
    putLe32(record, 4, OP_TTY_READ);
    record[12] = 2;
    for (size_t i = 28; i < 36; ++i)
        record[i] = 0x41;
    ASSERT_EQ(0, create("record", {"CmdType=6", "Cmd=3", "DataSize=36", pdataOf(record)}).rc);
    EXPECT_EQ("0", returned(m_Host->invokeMethod(SERVICE_PATH, "invokecommand", {"cmd=" + requestPath("record")})));
    Bytes const head = bytesOf(property(request("record"), "PData"));
    ASSERT_EQ(36u, head.size());
    EXPECT_EQ(0u, le32(head, 28));  // the reply's offset
    EXPECT_EQ(5u, le32(head, 32));  // and its byte count

    // Refused with nothing sent: a record cut short, and a transfer length beyond the data.
    Bytes beyond(28 + 63, 0);
    putLe32(beyond, 0, 64);
    putLe32(beyond, 4, OP_TTY_READ);
    struct Row {
        const char* name;
        std::vector<std::string> properties;
    };
    Row const rows[] = {
        {"27 bytes of record", {"CmdType=6", "Cmd=3", "DataSize=27"}},
        {"64 bytes announced, 63 behind the record", {"CmdType=6", "Cmd=3", "DataSize=91", pdataOf(beyond)}},
    };
    int n = 0;
    for (Row const& row : rows) {
        SCOPED_TRACE(row.name);
        std::string const id = "short" + std::to_string(n++);
        ASSERT_EQ(0, create(id, row.properties).rc);
        uint32_t const before = adaptertest::SimCard::get().commandTotal(0);
        EXPECT_EQ("4", returned(m_Host->invokeMethod(SERVICE_PATH, "invokecommand", {"cmd=" + requestPath(id)})));
        EXPECT_EQ(before, adaptertest::SimCard::get().commandTotal(0));
        EXPECT_EQ("0", property(request(id), "ReturnCode"));  // no answer written back
    }
}

// ---- stored command requests ----

TEST_F(RawCommandProvidersTest, RequestsAreStoredChangedAndDeletedAsTheClientGaveThem) {
    cimhost::Answer const none = m_Host->enumerateInstances("root/qvk:QVK_VexKitCmd");
    ASSERT_EQ(0, none.rc) << none.message;
    EXPECT_TRUE(none.items.empty());

    cimhost::Answer const made = create("r1", {"CmdType=1", "Cmd=2"});
    ASSERT_EQ(0, made.rc) << made.message;
    ASSERT_FALSE(made.items.empty());
    EXPECT_TRUE(contains(made.items.front(), "InstanceID=\"r1\""));
    std::string const r1 = request("r1");
    EXPECT_EQ("VexKit Cmd", property(r1, "ElementName"));
    for (const char* name : {"DeviceDescriminant", "PdDeviceId", "EnclElementIndex", "ArrayRef", "LdTargetId",
                             "EventSeqNum", "GenericRef", "CmdParam", "DataSize", "ReturnCode"})
        EXPECT_EQ("0", property(r1, name)) << name;
    EXPECT_EQ("<absent>", property(r1, "PData")) << r1;  // no bytes: a null value, which the host leaves out

    // Values are stored as read: digits up to the first other character, none gives 0.
    struct Value {
        const char* given;
        const char* shown;
    };
    int n = 0;
    for (Value const& v : {Value{"12abc", "12"}, Value{"abc", "0"}, Value{" 7", "7"}, Value{"65535", "65535"}}) {
        SCOPED_TRACE(v.given);
        std::string const id = "v" + std::to_string(n++);
        ASSERT_EQ(0, create(id, {std::string("PdDeviceId=") + v.given, "CmdType=1", "Cmd=1"}).rc);
        EXPECT_EQ(v.shown, property(request(id), "PdDeviceId"));
    }

    struct Refusal {
        const char* name;
        std::vector<std::string> properties;
        int rc;
        const char* message;
    };
    Refusal const refusals[] = {
        {"no InstanceID, no CmdType", {"Cmd=1"}, 4, "INSTANCEID (required) is NUL"},
        {"no CmdType, no Cmd", {"InstanceID=x"}, 4, "Command type attribute cannot be null"},
        {"no Cmd", {"InstanceID=x", "CmdType=1"}, 4, "Command  attribute cannot be null"},
        {"taken", {"InstanceID=r1", "CmdType=9", "Cmd=9"}, 4, "Object of same InstanceID already exists"},
        // A value in a shape the request is not read in fails its read, which the client receives.
        {"CmdType as an array", {"InstanceID=x", "CmdType:uint8[]=1|2", "Cmd=1"}, 1,
         "Attempt to get Collection value as single value"},
        {"PData as one value", {"InstanceID=x", "CmdType=1", "Cmd=1", "PData=5"}, 1,
         "Attempt to get single value as collection value"},
    };
    for (Refusal const& r : refusals) {
        SCOPED_TRACE(r.name);
        cimhost::Answer const a = m_Host->createInstance("root/qvk:QVK_VexKitCmd", r.properties);
        EXPECT_EQ(r.rc, a.rc);
        EXPECT_TRUE(contains(a.message, r.message)) << a.message;
    }
    EXPECT_EQ("1", property(request("r1"), "CmdType"));  // the first stays untouched
    EXPECT_NE(0, m_Host->getInstance(requestPath("x")).rc);

    // A change replaces what it names, zeroes what it leaves out, and keeps InstanceID and
    // ReturnCode.
    ASSERT_EQ(0, m_Host->modifyInstance(requestPath("r1"),
                                        {"Cmd=5", "PData:uint8[]=1|2|3", "ReturnCode=99", "InstanceID=other"})
                     .rc);
    std::string const changed = request("r1");
    EXPECT_EQ("0", property(changed, "CmdType"));
    EXPECT_EQ("5", property(changed, "Cmd"));
    EXPECT_EQ("{1,2,3}", property(changed, "PData"));
    EXPECT_EQ("0", property(changed, "ReturnCode"));
    EXPECT_NE(0, m_Host->getInstance(requestPath("other")).rc);

    // A request that is not stored is not found, to be changed or deleted.
    EXPECT_EQ(6, m_Host->modifyInstance(requestPath("none"), {"Cmd=1"}).rc);
    cimhost::Answer const gone = m_Host->deleteInstance(requestPath("none"));
    EXPECT_EQ(6, gone.rc);
    EXPECT_EQ("Object Path could not be resolved", gone.message);

    ASSERT_EQ(0, m_Host->deleteInstance(requestPath("r1")).rc);
    EXPECT_EQ(6, m_Host->getInstance(requestPath("r1")).rc);
    ASSERT_EQ(0, create("r1", {"CmdType=3", "Cmd=3"}).rc);
    EXPECT_EQ("3", property(request("r1"), "CmdType"));

    ASSERT_EQ(0, create("", {"CmdType=1", "Cmd=1"}).rc);  // an empty InstanceID is a name too
    EXPECT_EQ("1", property(request(""), "Cmd"));
    cimhost::Answer const all = m_Host->enumerateInstanceNames("root/qvk:QVK_VexKitCmd");
    ASSERT_EQ(0, all.rc);
    EXPECT_EQ(6u, all.items.size());  // r1, v0..v3 and ""
    EXPECT_EQ(7, m_Host->invokeMethod(requestPath("r1"), "anything", {}).rc);
}

// ---- pinned cache service ----

TEST_F(RawCommandProvidersTest, PinnedCacheIsClearedForTheOperationTypeAndVolumeGiven) {
    cimhost::Answer const all = m_Host->enumerateInstanceNames("root/qvk:QVK_PinnedCacheService");
    ASSERT_EQ(0, all.rc) << all.message;
    ASSERT_EQ(2u, all.items.size());  // the controller line only
    std::string const service = itemWith(all.items, SAS0);
    EXPECT_TRUE(contains(service, "Name=\"Pinned Cache Service\""));
    EXPECT_TRUE(contains(service, "SystemCreationClassName=\"QVK_QuorvanHBA\""));

    cimhost::Answer const volumes = m_Host->enumerateInstanceNames("root/qvk:QVK_StorageVolume");
    ASSERT_EQ(0, volumes.rc);
    std::string const volume = itemWith(volumes.items, std::string("DeviceID=\"") + SAS0 + "_");
    ASSERT_FALSE(volume.empty());
    std::string::size_type const at = volume.find(std::string(SAS0) + "_") + std::string(SAS0).size() + 1;
    int const targetId = std::stoi(volume.substr(at));
    std::string const other = itemWith(volumes.items, vxk::dtype::InternalController::getControllerSasAddress(IR_ID));
    std::string noUnderscore = volume;
    noUnderscore.replace(noUnderscore.find(std::string(SAS0) + "_"), std::string(SAS0).size() + 1, "X");
    std::string otherCase = volume;
    otherCase.replace(otherCase.find("QVK_StorageVolume"), 17, "qvk_storagevolume");

    struct Row {
        const char* name;
        std::vector<std::string> args;
        const char* answer;
        int mbox0, mbox1;  // -1: nothing sent
    };
    Row const rows[] = {
        {"all volumes, type 0", {"OperationType=0"}, "0", 0xFF, 1},
        {"all volumes, type 1", {"OperationType=1"}, "0", 0xFF, 0},
        {"type 3", {"OperationType=3"}, "0", 0, 0},
        {"no digits read as type 0", {"OperationType=abc"}, "0", 0xFF, 1},
        {"one volume", {"OperationType=2", "Volume=" + volume}, "0", targetId, 1},
        {"one volume as a reference", {"OperationType=2", "Volume:ref=" + volume}, "0", targetId, 1},
        {"volume class in other letter case", {"OperationType=2", "Volume=" + otherCase}, "0", targetId, 1},
        {"no type", {}, "5", -1, -1},
        {"type 4", {"OperationType=4"}, "5", -1, -1},
        {"type -1", {"OperationType=-1"}, "5", -1, -1},
        {"type 2 without a volume", {"OperationType=2"}, "5", -1, -1},
        {"a volume of another class", {"OperationType=2", "Volume=root/qvk:QVK_DiskDrive.DeviceID=\"x\""}, "5", -1, -1},
        {"a volume key without a controller part", {"OperationType=2", "Volume=" + noUnderscore}, "5", -1, -1},
        {"a volume of another controller", {"OperationType=2", "Volume=" + other}, "5", -1, -1},
        {"a volume text that is no path", {"OperationType=2", "Volume=no \"path"}, "4", -1, -1},
    };
    ASSERT_FALSE(other.empty());
    for (Row const& row : rows) {
        SCOPED_TRACE(row.name);
        uint32_t const before = sent(OP_PINNED_CLEAR);
        cimhost::Answer const a = m_Host->invokeMethod(service, "ClearPinnedCache", row.args);
        ASSERT_EQ(0, a.rc) << a.message;
        EXPECT_EQ(row.answer, returned(a));
        if (row.mbox0 < 0) {
            EXPECT_EQ(before, sent(OP_PINNED_CLEAR));
            continue;
        }
        EXPECT_EQ(before + 1, sent(OP_PINNED_CLEAR));
        DrovSimRequest last{};
        ASSERT_EQ(0, adaptertest::SimCard::get().lastRequest(0, OP_PINNED_CLEAR, &last));
        EXPECT_EQ(row.mbox0, last.mbox[0]);
        EXPECT_EQ(row.mbox1, last.mbox[1]);
    }
    EXPECT_EQ("1", returned(m_Host->invokeMethod(service, "clearpinnedcachenow", {"OperationType=0"})));

    // A volume whose access the firmware blocked has its access cleared instead, whatever the
    // operation type; no pinned-cache command is sent.
    constexpr uint32_t OP_CLEAR_ACCESS = 0x03040010;
    auto block = simControl<int (*)(uint32_t, uint8_t, int)>("DrovSimCmdSetAccessBlocked");
    for (const char* type : {"0", "3", "2"}) {
        SCOPED_TRACE(type);
        ASSERT_EQ(0, block(0, static_cast<uint8_t>(targetId), 1));
        uint32_t const pinned = sent(OP_PINNED_CLEAR), access = sent(OP_CLEAR_ACCESS);
        EXPECT_EQ("0", returned(m_Host->invokeMethod(service, "clearpinnedcache",
                                                     {std::string("OperationType=") + type, "Volume=" + volume})));
        EXPECT_EQ(pinned, sent(OP_PINNED_CLEAR));
        EXPECT_EQ(access + 1, sent(OP_CLEAR_ACCESS));
        DrovSimRequest last{};
        ASSERT_EQ(0, adaptertest::SimCard::get().lastRequest(0, OP_CLEAR_ACCESS, &last));
        EXPECT_EQ(targetId, last.mbox[0]);
    }
    // Cleared, the same call clears the pinned cache again.
    uint32_t const access = sent(OP_CLEAR_ACCESS);
    EXPECT_EQ("0", returned(m_Host->invokeMethod(service, "clearpinnedcache", {"OperationType=2", "Volume=" + volume})));
    EXPECT_EQ(access, sent(OP_CLEAR_ACCESS));

    // The other families are reached by their SAS address and have no such command.
    std::string const irSas = vxk::dtype::InternalController::getControllerSasAddress(IR_ID);
    std::string irService = service;
    std::string const systemName = std::string("SystemName=\"") + SAS0 + "\"";
    irService.replace(irService.find(systemName), systemName.size(), "SystemName=\"" + irSas + "\"");
    EXPECT_EQ("1", returned(m_Host->invokeMethod(irService, "clearpinnedcache", {"OperationType=0"})));
}

// ---- support service and capabilities ----

TEST_F(RawCommandProvidersTest, SupportProfileIsReadWholeAndClearedOnTheControllerLineOnly) {
    cimhost::Answer const all = m_Host->enumerateInstanceNames("root/qvk:QVK_SupportService");
    ASSERT_EQ(0, all.rc) << all.message;
    ASSERT_EQ(4u, all.items.size());
    std::string const service = itemWith(all.items, SAS0);
    EXPECT_TRUE(contains(service, "Name=\"500605B000000000 Support Service\""));
    EXPECT_TRUE(contains(service, "SystemCreationClassName=\"QVK_QuorvanHBA\""));
    std::string const ir = itemWith(all.items, vxk::dtype::InternalController::getControllerSasAddress(IR_ID));
    std::string const it = itemWith(all.items, vxk::dtype::InternalController::getControllerSasAddress(IT_ID));
    EXPECT_TRUE(contains(ir, "SystemCreationClassName=\"QVK_IntegratedRAIDController\""));
    EXPECT_TRUE(contains(it, "SystemCreationClassName=\"QVK_InitiatorTargetController\""));

    // A log of more than one firmware chunk, with a byte 0xC3.
    Bytes log(40000);
    for (size_t i = 0; i < log.size(); ++i)
        log[i] = static_cast<uint8_t>('a' + i % 26);
    log[32770] = 0xC3;
    setTtyLog(log);
    cimhost::Answer const read = m_Host->invokeMethod(service, "GetDeviceSupportProfile", {});
    ASSERT_EQ(0, read.rc) << read.message;
    EXPECT_EQ("0", returned(read));
    std::string const profile = outputs(read)["SupportProfile"];
    EXPECT_EQ(log.size(), static_cast<size_t>(std::count(profile.begin(), profile.end(), ',') + 1));
    EXPECT_TRUE(contains(profile, ",195,"));
    EXPECT_EQ(0u, profile.find("{97,98,99,"));

    // In-parameters are refused before the controller is asked, whatever the name.
    uint32_t const reads = sent(OP_TTY_READ);
    for (const char* method : {"getdevicesupportprofile", "cleardevicesupportprofile", "checkpointstatedata", "other"})
        EXPECT_EQ("5", returned(m_Host->invokeMethod(service, method, {"x=1"}))) << method;
    EXPECT_EQ(reads, sent(OP_TTY_READ));
    EXPECT_EQ("1", returned(m_Host->invokeMethod(service, "getdevicesupportprofiles", {})));

    for (std::string const& other : {ir, it}) {
        for (const char* method : {"getdevicesupportprofile", "cleardevicesupportprofile"}) {
            cimhost::Answer const a = m_Host->invokeMethod(other, method, {});
            EXPECT_EQ("1", returned(a)) << other << method;
            EXPECT_TRUE(outputs(a).empty());
        }
    }

    // A failing firmware command answers "4" and sets no out-parameter.
    adaptertest::SimCard::get().injectStatus(0, OP_TTY_READ, 3, 1);
    cimhost::Answer const failed = m_Host->invokeMethod(service, "getdevicesupportprofile", {});
    EXPECT_EQ("4", returned(failed));
    EXPECT_TRUE(outputs(failed).empty());

    uint32_t const clears = sent(OP_TTY_CLEAR);
    EXPECT_EQ("0", returned(m_Host->invokeMethod(service, "cleardevicesupportprofile", {})));
    EXPECT_EQ(clears + 1, sent(OP_TTY_CLEAR));
    cimhost::Answer const empty = m_Host->invokeMethod(service, "getdevicesupportprofile", {});
    EXPECT_EQ("0", returned(empty));
    EXPECT_EQ("{}", outputs(empty)["SupportProfile"]);

    EXPECT_EQ("0", returned(m_Host->invokeMethod(service, "CheckpointStateData", {})));
    std::string missing = service;
    std::string const systemName = std::string("SystemName=\"") + SAS0 + "\"";
    missing.replace(missing.find(systemName), systemName.size(), "SystemName=\"500605B0000000FF\"");
    EXPECT_EQ(6, m_Host->invokeMethod(missing, "checkpointstatedata", {}).rc);
}

TEST_F(RawCommandProvidersTest, CapabilitiesFollowTheControllerFamily) {
    cimhost::Answer const all = m_Host->enumerateInstances("root/qvk:QVK_SupportServiceCapabilities");
    ASSERT_EQ(0, all.rc) << all.message;
    ASSERT_EQ(4u, all.items.size());
    struct Row {
        std::string sas;
        const char* profile;  // "<absent>" for the initiator-target controller
    };
    Row const rows[] = {{SAS0, "true"},
                        {vxk::dtype::InternalController::getControllerSasAddress(IR_ID), "false"},
                        {vxk::dtype::InternalController::getControllerSasAddress(IT_ID), "<absent>"}};
    for (Row const& row : rows) {
        SCOPED_TRACE(row.sas);
        std::string const caps = itemWith(all.items, "InstanceID=\"" + row.sas + "\"");
        ASSERT_FALSE(caps.empty());
        EXPECT_EQ("true", property(caps, "CheckpointStateAvailable"));
        EXPECT_EQ(row.profile, property(caps, "ProfileRetrievalAvailable"));
        EXPECT_EQ(row.profile, property(caps, "ProfileClearAvailable"));
    }
    EXPECT_EQ("Support Capabilites For Sim RAID 8i(0,0)",
              property(itemWith(all.items, std::string("InstanceID=\"") + SAS0 + "\""), "ElementName"));
    std::string const path = std::string("root/qvk:QVK_SupportServiceCapabilities.InstanceID=\"") + SAS0 + "\"";
    EXPECT_EQ(7, m_Host->invokeMethod(path, "anything", {}).rc);
    EXPECT_EQ(6, m_Host->getInstance("root/qvk:QVK_SupportServiceCapabilities.InstanceID=\"none\"").rc);
}

// Without a product name the element name says "RAID Controller" and writes bus and device with
// no comma between them, unlike the controller's own element name.
TEST_F(RawCommandProvidersTest, CapabilitiesWithoutProductNameWriteBusAndDeviceTogether) {
    stopHost();
    ASSERT_EQ(0, adaptertest::SimCard::get().loadTopologyText(
                     R"({"controllers": [{"productName": "", "sasAddress": "0x500605B000000000"}]})"))
        << adaptertest::SimCard::get().lastError();
    startHost();
    cimhost::Answer const hba = m_Host->enumerateInstances("root/qvk:QVK_QuorvanHBA");
    ASSERT_EQ(0, hba.rc) << hba.message;
    std::string const own = property(itemWith(hba.items, SAS0), "ElementName");  // "RAID Controller(<bus>,<device>)"
    std::string::size_type const open = own.find('('), comma = own.find(',');
    ASSERT_NE(std::string::npos, comma) << own;
    std::string const bus = own.substr(open + 1, comma - open - 1);
    std::string const device = own.substr(comma + 1, own.find(')') - comma - 1);
    cimhost::Answer const caps =
        m_Host->getInstance(std::string("root/qvk:QVK_SupportServiceCapabilities.InstanceID=\"") + SAS0 + "\"");
    ASSERT_EQ(0, caps.rc) << caps.message;
    EXPECT_EQ("Support Capabilites For RAID Controller(" + bus + device + ")",
              property(caps.items.front(), "ElementName"));
}

} // namespace
