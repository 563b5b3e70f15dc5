#ifndef FWK_DTYPE_JOBCOMPONENTATTRIBUTES_H
#define FWK_DTYPE_JOBCOMPONENTATTRIBUTES_H

// Attribute ids every job object stores that the job base (fwk::dtype::JobComponent) reads or
// writes itself. Each is written once, here; the job classes' table of every id
// (vxk/dtype/JobAttributes.h) takes these five from here.
// Constants only: any thread.

namespace fwk::dtype {

inline constexpr int JOB_ID_KEY = 0;  // the job's number, an integer
// When the job started, in the controller's seconds (an integer): a finished job expires by it.
inline constexpr int JOB_START_TIME_KEY = 1;
// The text that names the element the job works on, and the job's state (a CIM JobState number,
// JobStates): what JobComponent::activeElementKey is made of.
inline constexpr int JOB_AFFECTED_ELEMENT_KEY = 4;
inline constexpr int JOB_STATE_KEY = 5;
inline constexpr int JOB_ERROR_CODE_KEY = 6;

} // namespace fwk::dtype

#endif // FWK_DTYPE_JOBCOMPONENTATTRIBUTES_H
