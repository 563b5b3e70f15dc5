// The configuration log of every controller through the CIM host stand-in, over the real storage
// adapter, the simulated card and the integrated-RAID stand-in: the instances, the record-log
// methods with their identifier "0", and the XML document of both controller families against
// the documents expected of the cards.

#include "cim/adap/CimException.h"
#include "cim/adap/CimObjectPath.h"
#include "cim/prov/smi13/dod/logs/ConfigLogProvider.h"
#include "tests/cim/SimCardHostTest.h"
#include "tests/cim/smi13/LogTestSupport.h"
#include "tests/env/HeldClock.h"
#include "tests/vxk/adapter/AdapterSandbox.h"
#include "vxk/dtype/InternalController.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

using cimtest::contains;
using cimtest::itemWith;
using logtest::outputs;
using logtest::returned;

constexpr uint32_t OP_CONFIG_READ = 0x04010000;
constexpr uint32_t OP_BBU_STATUS = 0x05010000;
constexpr uint32_t IR_ID = 0x02000000;
constexpr uint32_t IT_ID = 0x02000001;

// Controller 0: a battery, two directly attached drives mirrored in one 1 GiB logical drive, and
// an enclosure (its device is listed among the drives, but it is no drive of the log).
// Controller 1: no battery, one unconfigured drive.
const char SMALL_CARD[] = R"({"controllers":[
 {"productName":"Sim RAID 8i","serialNo":"SIM00000001","sasAddress":"0x500605B000000000",
  "battery":{"type":1,"temperature":28},"enclosures":[{"deviceId":252,"slots":8}],
  "drives":[{"deviceId":0,"sizeGiB":1,"serial":"D0","sasAddress":"0x5000C50000000000"},
            {"deviceId":1,"sizeGiB":1,"serial":"D1","sasAddress":"0x5000C50000000001"}],
  "arrays":[{"ref":0,"drives":[0,1]}],
  "logicalDrives":[{"targetId":0,"name":"mirror","raidLevel":1,"arrays":[0],"sizeGiB":1}]},
 {"productName":"Sim RAID 4i","serialNo":"SIM00000002","sasAddress":"0x500605B000000001",
  "drives":[{"deviceId":3,"sizeGiB":2,"serial":"D3","sasAddress":"0x5000C50000000003"}]}]})";

// A controller with `drives` unconfigured drives in two enclosures of 120 slots at most.
std::string manyDrives(int drives) {
    std::string enclosures = "{\"deviceId\":250,\"index\":1,\"slots\":64},{\"deviceId\":251,\"index\":2,\"slots\":64},"
                             "{\"deviceId\":252,\"index\":3,\"slots\":64},{\"deviceId\":253,\"index\":4,\"slots\":64}";
    std::string list;
    for (int d = 0; d < drives; ++d)
        list += std::string(d > 0 ? "," : "") + "{\"deviceId\":" + std::to_string(d) + ",\"enclosure\":" +
                std::to_string(250 + d / 64) + ",\"slot\":" + std::to_string(d % 64) + "}";
    return R"({"controllers":[{"serialNo":"SIM00000001","sasAddress":"0x500605B000000000","enclosures":[)" + enclosures +
           "],\"drives\":[" + list + "]}]}";
}

