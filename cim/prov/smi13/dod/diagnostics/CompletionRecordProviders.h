#ifndef CIM_PROV_SMI13_DOD_DIAGNOSTICS_COMPLETIONRECORDPROVIDERS_H
#define CIM_PROV_SMI13_DOD_DIAGNOSTICS_COMPLETIONRECORDPROVIDERS_H

// Providers of "QVK_DiskDefaultCompletionRecord" and "QVK_SelfCheckCompletionRecord": how one
// diagnostic run ended, one record per job the run left (a self-check job once it has ended).
// Bounded with their jobs: a record goes when its job goes (vxk/dtype/JobComponents.h), so a
// controller shows at most as many as it keeps finished jobs.
//
// Threads: no state of their own. Instance requests run under the template's read hold; the
// self-check record's RecordData (the description of the run's completion event) is read from the
// card after the hold is released, for getInstance and enumeration only.

#include "cim/prov/ProviderKit.h"
#include "cim/prov/smi13/dod/diagnostics/DiagnosticSupport.h"

#include <string>
#include <vector>

namespace cim::prov::smi13::dod::diagnostics {

// What a completion record shows of its job.
struct CompletionView : DiagRecordView {
    std::string creationTime;                  // CIM datetime
    std::vector<std::string> sequenceNumbers;  // self-check: the run's result events, ascending
    std::string recordData;
};

class DiskDefaultCompletionRecordProvider : public cim::prov::kit::RowProvider<CompletionView> {
public:
    static constexpr const char* RESULTS = "2";
    static constexpr const char* DIAGNOSTIC_COMPLETE = "Disk default diagnostic complete";
    static constexpr const char* COMPLETION_STATE = "CompletionState";
    static constexpr const char* STATE_OK = "2";
    static constexpr const char* STATE_FAILED = "5";
    static constexpr const char* ATTR_CREATION_TIME_STAMP = "CreationTimeStamp";

    explicit DiskDefaultCompletionRecordProvider(cim::prov::ProviderFacade* dispatcher);

protected:
    // Every disk default diagnostic job, whatever its state.
    cim::prov::kit::ObjectList all() override;
    // The job of that number, when it has completed (state 7).
    cim::prov::kit::ObjectList byKey(const cim::prov::kit::ParsedKey& key) override;
    CompletionView snapshot(fwk::dtype::RepositoryObject* object, cim::prov::kit::Request& request) override;
};

class SelfCheckCompletionRecordProvider : public cim::prov::kit::RowProvider<CompletionView> {
public:
    explicit SelfCheckCompletionRecordProvider(cim::prov::ProviderFacade* dispatcher);

    // A job whose result events are missing is left out of collections (ERROR trace), not the
    // whole answer.
    bool skipsUnfillableObjects() const override { return true; }

protected:
    // The self-check jobs that have ended (state above 6).
    cim::prov::kit::ObjectList all() override;
    // The ended job whose number stands before the first "_" of the key.
    cim::prov::kit::ObjectList byKey(const cim::prov::kit::ParsedKey& key) override;
    CompletionView snapshot(fwk::dtype::RepositoryObject* object, cim::prov::kit::Request& request) override;
    bool readsCard() const override { return true; }
    // RecordData: the description of the first of the run's events with code 217.
    void readCard(CompletionView& view) override;
};

} // namespace cim::prov::smi13::dod::diagnostics

#endif // CIM_PROV_SMI13_DOD_DIAGNOSTICS_COMPLETIONRECORDPROVIDERS_H
