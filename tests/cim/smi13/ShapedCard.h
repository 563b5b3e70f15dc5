#ifndef TESTS_CIM_SMI13_SHAPEDCARD_H
#define TESTS_CIM_SMI13_SHAPEDCARD_H

// The simulated card shaped to show what its topology alone does not: jobs of every kind with the
// calls that started them, a self-check run, drives shown as a CD-ROM and a tape drive, a foreign
// drive, a spare pair, a controller supporting security with an image waiting for activation and
// a generated setting. Made as discovery and the event handler make them, through the provider
// in `host` where a client would ask for it. Built for the default topology's controller 0 (its
// drives 0 to 11 in enclosure 252); fails the calling test (gtest assertions) when the card is
// not so.
//
// Threads: the test's thread, while no other request runs.

#include "standins/cimhost/CimHost.h"

namespace vxk::dtype {
class PhysicalDrive;
} // namespace vxk::dtype

namespace cardtest {

// A job of every kind that the default association table ties to a volume, a pool, an extent, a
// drive or the controller, on controller 0, and a self-check run on the card.
void addJobsOfEveryKind(cimhost::Host& host);
// The ends the default topology lacks (see above).
void shapeCard(cimhost::Host& host);
// The stored drive `deviceId` of controller `controllerId`, or null.
vxk::dtype::PhysicalDrive* driveOf(unsigned controllerId, long long deviceId);

} // namespace cardtest

#endif // TESTS_CIM_SMI13_SHAPEDCARD_H
