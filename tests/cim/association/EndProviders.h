#ifndef TESTS_CIM_ASSOCIATION_ENDPROVIDERS_H
#define TESTS_CIM_ASSOCIATION_ENDPROVIDERS_H

// Test-only end providers for the association tests: one provider class per end class whose real
// provider is not built yet, each serving a fixed list of instances that the test sets. Paths keep
// their keys as STRING values, as the CIM server hands them back; a request's host and namespace
// (or the dispatcher's namespace) are put on every copy.
//
// Threads: the instance lists are set before start-up and only read by requests.

#include "cim/adap/CimInstance.h"
#include "cim/adap/CimInstances.h"
#include "cim/prov/Provider.h"
#include "cim/prov/smi13/ProviderRows.h"

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace assoctest {

// Instances by lower-case class word.
std::map<std::string, std::vector<cim::adap::CimInstance>>& endInstances();

// Adds an instance of `className` ("QVK_" and the word) with the given keys and further
// properties (the keys are properties too); all values are STRING.
void addEnd(const std::string& className,
            const std::vector<std::pair<std::string, std::string>>& keys,
            const std::vector<std::pair<std::string, std::string>>& properties = {});

// The managed system of a test instance: the text of its property "System" (none without one).
fwk::dtype::OID systemNamed(const std::string& text);

// How often the end providers were asked for every instance of a class and for those of one
// system, by lower-case class word ("<word>" and "<word> in <system>"); counted under a lock,
// read and cleared by a test while no request runs.
std::map<std::string, int>& endRequests();

// The classes (by lower-case class word) whose end provider finds its instances of every system
// from the values of one property (enumerateEveryInstanceRelatedBy), and that property's name in
// lower case; a request of it counts as "<word> related". Set by a test while no request runs.
std::map<std::string, std::string>& relatedEverywhere();

class EndProvider : public cim::prov::Provider {
public:
    EndProvider(cim::prov::ProviderFacade* dispatcher, std::string className);
    std::unique_ptr<cim::adap::CimInstances> enumerateInstances(
        const cim::adap::CimObjectPath& path) override;
    // The system named by the property "System" of the instance `path` names.
    bool systemOf(const cim::adap::CimObjectPath& path, fwk::dtype::OID& system) override;
    // The instances whose "System" names `system`, and those without one.
    std::unique_ptr<cim::adap::CimInstances> enumerateInstancesOfSystem(const cim::adap::CimObjectPath& path,
                                                                        const fwk::dtype::OID& system) override;
    // For the property relatedEverywhere() names for the class: the instances, in listing order,
    // whose value of it equals one of `values` in any case, or is empty; false for any other.
    bool enumerateEveryInstanceRelatedBy(const cim::adap::CimObjectPath& path, const std::string& property,
                                         const std::vector<std::string>& values,
                                         std::unique_ptr<cim::adap::CimInstances>& found) override;
    std::unique_ptr<cim::adap::CimInstanceNames> instanceNames(
        const cim::adap::CimObjectPath& path) override;
    // A copy of the instance whose path equals `path` (stored path on the left), or null; an
    // instance with a property "FailGet" fails with CIM status 6 instead, one with a property
    // "FailGetAfter" (a number n) from its (n+1)th get on (deleted after n looks).
    std::unique_ptr<cim::adap::CimInstance> getInstance(const cim::adap::CimObjectPath& path) override;
    std::string getCreationClassName() override { return m_ClassName; }

private:
    std::unique_ptr<cim::adap::CimInstance> located(const cim::adap::CimInstance& stored,
                                                   const cim::adap::CimObjectPath& request);
    std::string m_ClassName;
};

// Dispatcher rows for end providers of the classes QVK_QuorvanHBA, QVK_PortController,
// QVK_DiskDrive, QVK_StoragePool and QVK_StorageVolume, and of the test-only specific association
// provider QVK_TestMember (StoragePool.InstanceID to StorageVolume.StoragePool_InstanceID, roles
// Collection / Member) and the test-only three-ended QVK_TestPath (PortController.SystemName,
// StorageVolume.StoragePool_InstanceID, StoragePool.InstanceID; roles Initiator, Target,
// LogicalUnit).
cim::prov::smi13::ProviderRows endProviderRows();

} // namespace assoctest

#endif // TESTS_CIM_ASSOCIATION_ENDPROVIDERS_H