class ConfigLogProviderTest : public cimtest::SimCardHostTest {
protected:
    void SetUp() override { m_Sandbox = std::make_unique<adaptertest::AdapterSandbox>(); }
    void start(const char* topology) {
        ASSERT_EQ(0, adaptertest::SimCard::get().loadTopologyText(topology)) << adaptertest::SimCard::get().lastError();
        startHost();
    }
    static std::string logPath(const std::string& serial) {
        return "root/qvk:QVK_ConfigLog.CreationClassName=\"QVK_ConfigLog\",Name=\"QVK_ConfigLog_" + serial + "\"";
    }
    cimhost::Answer call(const std::string& serial, const std::string& method, const std::vector<std::string>& args) {
        return m_Host->invokeMethod(logPath(serial), method, args);
    }
    // The document GetRecord returns for `serial`; "" when it did not answer "0".
    std::string document(const std::string& serial) {
        cimhost::Answer const answer = call(serial, "GetRecord", {"IterationIdentifier=0"});
        EXPECT_EQ(0, answer.rc) << answer.message;
        EXPECT_EQ("0", returned(answer));
        auto const out = outputs(answer);
        EXPECT_EQ("0", out.count("IterationIdentifier") ? out.at("IterationIdentifier") : "");
        EXPECT_EQ("1", out.count("RecordNumber") ? out.at("RecordNumber") : "");
        return out.count("RecordData") ? logtest::bytesText(out.at("RecordData")) : std::string();
    }
};

// The drive element of the simulated card's drive `id` (directly attached, 512-byte blocks).
std::string driveElement(int id, const char* state, const char* array, int mib) {
    char vpd[300];
    std::string dump = "00  83  00  0C  01  03  00  08  50  00  C5  00  00  00  00  ";
    std::snprintf(vpd, sizeof vpd, "%02X  ", id);
    dump += vpd;
    for (int i = 0; i < 48; ++i)
        dump += "00  ";
    return "<PHYSICAL_DRIVE><INQUIRY>Vendor ID: SIMDISK, Product ID: SIM-HDD, Product Revision Level: A001, "
           "Vendor Specific Info: D" + std::to_string(id) + "</INQUIRY><VPD83>" + dump + "</VPD83><ID>" +
           std::to_string(id) + "</ID><SEQ>1</SEQ><ENCLOSURE_ID>65535</ENCLOSURE_ID><WWN>5000C5000000000" +
           std::to_string(id) + "</WWN><LINK_SPEED></LINK_SPEED><INTERFACE>SAS</INTERFACE><STATE>" + state +
           "</STATE><ARRAY>" + array + "</ARRAY><RAW_SIZE>" + std::to_string(mib) + "</RAW_SIZE></PHYSICAL_DRIVE>";
}

// The head of a controller-line document up to the battery, for product `product` and serial `serial`.
std::string controllerLineHead(const char* product, const char* serial) {
    return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?><CONTROLLER><PRODUCT_NAME>") + product +
           "</PRODUCT_NAME><SERIAL_NUMBER>" + serial + "</SERIAL_NUMBER><FLASH_SIZE>16</FLASH_SIZE>"
           "<NVRAM_SIZE>32</NVRAM_SIZE><MEMORY_SIZE>512</MEMORY_SIZE><PATROL_READ_STATE>READY</PATROL_READ_STATE>"
           "<PATROL_READ_CONFIG>AUTO</PATROL_READ_CONFIG><PATROL_READ_RATE>30</PATROL_READ_RATE>"
           "<RECONSTRUCTION_STATE>ENABLED</RECONSTRUCTION_STATE><RECONSTRUCTION_RATE>30</RECONSTRUCTION_RATE>"
           "<IMAGE><NAME>APP</NAME><VERSION>1.0.0</VERSION><BUILD_DATE>Jan 10 2024</BUILD_DATE></IMAGE>"
           "<IMAGE><NAME>BIOS</NAME><VERSION>1.0.0</VERSION><BUILD_DATE>Jan 10 2024</BUILD_DATE></IMAGE>"
           "<CTRL_STATE>0</CTRL_STATE>";
}

