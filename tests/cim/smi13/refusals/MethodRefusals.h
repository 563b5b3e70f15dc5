#ifndef TESTS_CIM_SMI13_REFUSALS_METHODREFUSALS_H
#define TESTS_CIM_SMI13_REFUSALS_METHODREFUSALS_H

// How each extrinsic method answers an argument a client got wrong, as that method's own rules
// give it: tables of requests through the CIM host over the simulated card with every feature
// (tests/cim/smi13/AllFeaturesCard.h, the integrated-RAID stand-in's controllers beside it), each
// with the answer due, the trace line due, and nothing changed on the card. Each table is written
// from the method's own rules, never from the declarations the dispatcher checks, so that a wrong
// code or a lost trace shows. One table per group of classes (one source file each:
// ConfigurationServiceRefusals.cpp, ...), run by MethodRefusalsTest.cpp over one card.
//
// Placeholders in a row's target and arguments, resolved over the card before the row runs:
//   {C:<class path>}            the first instance of the class on controller 0 (its SAS address
//                               500605B000000000 in the path), else the first listed
//   {C:<class path>#<n>}        the n-th (from 0) instance of the class on controller 0
//   {C:<class path>~<text>}     the first instance whose path holds <text>
//   {sandbox}                   the test's temporary directory (files a row names live there)
// e.g. "InPool:ref={C:root/qvk:QVK_StoragePool}". A placeholder that names no instance fails its
// row.
//
// Threads: the test's thread.

#include <string>
#include <vector>

namespace refusaltest {

// A trace line due: its level ("ERROR", "WARN", "INFO", "DEBUG") and its text as the rules write
// it, "%s" standing for any text (the function's name, a value); the pieces between the "%s" must
// appear in one line of that level, in order.
struct TraceDue {
    const char* level;
    const char* text;
};

// One request of a table.
struct RefusalRow {
    const char* name;                    // what is wrong, e.g. "TheElement: missing"
    const char* target;                  // the instance invoked, usually a placeholder
    const char* method;                  // as a client spells it
    std::vector<std::string> arguments;  // the host's argument texts (CimHost.h), placeholders in them
    // The answer due: a method return code ("5"), or "status <n>" for a CIM status (the request
    // failed), optionally followed by ": <text>" that the status message must hold.
    const char* answer;
    std::vector<TraceDue> traces;        // the lines due (none: nothing is checked of the trace)
    // The fault the row sends, for the sweep of every declared argument shape
    // (MethodRefusalsTest.cpp): the parameter and one of "missing", "NULL", "an array for one
    // value", "an empty array for one value", "one value for an array", "an array without
    // elements", "a value of the wrong type" (a value of a type other than the declared one, of
    // any type for a parameter declared as any), "a text that is no path" (for a parameter read as
    // a path); null for a row of another kind.
    const char* parameter = nullptr;
    const char* fault = nullptr;
};

// One CreateInstance or ModifyInstance of a table: the properties a client sent wrong.
struct WriteRow {
    const char* name;                     // what is wrong, e.g. "InstanceID: an array for one value"
    bool creation;                        // CreateInstance (of `target`, a class path) or ModifyInstance
    const char* target;                   // the class path created, or the instance modified (placeholders)
    std::vector<std::string> properties;  // the host's argument texts (CimHost.h), placeholders in them
    // The answer due: "ok" (the request succeeded), or "status <n>[: <text>]" as a RefusalRow's.
    const char* answer;
    std::vector<TraceDue> traces;
};

// The tables of creations and modifications.
std::vector<WriteRow> writeRefusals();

// The tables, one per group of classes.
std::vector<RefusalRow> configurationServiceRefusals();
std::vector<RefusalRow> poolAndVolumeRefusals();
std::vector<RefusalRow> spareDriveAndJobRefusals();
std::vector<RefusalRow> logDiagnosticAndVendorRefusals();
std::vector<RefusalRow> controllerAndSoftwareRefusals();

} // namespace refusaltest

#endif // TESTS_CIM_SMI13_REFUSALS_METHODREFUSALS_H
