#ifndef CIM_PROV_SMI13_DOD_VENDOR_VEXKITCMDPROVIDER_H
#define CIM_PROV_SMI13_DOD_VENDOR_VEXKITCMDPROVIDER_H

// QVK_VexKitCmd: stored raw command requests. A client creates a request under an InstanceID of
// its own (command type and command required; target fields, parameter, data size and data bytes
// optional), has the raw command service run it, reads the results ("DataSize", "ReturnCode",
// "PData") back, changes it and deletes it. Values are stored as read (a decimal integer, no range
// check) and reported as signed decimals. Requests are not persisted and raise no indications.
//
// The requests live under one system of their own (vxk::dtype::CommandRequests), made with the
// first request: every look-up by InstanceID, enumeration, modification and deletion finds them
// there. Storing, changing and deleting need no pass-through switch; running them does.
//
// Threads: stateless; safe for concurrent use. Each create, modify or delete is one update
// transaction; look-ups take their own read hold and release it before the transaction.

#include "cim/prov/ProviderKit.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace cim::prov::smi13::dod::vendor {

struct CommandRequestView {
    std::string instanceId;
    std::map<int, long long> values;  // the integral attributes the request holds, by attribute id
    std::vector<long long> data;      // the data bytes as stored
};

class VexKitCmdProvider : public cim::prov::kit::RowProvider<CommandRequestView> {
public:
    explicit VexKitCmdProvider(cim::prov::ProviderFacade* dispatcher);
    ~VexKitCmdProvider() override;

    std::unique_ptr<cim::adap::CimObjectPath> createInstance(const cim::adap::CimObjectPath& path,
                                                             const cim::adap::CimInstance& instance) override;
    std::unique_ptr<cim::adap::CimObjectPath> updateInstance(const cim::adap::CimObjectPath& path,
                                                             const cim::adap::CimInstance& instance) override;
    void deleteInstance(const cim::adap::CimObjectPath& path) override;
    // What a creation reads: the InstanceID and the request's properties, each one value of the
    // class's type but the data bytes (an array). A modification declares none: it answers every
    // failure with its own "update operation failed".
    cim::prov::kit::Rows<cim::prov::kit::ParameterRow> writtenProperties(bool creation) const override;

protected:
    // Every stored request; with a key, the request of that InstanceID.
    cim::prov::kit::ObjectList all() override;
    cim::prov::kit::ObjectList byKey(const cim::prov::kit::ParsedKey& key) override;
    CommandRequestView snapshot(fwk::dtype::RepositoryObject* object, cim::prov::kit::Request& request) override;
};

} // namespace cim::prov::smi13::dod::vendor

#endif // CIM_PROV_SMI13_DOD_VENDOR_VEXKITCMDPROVIDER_H