const std::string MIRROR_DOCUMENT =
    controllerLineHead("Sim RAID 8i", "SIM00000001") +
    "<BATTERY_STATUS>READY</BATTERY_STATUS><BATTERY_TEMP>28</BATTERY_TEMP><PD_COUNT>2</PD_COUNT><PD_FAILED>0</PD_FAILED>"
    "<PD_PREDICTED_FAULURE>0</PD_PREDICTED_FAULURE><LD_COUNT>1</LD_COUNT><LD_DEGRADED>0</LD_DEGRADED>"
    "<LD_OFFLINE>0</LD_OFFLINE><LOGICAL_DRIVE><NAME>mirror</NAME><LUN>0</LUN><RAID>1</RAID><STRIPE>65536</STRIPE>"
    "<SIZE>1024</SIZE><STATE>OPTIMAL</STATE><HOT_SPARE>NONE</HOT_SPARE><CACHE_POLICY>No Read Ahead</CACHE_POLICY>"
    "<CACHE_POLICY>Write Back</CACHE_POLICY><CACHE_POLICY>Direct IO</CACHE_POLICY><DISK_COUNT>2</DISK_COUNT>"
    "</LOGICAL_DRIVE>" + driveElement(0, "ONLINE", "0", 1024) + driveElement(1, "ONLINE", "0", 1024) + "</CONTROLLER>";

// No battery: its status read fails, and its two elements stay empty and zero.
const std::string NO_BATTERY_DOCUMENT =
    controllerLineHead("Sim RAID 4i", "SIM00000002") +
    "<BATTERY_STATUS></BATTERY_STATUS><BATTERY_TEMP>0</BATTERY_TEMP><PD_COUNT>1</PD_COUNT><PD_FAILED>0</PD_FAILED>"
    "<PD_PREDICTED_FAULURE>0</PD_PREDICTED_FAULURE><LD_COUNT>0</LD_COUNT><LD_DEGRADED>0</LD_DEGRADED>"
    "<LD_OFFLINE>0</LD_OFFLINE>" + driveElement(3, "UNCONFIGURED", "", 2048) + "</CONTROLLER>";

// The initiator-target controller of the integrated-RAID stand-in: the reduced document with its
// firmware and BIOS images (its controller information reports no drive present, so no drive
// element follows).
const std::string INITIATOR_TARGET_DOCUMENT =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?><CONTROLLER><PRODUCT_NAME>Sim IT 8e</PRODUCT_NAME>"
    "<SERIAL_NUMBER>500605B0000B0000</SERIAL_NUMBER><NVRAM_SIZE>0</NVRAM_SIZE>"
    "<IMAGE><NAME>APP</NAME><VERSION>1.05.00.00</VERSION></IMAGE>"
    "<IMAGE><NAME>BIOS</NAME><VERSION>7.05.00.00</VERSION></IMAGE><CTRL_STATE>0</CTRL_STATE>"
    "<PD_COUNT>0</PD_COUNT><PD_FAILED>0</PD_FAILED><PD_PREDICTED_FAULURE>0</PD_PREDICTED_FAULURE>"
    "<LD_COUNT>0</LD_COUNT><LD_DEGRADED>0</LD_DEGRADED><LD_OFFLINE>0</LD_OFFLINE></CONTROLLER>";

