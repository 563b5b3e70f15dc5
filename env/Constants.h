#ifndef ENV_CONSTANTS_H
#define ENV_CONSTANTS_H

// Header constants of the platform layer that every source of the system sees with the same
// values: vendor and OEM words, storage library names, CIM namespaces, file names, and the CIM
// datetime / interval formats. Trace constants are in env/Trace.h.
//
// The texts are std::string objects built when the library is loaded; a static initializer in a
// file that includes this header may use them.

#include <string>

namespace env {

// Vendor prefix of every CIM class name; identity of the system-log entries.
inline const std::string VENDOR_STRING = "QVK";
// The build's OEM word; "KLX" selects the OEM way of finding the configuration directory.
inline const std::string OEM = "QVK";
// Blank-separated base names of the storage libraries loaded at start-up.
inline const std::string LIBRARY_NAMES = "veltolib veltolibtj";
// The provider's version text: the project's version, as the build sets it (project() in the
// top-level CMakeLists.txt).
extern const char BUILD_VERSION[];
inline const std::string VERSION_STRING = BUILD_VERSION;
inline const std::string INTERNAL_NAMESPACE = "root/qvk";
inline const std::string INDICATION_NAMESPACE = "root/qvk";
inline const std::string INTERNAL_NAMESPACE_12 = "";
inline const std::string EXTERNAL_NAMESPACE = "root/QvkArray13";
inline const std::string EXTERNAL_SOFTWARE_IDENTITY = "ZuvizAZI-ROzividar";
// The interop namespace differs by build: the CIM server's on Linux, WMI's on Windows.
#ifdef _WIN32
inline const std::string INTEROP_NAMESPACE = "root/InterOp";
#else
inline const std::string INTEROP_NAMESPACE = "root/PG_InterOp";
#endif
inline const std::string OEM_NAMESPACE = "root/ZOZED";
inline const std::string KELMIR_INDICATIONS = "false";
// Name of the persisted repository file in the data directory.
inline const std::string REPOSITORY_FILE = "repository.xml";
inline const std::string OWNER_ENTITY = "";
// Date and time of the build, "Mmm dd yyyy hh:mm:ss" (the Windows build: the text "&(date /t)"). A plain character array (constant
// initialised) because it is set by one source file when the platform library is built.
extern const char BUILD_DATE[];

// Buffer size for one CIM datetime or interval text: 25 characters and the terminating zero.
inline constexpr int DATE_TIME_LENGTH = 26;
// Buffer size for one trace time stamp: 19 characters and the terminating zero.
inline constexpr int TIME_FORMAT_LENGTH = 20;

// CIM datetime: year, month, day, hour, minute, second, microseconds, sign, offset minutes.
inline constexpr char DATE_TIME_FORMAT[] = "%04d%02d%02d%02d%02d%02d.%06d%c%03d";
// CIM interval: days, hours, minutes, seconds, microseconds, ':', 0.
inline constexpr char TIME_INTERVAL_FORMAT[] = "%08d%02d%02d%02d.%06d%c%03d";

} // namespace env

#endif // ENV_CONSTANTS_H
