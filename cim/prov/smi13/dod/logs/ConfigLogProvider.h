#ifndef CIM_PROV_SMI13_DOD_LOGS_CONFIGLOGPROVIDER_H
#define CIM_PROV_SMI13_DOD_LOGS_CONFIGLOGPROVIDER_H

// Provider of "QVK_ConfigLog": one configuration log per controller, of every family
// ("QVK_ConfigLog_<serial number>"), a record log that holds exactly one record: an XML document
// of the controller, its firmware images, its volumes and its drives, built from the controller
// each time GetRecord reads it. The iteration identifier is always "0"; PositionToFirstRecord,
// PositionAtRecord and CancelIteration only check it. Written on the provider kit: the instance
// properties are rows over a snapshot of the controller; the methods are rows of a frame that
// lets GetRecord find its controller itself.
//
// Locks: none of its own. GetRecord looks its controller up under a read hold, releases it, then
// reads the configuration from the card into a record of its own (each call allocates one; two
// calls never share it) and writes the document.
//
// Threads: safe for concurrent use; the writers use no shared state.

#include "cim/prov/ProviderKit.h"
#include "cim/prov/smi13/dod/logs/LogFamily.h"
#include "vxk/dtype/InternalController.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace cim::prov::smi13::dod::logs {

// What a configuration log instance shows of its controller.
struct ConfigLogView {
    std::string sas;
    std::string serial;
    LogFamily family = LogFamily::INTEGRATED_RAID;
};

// The record text of a configuration log: written piece by piece into a fixed room. A piece that
// does not fit is left out, and so is everything after it: the text then holds the document up
// to the last piece that fitted, the elements still open closed after it (their closing tags are
// kept room for as each opens, so a cut text stays well-formed XML), and says it was cut. Never
// grows past its room. One thread at a time.
class ConfigLogText {
public:
    explicit ConfigLogText(std::size_t room) : m_Room(room) { m_Text.reserve(room < 4096 ? room : 4096); }

    // Appends `piece` whole, or nothing once a piece did not fit.
    void append(const std::string& piece);
    // Appends "<name>text</name>" the same way (a null name: the text alone).
    void appendElement(const char* name, const std::string& text);
    // Opens element `name` ("<name>") the same way; its "</name>" is written by close(), or by the
    // cut.
    void open(const char* name);
    // Closes the element opened last (nothing once the text was cut).
    void close();
    const std::string& text() const { return m_Text; }
    bool cut() const { return m_Cut; }

private:
    // Whether `size` more bytes fit beside the closing tags kept room for; else the text is cut.
    bool fits(std::size_t size);

    std::string m_Text;
    std::size_t m_Room;
    std::vector<std::string> m_Open;  // the open elements, innermost last
    std::size_t m_Closing = 0;        // bytes their closing tags take
    bool m_Cut = false;
};

class ConfigLogProvider : public cim::prov::kit::RowProvider<ConfigLogView> {
public:
    using Call = cim::prov::kit::MethodCall<cim::adap::CimObjectPath>;
    using Record = vxk::dtype::InternalController::_FW_CONFIGLOG_DATA;

    // Room of the record text in bytes, the terminating zero of its firmware-era buffer included:
    // the value of MaxLogSize and MaxRecordSize.
    static constexpr std::size_t MAX_LOG_SIZE = 65536;

    // Return values: the configuration log's own ("4" is failed here, "6" in the event log).
    static constexpr char RETURN_SUCCESS[] = "0";
    static constexpr char RETURN_NOT_SUPPORTED[] = "1";
    static constexpr char RETURN_FAILED[] = "4";
    static constexpr char PARAMETER_ITERID[] = "IterationIdentifier";
    static constexpr char PARAMETER_RECORDNO[] = "RecordNumber";
    static constexpr char PARAMETER_RECORDDATA[] = "RecordData";
    // What separates the vendor code from the serial number in the Name key.
    static constexpr char CONFIG_STR[] = "_ConfigLog_";

    explicit ConfigLogProvider(cim::prov::ProviderFacade* facade);
    ~ConfigLogProvider() override;

    cim::adap::CimValue executeMethod(const cim::adap::CimObjectPath& path, const std::string& methodName,
                                      const cim::adap::CimPropertyMap& inArgs,
                                      cim::adap::CimPropertyMap& outArgs) override;
    cim::prov::kit::Rows<cim::prov::kit::MethodSignature> methodSignatures() const override;

    // The methods (rows of the frame).
    cim::adap::CimValue getRecord(Call& call);
    cim::adap::CimValue positionToFirstRecord(Call& call);
    cim::adap::CimValue positionAtRecord(Call& call);
    cim::adap::CimValue cancelIteration(Call& call);

    // The document writers: the whole document of a controller-line controller, and the reduced
    // one of the integrated-RAID and initiator-target families. They read each text field up to
    // its first zero byte and never past the field, and write at most the entries a record holds
    // room for, whatever its count fields say.
    static void writeConfigLogQVXML(ConfigLogText& out, const Record& record);
    static void writeConfigLogRombControllerXML(ConfigLogText& out, const Record& record);
    // "<name>text</name>" and "<name>decimal</name>".
    static void writeStringXML(ConfigLogText& out, const char* name, const std::string& text);
    static void writeNumberXML(ConfigLogText& out, const char* name, unsigned long long value);
    // The summary of 96 bytes of standard INQUIRY data: "Vendor ID: ..., Product ID: ...,
    // Product Revision Level: ..., Vendor Specific Info: ...".
    static std::string PrintPDInquiryData(const unsigned char* inquiry);
    // Each byte as two upper-case hexadecimal digits and two blanks; empty for null data.
    static std::string HexDump(const unsigned char* data, int length);

protected:
    cim::prov::kit::ObjectList all() override;
    cim::prov::kit::ObjectList byKey(const cim::prov::kit::ParsedKey& key) override;
    ConfigLogView snapshot(fwk::dtype::RepositoryObject* object, cim::prov::kit::Request& request) override;
};

} // namespace cim::prov::smi13::dod::logs

#endif // CIM_PROV_SMI13_DOD_LOGS_CONFIGLOGPROVIDER_H