TEST_F(ConfigLogProviderTest, EveryControllerHasOneConfigurationLog) {
    start(SMALL_CARD);
    std::string const ir = vxk::dtype::InternalController::getControllerSasAddress(IR_ID);
    std::string const it = vxk::dtype::InternalController::getControllerSasAddress(IT_ID);
    cimhost::Answer const all = m_Host->enumerateInstances("root/qvk:QVK_ConfigLog");
    ASSERT_EQ(0, all.rc) << all.message;
    EXPECT_EQ(4u, all.items.size());
    struct Row {
        std::string serial;
        std::string sas;
        const char* caption;
        const char* elementName;
    } const rows[] = {
        {"SIM00000001", "500605B000000000", "Configuration log for the Quorvan PCI RAID card", "Quorvan Config Log"},
        {"SIM00000002", "500605B000000001", "Configuration log for the Quorvan PCI RAID card", "Quorvan Config Log"},
        {ir, ir, "Configuration log for the IntegratedRAID PCI RAID card", "IntegratedRAID Config Log"},  // serial = SAS text
        {it, it, "Configuration log for the InitiatorTarget PCI card", "InitiatorTarget Config Log"},
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(row.serial);
        std::string const instance = itemWith(all.items, "Name=\"QVK_ConfigLog_" + row.serial + "\"\n");
        ASSERT_FALSE(instance.empty());
        std::string const body = instance.substr(instance.find('\n'));
        std::string::size_type const time = body.find("\n  TimeOfLastChange = ");
        ASSERT_NE(std::string::npos, time);
        EXPECT_EQ("\n  Capabilities = {7}\n  Caption = " + std::string(row.caption) +
                      "\n  Characterset = 2\n  CreationClassName = QVK_ConfigLog\n  CurrentNumberOfRecords = 1"
                      "\n  ElementName = " + row.elementName + "\n  LastChange = 3\n  MaxLogSize = 65536"
                      "\n  MaxNumberOfRecords = 1\n  MaxRecordSize = 65536\n  Name = QVK_ConfigLog_" + row.serial +
                      "\n  OverwritePolicy = 2\n  RecordLastChanged = 0\n  SizeOfHeader = 0\n  SizeOfRecordHeader = 0"
                      "\n  SystemName = " + row.sas,
                  body.substr(0, time));
        EXPECT_EQ("\n  isFrozen = false", body.substr(body.find('\n', time + 1)));
    }
    // The time of the last change is the time of the request: the host's clock, held at two
    // instants in turn.
    EXPECT_EQ(25u, logtest::property(itemWith(all.items, "SIM00000001\"\n"), "TimeOfLastChange").size());
    {
        envtest::HeldClock clock(1593599415250ULL);  // 2020-07-01 10:30:15.250 UTC
        auto timeOfLastChange = [this] {
            return logtest::property(itemWith(m_Host->enumerateInstances("root/qvk:QVK_ConfigLog").items,
                                              "SIM00000001\"\n"),
                                     "TimeOfLastChange");
        };
        EXPECT_EQ("20200701103015.250000+000", timeOfLastChange());
        clock.advance(20);
        EXPECT_EQ("20200701103015.270000+000", timeOfLastChange());
    }

    struct PathRow {
        const char* name;
        std::string path;
        int rc;
    } const paths[] = {
        {"exact", logPath("SIM00000001"), 0},
        // The look-up reads from the vendor code on; the log answers only to its own Name.
        {"text before the vendor code", "root/qvk:QVK_ConfigLog.Name=\"xQVK_ConfigLog_SIM00000001\"", 6},
        {"no vendor code", "root/qvk:QVK_ConfigLog.Name=\"_ConfigLog_SIM00000001\"", 6},
        {"an unknown serial number", logPath("SIM99999999"), 6},
    };
    for (PathRow const& row : paths) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.rc, m_Host->getInstance(row.path).rc);
    }
}

TEST_F(ConfigLogProviderTest, GetRecordWritesTheDocumentOfEachFamily) {
    start(SMALL_CARD);
    cimhost::Answer const answer = call("SIM00000001", "GetRecord", {"IterationIdentifier=0"});
    EXPECT_EQ("60,63,120,109,108", logtest::firstElements(outputs(answer)["RecordData"], 5));
    EXPECT_EQ(MIRROR_DOCUMENT, document("SIM00000001"));
    EXPECT_EQ(MIRROR_DOCUMENT, document("SIM00000001"));  // there is no end of the log
    EXPECT_EQ(NO_BATTERY_DOCUMENT, document("SIM00000002"));
    std::string const it = vxk::dtype::InternalController::getControllerSasAddress(IT_ID);
    EXPECT_EQ(INITIATOR_TARGET_DOCUMENT, document(it));

    // A controller whose collection fails (the integrated-RAID stand-in serves no distribution, a
    // refused configuration read) answers "4" with no output.
    std::string const ir = vxk::dtype::InternalController::getControllerSasAddress(IR_ID);
    for (bool inject : {false, true}) {
        SCOPED_TRACE(inject ? "refused configuration read" : "integrated-RAID controller");
        if (inject)
            adaptertest::SimCard::get().injectStatus(0, OP_CONFIG_READ, 0x03, 1);
        cimhost::Answer const failed = call(inject ? "SIM00000001" : ir, "GetRecord", {"IterationIdentifier=0"});
        EXPECT_EQ(0, failed.rc) << failed.message;
        EXPECT_EQ("4", returned(failed));
        EXPECT_TRUE(outputs(failed).empty());
    }
}

