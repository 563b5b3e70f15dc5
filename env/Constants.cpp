#include "env/Constants.h"

namespace env {

// Fixed when this file is compiled, that is when the platform library is built.
extern const char BUILD_DATE[] = __DATE__ " " __TIME__;

// Constant initialised, so VERSION_STRING (built from it at load) never meets it unset.
extern const char BUILD_VERSION[] = QVK_VERSION_TEXT;

} // namespace env
