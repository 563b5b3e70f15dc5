#ifndef VXK_ADAP_VEXKITADAPTERCONSTANTS_H
#define VXK_ADAP_VEXKITADAPTERCONSTANTS_H

// Constants of the storage adapter that code outside the adapter uses as well.
//
// Constants only; read from any thread.

namespace vxk::adap {

// Test duration, as decimal text, of the drive-diagnostic job that a drive self check creates.
inline constexpr char TEST_DURATION_DEFAULT_DIAGNOSTIC[] = "5";

}  // namespace vxk::adap

#endif  // VXK_ADAP_VEXKITADAPTERCONSTANTS_H