// Each call starts from a cleared record: a battery read that fails right after a document of a
// controller with a battery leaves the battery's elements empty, not the former call's values.
TEST_F(ConfigLogProviderTest, AFailedBatteryReadLeavesTheBatteryElementsEmpty) {
    start(SMALL_CARD);
    EXPECT_EQ(MIRROR_DOCUMENT, document("SIM00000001"));
    adaptertest::SimCard::get().injectStatus(0, OP_BBU_STATUS, 0x03, 1);
    std::string const without = document("SIM00000001");
    EXPECT_TRUE(contains(without, "<BATTERY_STATUS></BATTERY_STATUS><BATTERY_TEMP>0</BATTERY_TEMP>")) << without;
}

TEST_F(ConfigLogProviderTest, TheIdentifierIsAlwaysZero) {
    start(SMALL_CARD);
    struct Row {
        const char* name;
        const char* method;
        std::vector<std::string> args;
        int rc;
        std::string answer;   // return value when rc is 0
        std::string outputs;  // "name=value;" per output, when rc is 0
    } const rows[] = {
        {"first record", "PositionToFirstRecord", {}, 0, "0", "IterationIdentifier=0;"},
        {"at record 0", "PositionAtRecord", {"IterationIdentifier=0", "RecordNumber:sint64=0"}, 0, "0", "RecordNumber=0;"},
        {"at record 1", "PositionAtRecord", {"IterationIdentifier=0", "RecordNumber:sint64=1"}, 1, "", ""},
        {"at, no record number", "PositionAtRecord", {"IterationIdentifier=0"}, 4, "", ""},
        {"at, identifier 1", "PositionAtRecord", {"IterationIdentifier=1", "RecordNumber=0"}, 1, "", ""},
        {"at, no identifier", "PositionAtRecord", {"RecordNumber=0"}, 4, "", ""},
        {"cancel", "CancelIteration", {"IterationIdentifier=0"}, 0, "0", ""},
        {"cancel, identifier 1", "CancelIteration", {"IterationIdentifier=1"}, 1, "", ""},
        {"cancel, no identifier", "CancelIteration", {}, 4, "", ""},
        {"record, identifier 1", "GetRecord", {"IterationIdentifier=1"}, 4, "", ""},
        {"record, null identifier", "GetRecord", {"IterationIdentifier:null="}, 4, "", ""},
        {"record, no identifier", "GetRecord", {}, 4, "", ""},
        {"the event log's method", "clearlog", {}, 0, "1", ""},
    };
    for (auto const& row : rows) {
        SCOPED_TRACE(row.name);
        cimhost::Answer const answer = call("SIM00000001", row.method, row.args);
        EXPECT_EQ(row.rc, answer.rc) << answer.message;
        if (row.rc != 0)
            continue;
        EXPECT_EQ(row.answer, returned(answer));
        std::string out;
        for (auto const& [name, value] : outputs(answer))
            out += name + "=" + value + ";";
        EXPECT_EQ(row.outputs, out);
    }
    EXPECT_EQ(MIRROR_DOCUMENT.substr(0, 60), document("SIM00000001").substr(0, 60));  // "GETRECORD" below
    cimhost::Answer const upper = call("SIM00000001", "GETRECORD", {"IterationIdentifier=0"});
    EXPECT_EQ("0", returned(upper));

    // Called directly (the router asks for the instance first): a Name without "_ConfigLog_" and an
    // unknown serial number answer "controller not found" without asking any controller.
    cim::prov::smi13::dod::logs::ConfigLogProvider direct(nullptr);
    for (const char* name : {"SIM00000001", "QVK_ConfigLog_SIM99999999"}) {
        SCOPED_TRACE(name);
        cim::adap::CimObjectPath const path("", "root/qvk", "QVK_ConfigLog",
                                            {{"Name", cim::adap::CimValue(name, cim::adap::STRING)}});
        cim::adap::CimPropertyMap const in{{"IterationIdentifier", cim::adap::CimValue("0", cim::adap::STRING)}};
        cim::adap::CimPropertyMap out;
        uint32_t const before = adaptertest::SimCard::get().commandCount(0, OP_CONFIG_READ);
        try {
            direct.executeMethod(path, "GetRecord", in, out);
            ADD_FAILURE() << "no exception";
        } catch (cim::adap::CimException& e) {
            EXPECT_EQ(1, e.getErrorCode());
            EXPECT_EQ("controller not found", e.getErrorString());
        }
        EXPECT_TRUE(out.empty());
        EXPECT_EQ(before, adaptertest::SimCard::get().commandCount(0, OP_CONFIG_READ));
    }
}

