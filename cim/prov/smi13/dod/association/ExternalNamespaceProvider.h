#ifndef CIM_PROV_SMI13_DOD_ASSOCIATION_EXTERNALNAMESPACEPROVIDER_H
#define CIM_PROV_SMI13_DOD_ASSOCIATION_EXTERNALNAMESPACEPROVIDER_H

// The provider of the OEM's host computer system (class RODAZU_ComputerSystem, which the CIM
// server's OEM namespace serves), filed in both dispatchers under "rodazu_computersystem". It is
// an association provider with an empty table: it pairs nothing, and answers enumeration and
// GetInstance of the host class with the one process-wide copy that start-up hands it
// (addHostComputerSystem), stamped with the InstanceID of the "Host Hardware RAID" profile.
//
// Threads: the held instance is written only on the start-up path, before requests are served;
// request threads only copy it.

#include "cim/adap/CimInstance.h"
#include "cim/adap/CimInstances.h"
#include "cim/adap/CimObjectPath.h"
#include "cim/prov/AssociationProvider.h"

#include <memory>
#include <string>

namespace cim::prov::smi13::dod::association {

class ExternalNamespaceProvider : public AssociationProvider {
public:
    // `dispatcher` is borrowed: the owning dispatcher. Files no row.
    explicit ExternalNamespaceProvider(ProviderFacade* dispatcher);
    ~ExternalNamespaceProvider() override;

    // "<vendor>_ExternalNamespace".
    std::string getCreationClassName() override;
    // A copy of the held instance when the path's class names it (any letter case), else empty.
    // Failures leave as CimException status 1.
    std::unique_ptr<cim::adap::CimInstances> enumerateInstances(const cim::adap::CimObjectPath& path) override;
    // A copy of the held instance when the path's class is exactly its class (keys are not
    // compared); null when nothing is held or the class differs.
    std::unique_ptr<cim::adap::CimInstance> getInstance(const cim::adap::CimObjectPath& path) override;
    // The held instance is no association instance: references and associators are always empty.
    std::unique_ptr<cim::adap::CimInstances> References(const cim::adap::CimObjectPath& rootPath,
                                                        const cim::adap::CimObjectPath& assocClass,
                                                        std::string role) override;
    std::unique_ptr<cim::adap::CimInstances> Associators(const cim::adap::CimObjectPath& rootPath,
                                                         const cim::adap::CimObjectPath& assocClass,
                                                         const std::string& resultClass, std::string role,
                                                         std::string resultRole) override;

    // Replaces the held host computer system by a copy of `instance` (the caller keeps it), with
    // the local host name in its path and the property RegisteredProfile_InstanceID
    // ("<vendor>:Host Hardware RAID_1.2.0") set. Failures pass to the caller.
    static void addHostComputerSystem(cim::adap::CimInstance& instance);

    // Empty until addHostComputerSystem is called.
    static cim::adap::CimInstance& m_HostComputerSystem;

private:
    void populateXRefTable();
};

} // namespace cim::prov::smi13::dod::association

#endif // CIM_PROV_SMI13_DOD_ASSOCIATION_EXTERNALNAMESPACEPROVIDER_H
