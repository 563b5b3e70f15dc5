#ifndef CIM_PROV_SMI13_DOD_DIAGNOSTICS_SERVICERECORDPROVIDERS_H
#define CIM_PROV_SMI13_DOD_DIAGNOSTICS_SERVICERECORDPROVIDERS_H

// Providers of "QVK_DiskDefaultServiceRecord" and "QVK_SelfCheckServiceRecord": the outcome of a
// diagnostic run as service records. A disk record stands for one disk default diagnostic job (did
// the drive pass); a self-check record for one result event of an ended self-check job (the
// event's description, code and time).
//
// Threads: no state of their own. Instance requests run under the template's read hold; the
// self-check record's event is read from the card after the hold is released, for getInstance and
// enumeration only (a name listing reads no event).

#include "cim/prov/ProviderKit.h"
#include "cim/prov/smi13/dod/diagnostics/DiagnosticSupport.h"

#include <string>

namespace cim::prov::smi13::dod::diagnostics {

// What a service record shows.
struct ServiceRecordView : DiagRecordView {
    // self-check: the result event's sequence number and what the card answers for it
    std::string sequenceNumber;
    std::string eventDescription;
    std::string eventCode;
    std::string eventTime;  // CIM datetime, empty for a time stamp of 0
};

class DiskDefaultServiceRecordProvider : public cim::prov::kit::RowProvider<ServiceRecordView> {
public:
    static constexpr const char* TEST_PASSED = "Test passed";
    static constexpr const char* TEST_FAILED = "Test failed";
    static constexpr const char* RESULTS = "2";

    explicit DiskDefaultServiceRecordProvider(cim::prov::ProviderFacade* dispatcher);

protected:
    // Every disk default diagnostic job, whatever its state.
    cim::prov::kit::ObjectList all() override;
    // The first job of that number, when it has completed (state 7).
    cim::prov::kit::ObjectList byKey(const cim::prov::kit::ParsedKey& key) override;
    ServiceRecordView snapshot(fwk::dtype::RepositoryObject* object, cim::prov::kit::Request& request) override;
};

class SelfCheckServiceRecordProvider : public cim::prov::kit::DetailProvider<ServiceRecordView> {
public:
    explicit SelfCheckServiceRecordProvider(cim::prov::ProviderFacade* dispatcher);

    // A record whose event the card no longer returns is left out of an enumeration, not the
    // whole answer.
    bool skipsUnfillableObjects() const override { return true; }

protected:
    // One record per controller and sequence number that ended self-check jobs hold, listed once
    // for the first job (in repository order) that holds it, whatever other jobs hold it too.
    cim::prov::kit::ObjectList all() override;
    // "<SAS>_<sequence number>": the first ended job holding that number, among the jobs of the
    // controller of that SAS address when there is one, else among all jobs.
    cim::prov::kit::ObjectList byKey(const cim::prov::kit::ParsedKey& key) override;
    bool readsCard() const override { return true; }
    // The record's event, read through its controller. An event the card no longer returns names
    // no record: CimException code 6 (a get answers not found, an enumeration leaves it out).
    void readCard(ServiceRecordView& view) override;
};

} // namespace cim::prov::smi13::dod::diagnostics

#endif // CIM_PROV_SMI13_DOD_DIAGNOSTICS_SERVICERECORDPROVIDERS_H