// A document that does not fit its 65536 bytes is never written past them: GetRecord answers "4"
// with the document up to the last element that fitted.
TEST_F(ConfigLogProviderTest, ADocumentAboveItsSizeIsCutAndAnswersFailed) {
    std::string const large = manyDrives(200);
    start(large.c_str());
    cimhost::Answer const answer = call("SIM00000001", "GetRecord", {"IterationIdentifier=0"});
    EXPECT_EQ(0, answer.rc) << answer.message;
    EXPECT_EQ("4", returned(answer));
    auto const out = outputs(answer);
    EXPECT_EQ("0", out.at("IterationIdentifier"));
    EXPECT_EQ("60,63,120,109,108", logtest::firstElements(out.at("RecordData"), 5));
    std::string const text = logtest::bytesText(out.at("RecordData"));
    EXPECT_LE(text.size(), 65535u);
    EXPECT_GT(text.size(), 64000u);
    // It stays a well-formed document: the elements open at the cut are closed.
    EXPECT_EQ("</PHYSICAL_DRIVE></CONTROLLER>", text.substr(text.size() - 30));
    EXPECT_EQ(logtest::occurrences(text, "<PHYSICAL_DRIVE>"), logtest::occurrences(text, "</PHYSICAL_DRIVE>"));
    // The drives are the disks of the list, without its four enclosures.
    EXPECT_EQ(std::string::npos, text.find("<ID>250</ID>")) << "an enclosure listed as a drive";
    EXPECT_NE(std::string::npos, text.find("<PHYSICAL_DRIVE><INQUIRY>Vendor ID: SIMDISK")) << text.substr(0, 4000);
}

TEST_F(ConfigLogProviderTest, EightyDrivesStillFit) {
    std::string const card = manyDrives(80);
    start(card.c_str());
    std::string const text = document("SIM00000001");
    EXPECT_EQ("</CONTROLLER>", text.substr(text.size() - 13));
    EXPECT_EQ(0u, text.rfind("<?xml", 0));
    // PD_COUNT and the drive elements agree: the last drive is there, no enclosure is.
    EXPECT_NE(std::string::npos, text.find("<PD_COUNT>80</PD_COUNT>"));
    EXPECT_EQ(80u, logtest::occurrences(text, "<PHYSICAL_DRIVE>"));
    EXPECT_NE(std::string::npos, text.find("<ID>79</ID>"));
    for (const char* enclosure : {"<ID>250</ID>", "<ID>251</ID>"})
        EXPECT_EQ(std::string::npos, text.find(enclosure)) << enclosure;
}

} // namespace
