#include "env/Constants.h"

namespace env {

// Fixed when this file is compiled, that is when the platform library is built.
#ifdef _WIN32
extern const char BUILD_DATE[] = "&(date /t)";
#else
extern const char BUILD_DATE[] = __DATE__ " " __TIME__;
#endif

// Constant initialised, so VERSION_STRING (built from it at load) never meets it unset.
extern const char BUILD_VERSION[] = QVK_VERSION_TEXT;

} // namespace env
