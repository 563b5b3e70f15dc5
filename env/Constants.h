#ifndef ENV_CONSTANTS_H
#define ENV_CONSTANTS_H

// Header constants of the platform layer that every source of the system sees with the same
// values: vendor and OEM words, storage library names, CIM namespaces, file names, and the CIM
// datetime / interval formats. Trace constants are in env/Trace.h.
//
// The texts are std::string objects built when the library is loaded; a static initializer in a
// file that includes this header may use them. Each name is a reference to a string made once and
// never destroyed: the process's end runs no destructor of it, so a thread that still runs while
// exit() does (the event thread, a request the server admitted) reads it intact.

#include <string>

namespace env {

// Vendor prefix of every CIM class name; identity of the system-log entries.
inline const std::string& VENDOR_STRING = *new std::string("QVK");
// The build's OEM word; "KLX" selects the OEM way of finding the configuration directory.
inline const std::string& OEM = *new std::string("QVK");
// Blank-separated base names of the storage libraries loaded at start-up.
inline const std::string& LIBRARY_NAMES = *new std::string("veltolib veltolibtj");
// The provider's version text: the project's version, as the build sets it (project() in the
// top-level CMakeLists.txt).
extern const char BUILD_VERSION[];
inline const std::string& VERSION_STRING = *new std::string(BUILD_VERSION);
inline const std::string& INTERNAL_NAMESPACE = *new std::string("root/qvk");
inline const std::string& INDICATION_NAMESPACE = *new std::string("root/qvk");
inline const std::string& INTERNAL_NAMESPACE_12 = *new std::string("");
inline const std::string& EXTERNAL_NAMESPACE = *new std::string("root/QvkArray13");
inline const std::string& EXTERNAL_SOFTWARE_IDENTITY = *new std::string("ZuvizAZI-ROzividar");
// The interop namespace differs by build: the CIM server's on Linux, WMI's on Windows.
#ifdef _WIN32
inline const std::string& INTEROP_NAMESPACE = *new std::string("root/InterOp");
#else
inline const std::string& INTEROP_NAMESPACE = *new std::string("root/PG_InterOp");
#endif
inline const std::string& OEM_NAMESPACE = *new std::string("root/ZOZED");
inline const std::string& KELMIR_INDICATIONS = *new std::string("false");
// Name of the persisted repository file in the data directory.
inline const std::string& REPOSITORY_FILE = *new std::string("repository.xml");
inline const std::string& OWNER_ENTITY = *new std::string("");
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
