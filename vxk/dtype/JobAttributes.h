#ifndef VXK_DTYPE_JOBATTRIBUTES_H
#define VXK_DTYPE_JOBATTRIBUTES_H

// Attribute ids of the job classes (vxk/dtype/JobComponents.h), one name for each id a class
// stores. Every class begins with the six common ids; most classes then share one layout, and the
// classes that place their ids otherwise have a namespace of their own. Each id is written once,
// here: the classes' name tables, traits and KEY_ constants, and every folder that reads the
// attributes, take their values from these names.
// Constants only: any thread.

#include "fwk/dtype/JobComponentAttributes.h"

namespace vxk::dtype::jobattr {

// The id a class's traits give for an attribute the class lacks.
inline constexpr int NO_KEY = -1;

// Every job class; the job base reads the job's number and writes its error code itself.
inline constexpr int JOB_ID = fwk::dtype::JOB_ID_KEY;
inline constexpr int START_TIME = fwk::dtype::JOB_START_TIME_KEY;
inline constexpr int COMPLETION_TIME = 2;
inline constexpr int PERCENT_COMPLETE = 3;
inline constexpr int AFFECTED_ELEMENT = fwk::dtype::JOB_AFFECTED_ELEMENT_KEY;
inline constexpr int JOB_STATE = fwk::dtype::JOB_STATE_KEY;
// Every class, on a job whose element is a volume: the identity of the volume it was made for
// (VirtualDisk::identityOf), a text, so that a start tells it from a volume made later on the same
// target id. Off every class's own layout, and without a name row; a job stored before jobs kept
// it has none.
inline constexpr int VOLUME_IDENTITY = 20;

// The layout of the rebuild, bad-block scan, secure erase, initialisation, reconstruction and
// pool expansion jobs; the remaining time is 12 in every class that keeps one.
inline constexpr int ERROR_CODE = fwk::dtype::JOB_ERROR_CODE_KEY;
inline constexpr int IN_PARAM = 7;
inline constexpr int OUT_PARAM = 8;
inline constexpr int RETURN_CODE = 9;
inline constexpr int METHOD_NAME = 10;
inline constexpr int LAST_STATE_CHANGE = 11;
inline constexpr int REMAINING_TIME = 12;

// The copyback job: its two drives come before the method record.
namespace copyback {
inline constexpr int SOURCE_DRIVE = 6;  // the source drive's DiskExtent DeviceID
inline constexpr int DEST_DRIVE = 7;    // the destination drive's
inline constexpr int ERROR_CODE = 8;
inline constexpr int IN_PARAM = 9;
inline constexpr int OUT_PARAM = 10;
inline constexpr int RETURN_CODE = 11;
inline constexpr int LAST_STATE_CHANGE = 13;
inline constexpr int METHOD_NAME = 14;  // off 12, which the remaining time keeps
} // namespace copyback

// The background initialisation job: no method record.
namespace bgi {
inline constexpr int LAST_STATE_CHANGE = 7;
} // namespace bgi

// The consistency check job: the pool's OID comes before the method record.
namespace cc {
inline constexpr int POOL_OID = 7;
inline constexpr int IN_PARAM = 8;
inline constexpr int OUT_PARAM = 9;
inline constexpr int RETURN_CODE = 10;
inline constexpr int METHOD_NAME = 11;
inline constexpr int LAST_STATE_CHANGE = 13;  // off 12, which the remaining time keeps
} // namespace cc

// The controller self check job: no remaining time.
namespace selfcheck {
inline constexpr int TEST_DURATION = 7;
inline constexpr int SEQ_NUM = 8;
inline constexpr int IN_PARAM = 9;
inline constexpr int OUT_PARAM = 10;
inline constexpr int RETURN_CODE = 11;
inline constexpr int METHOD_NAME = 12;
inline constexpr int LAST_STATE_CHANGE = 13;
} // namespace selfcheck

// The drive's default diagnostic job: no remaining time.
namespace diskdiag {
inline constexpr int TEST_DURATION = 7;
inline constexpr int IN_PARAM = 8;
inline constexpr int OUT_PARAM = 9;
inline constexpr int RETURN_CODE = 10;
inline constexpr int METHOD_NAME = 11;
inline constexpr int LAST_STATE_CHANGE = 12;
inline constexpr int CREATION_TIMESTAMP = 13;
} // namespace diskdiag

} // namespace vxk::dtype::jobattr

#endif // VXK_DTYPE_JOBATTRIBUTES_H
