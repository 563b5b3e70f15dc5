#ifndef CIM_PROV_SMI13_DOD_DIAGNOSTICS_SELFCHECKSETTINGRECORDPROVIDER_H
#define CIM_PROV_SMI13_DOD_DIAGNOSTICS_SELFCHECKSETTINGRECORDPROVIDER_H

// Provider of "QVK_SelfCheckSettingRecord": the settings each self-check run was made with, one
// record per self-check job in any state. Its InstanceID is the job number (a completion record's
// Job) and its SystemName the controller's SAS address (its self-check log's InstanceID).
//
// Threads: no state of its own. Instance requests run under the template's read hold; nothing here
// reaches the card.

#include "cim/prov/ProviderKit.h"

#include <string>

namespace cim::prov::smi13::dod::diagnostics {

struct SettingRecordView {
    std::string jobId;
    std::string sas;
    std::string elementName;
};

class SelfCheckSettingRecordProvider : public cim::prov::kit::RowProvider<SettingRecordView> {
public:
    explicit SelfCheckSettingRecordProvider(cim::prov::ProviderFacade* dispatcher);

    // A job whose controller is gone is left out of collections (ERROR trace), not the whole answer.
    bool skipsUnfillableObjects() const override { return true; }

protected:
    cim::prov::kit::ObjectList all() override;
    cim::prov::kit::ObjectList byKey(const cim::prov::kit::ParsedKey& key) override;
    SettingRecordView snapshot(fwk::dtype::RepositoryObject* object, cim::prov::kit::Request& request) override;
    SettingRecordView keySnapshot(fwk::dtype::RepositoryObject* object, cim::prov::kit::Request& request) override;
};

} // namespace cim::prov::smi13::dod::diagnostics

#endif // CIM_PROV_SMI13_DOD_DIAGNOSTICS_SELFCHECKSETTINGRECORDPROVIDER_H
