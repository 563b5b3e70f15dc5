// Stand-ins for the two pieces of tandersvc that talk to the machine: the WMI query for storage
// providers and the event log. Linked only into test builds (tandersvc_seamed.exe and the test
// programs); the product links WmiProviderQuery.cpp and EventLogReport.cpp in their place.
//
// The provider query reads C:\vantrel\standin\providers.txt at every pass, lines of:
//   limit <seconds>            how long the lookup polls (120 when not given)
//   fail open | fail query     the WMI step that fails
//   <Manufacturer>|<Name>      one MSFT_StorageProvider
// and sets the named event "TanderProviderQueried" at every pass when a test made it (a test in
// another process learns so that the lookup runs).
// Event-log entries are appended to C:\vantrel\standin\eventlog.txt as
//   <information|error> <source>|<text>
// A process whose first entry finds the named event "TanderStandinEndRelease" (made by a test)
// holds its end, after wmain has returned, until the event is set (two minutes at most): the
// service manager's answer to the control that stopped the service is then sent before the
// process ends (tandertest::ServiceEndHold).
#pragma once

// Number of query passes since the process started.
int StandinProviderQueryPasses();
