#ifndef CIM_PROV_SMI13_DOD_PORTS_SASINITIATOR_SASCONNECTORPROVIDER_H
#define CIM_PROV_SMI13_DOD_PORTS_SASINITIATOR_SASCONNECTORPROVIDER_H

// Provider of "QVK_SASConnector": every SAS connector of every controller (one Connector object
// each), Tag "<controller SAS>_<connector index>", with its name, whether it is internal or
// external, and the controller's SAS address as SystemName (which the SAS/SATA ports share).
//
// Threads: no state of its own; runs under the template's read lock.

#include "cim/prov/ProviderKit.h"

#include <string>

namespace cim::prov::smi13::dod::ports::sasinitiator {

// What an instance shows of its Connector object.
struct ConnectorView {
    std::string sas;    // the controller's SAS address; empty when no Controller object has its id
    std::string index;  // the connector's index, decimal
    std::string name;
    long long location = 0;  // 2 internal, 3 external
};

class SASConnectorProvider : public cim::prov::kit::RowProvider<ConnectorView> {
public:
    explicit SASConnectorProvider(ProviderFacade* dispatcher);
    ~SASConnectorProvider() override;

    bool skipsUnfillableObjects() const override { return true; }

protected:
    cim::prov::kit::ObjectList all() override;
    // The Tag split at its first "_": the controller's SAS address before it, the index read after
    // it as atoi reads (a Tag without "_" is both). No list when no controller has the address.
    cim::prov::kit::ObjectList byKey(const cim::prov::kit::ParsedKey& key) override;
    ConnectorView snapshot(fwk::dtype::RepositoryObject* object, cim::prov::kit::Request& request) override;
};

} // namespace cim::prov::smi13::dod::ports::sasinitiator

#endif // CIM_PROV_SMI13_DOD_PORTS_SASINITIATOR_SASCONNECTORPROVIDER_H
