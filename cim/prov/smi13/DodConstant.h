#ifndef CIM_PROV_SMI13_DODCONSTANT_H
#define CIM_PROV_SMI13_DODCONSTANT_H

// The shared CIM vocabulary of the Host Hardware RAID profile providers: property, method and
// parameter names, value-map codes as decimal text, class words and composed class names, display
// texts and a few integers, all in cim::prov::smi13::dod. Providers name these constants instead
// of writing the texts themselves. The rows are in DodConstantTable.inc; DodConstant.cpp holds
// the only definition of each, so every reader sees one object per name.
//
// The text constants are built during the library's static initialisation (the composed class
// names after the vendor string they start with) and are never written afterwards: any thread may
// read them without a lock once a CIM request can run. They are never destroyed either (each is a
// reference to a lasting text, env/Lasting.h), so a thread still running while the process
// ends reads them intact. No other source reads them during its own static initialisation.
//
// BLOCK_SIZE is the exception: the logical block size in bytes that the storage providers store
// before they turn block counts into byte sizes. Inside a request it is the request's own
// (kit::Request::blockSize(); every routed operation runs in a request scope, which starts at 0),
// so concurrent requests for drives of 512-byte and 4096-byte sectors never see each other's
// value, nor a request what an earlier one left. Code that runs outside any request keeps a value
// per thread.

#include "env/Lasting.h"

#include <cstdint>
#include <string>
#include <vector>

namespace cim::prov::smi13::dod {

#define DOD_TEXT(name, value, rule) extern const std::string& name;
#define DOD_POINTER(name, value) extern const char* const name;
#define DOD_COMPOSED(name, suffix) extern const std::string& name;
#define DOD_INT(name, value) extern const std::int32_t name;
#include "cim/prov/smi13/DodConstantTable.inc"
#undef DOD_TEXT
#undef DOD_POINTER
#undef DOD_COMPOSED
#undef DOD_INT

// The block size of the calling thread's request: assigning stores it in the open request scope's
// Request, reading gives it back (0 until a provider of the request stored one). Outside any
// scope, the calling thread's own value (0 on a thread that stored none).
class PerThreadBlockSize {
public:
    PerThreadBlockSize& operator=(std::uint32_t value);
    operator std::uint32_t() const;
};

// Logical block size in bytes of the object the current request handles; 0 until a provider of
// this request stored one. Per request (see above).
extern PerThreadBlockSize BLOCK_SIZE;
// Forgets the block size the calling thread stored (its request's, or outside any request its
// own).
void resetBlockSize();

// Vendor property names of the integrated-RAID and initiator-target controller instances.
inline const std::string& CONTROLLER_TYPE = env::lastingText("ControllerType");
inline const std::string& CONTROLLER_LIFE_CURVE_STATUS = env::lastingText("ControllerLifeCurveStatus");
inline const std::string& CONTROLLER_SSD_LIFE_LEFT = env::lastingText("ControllerSSDLifeLeft");
inline const std::string& CONTROLLER_TEMPERATURE = env::lastingText("ControllerTemperature");
inline const std::string& AUX_POW_PRESENT = env::lastingText("AuxilaryPowerPresent");
inline const std::string& DD_STATUS = env::lastingText("DDStatus");
inline const std::string& MAX_CONFIGURABLE_NVDRAM_SIZE = env::lastingText("MaxConfigureableSizeInMB");
inline const std::string& MIN_CONFIGURABLE_NVDRAM_SIZE = env::lastingText("MinConfigureableSizeInMB");
inline const std::string& CURRENT_CONFIGURED_NVDRAM_SIZE = env::lastingText("CurrentConfiguredTotalSizeinMB");
inline const std::string& CURRENT_PIO_SIZE = env::lastingText("CurrentProgrammableIOSizeInMB");

// How a text constant's name derives from its value (see DodConstantTable.inc).
enum class DodNameRule { A, B, NONE };

// One text constant of the table, for code that walks the whole vocabulary.
struct DodTextRow {
    const char* name;
    const std::string* value;
    DodNameRule rule;
};

// Every DOD_TEXT and DOD_COMPOSED row in table order; built on first use.
const std::vector<DodTextRow>& dodTextTable();
// The number of DOD_INT rows.
std::size_t dodIntegerCount();

} // namespace cim::prov::smi13::dod

#endif // CIM_PROV_SMI13_DODCONSTANT_H
