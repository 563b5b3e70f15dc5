#include "env/Constants.h"

namespace env {

// Fixed when this file is compiled, that is when the platform library is built.
extern const char BUILD_DATE[] = __DATE__ " " __TIME__;

} // namespace env
