#ifndef CIM_PROV_SMI13_DOD_SERVER_SERVERPROFILEPROVIDERS_H
#define CIM_PROV_SMI13_DOD_SERVER_SERVERPROFILEPROVIDERS_H

// The four classes of the server profile that the Windows deliverable answers for its own
// namespace: the hosting computer system, the CIM namespaces, the object manager and its
// communication mechanism. Their instances are built from constants and the local host name on
// every request; the providers read neither the repository nor a controller and keep no state.
// Only veltoint13wmi_32 files them in its internal dispatcher.
//
// getInstance answers the one instance under the request path exactly as received (nothing is
// compared; the namespace provider echoes the requested "Name"); enumerateInstances and
// instanceNames fill in the host (local host name when the path has none) and the namespace (the
// dispatcher's when the path has none), and add the computed keys the path does not already hold.
// Create, modify, delete and methods keep the base's "not supported" answer.
//
// Failures leave as cim::adap::CimException: an env::QelaException keeps its code and texts,
// anything else becomes code 1 "Unexpected system exception".
//
// Threads: stateless; any operation may run on several request threads at once.

#include "cim/adap/CimInstance.h"
#include "cim/adap/CimInstances.h"
#include "cim/adap/CimObjectPath.h"
#include "cim/prov/Provider.h"
#include "env/Lasting.h"

#include <memory>
#include <string>
#include <vector>

namespace cim::prov::smi13::dod::server {

// ---- NameSpaceProvider ----
inline const std::string& NAMESPACE_CLASS_WORD = env::lastingText("NameSpace");
inline const std::string& OBJECTMANAGERNAME = env::lastingText("ObjectManagerName");
inline const std::string& OBJECTMANAGERCREATIONCLASSNAME = env::lastingText("ObjectManagerCreationClassName");
inline const std::string& CLASSTYPE = env::lastingText("ClassType");
inline const std::string& CLASSTYPEVERSION = env::lastingText("ClassTypeVersion");
inline const std::string& CLASSTYPE_CIM = env::lastingText("2");
inline const std::string& CLASSTYPEVERSION_VALUE = env::lastingText("2.26");

// ---- ObjectManagerCommunicationMechanismProvider ----
inline const std::string& COMMUNICATION_MECHANISM_CLASS_WORD = env::lastingText("ObjectManagerCommunicationMechanism");
inline const std::string& COMMUNICATION_MECHANISM_NAME = env::lastingText("Vantrel : Quorvan ObjectManager : WMI");
inline const std::string& COMMUNICATIONMECHANISM = env::lastingText("CommunicationMechanism");
inline const std::string& OTHERCOMMUNICATIONMECHANISMDESCRIPTION = env::lastingText("OtherCommunicationMechanismDescription");
inline const std::string& FUNCTIONALPROFILESSUPPORTED = env::lastingText("FunctionalProfilesSupported");
inline const std::string& MULTIPLEOPERATIONSSUPPORTED = env::lastingText("MultipleOperationsSupported");
inline const std::string& AUTHENTICATIONMECHANISMSSUPPORTED = env::lastingText("AuthenticationMechanismsSupported");
inline const std::string& ADVERTISETYPES = env::lastingText("AdvertiseTypes");
inline const std::string& COMMUNICATIONMECHANISM_OTHER = env::lastingText("1");
inline const std::vector<std::string>& FUNCTIONALPROFILES = env::lasting(std::vector<std::string>{"2", "3", "5", "6", "7", "9"});
inline const std::string& AUTHENTICATION_BASIC = env::lastingText("3");
inline const std::string& ADVERTISE_NOT_ADVERTISED = env::lastingText("2");

// ---- ObjectManagerProvider ----
inline const std::string& OBJECTMANAGER_CLASS_WORD = env::lastingText("ObjectManager");
inline const std::string& STARTED = env::lastingText("Started");

// The request operations of all four, written once; `Derived` supplies its instance list and the
// two fillers.
template <typename Derived>
class ServerProfileProvider : public cim::prov::Provider {
public:
    using cim::prov::Provider::Provider;

    // A new instance on the request path with the class's properties.
    std::unique_ptr<cim::adap::CimInstance> getInstance(const cim::adap::CimObjectPath& path) override;
    // One new instance per entry of the instance list.
    std::unique_ptr<cim::adap::CimInstances> enumerateInstances(
        const cim::adap::CimObjectPath& path) override;
    // One new path (keys only, the requested class name) per entry of the instance list.
    std::unique_ptr<cim::adap::CimInstanceNames> instanceNames(
        const cim::adap::CimObjectPath& path) override;
};

class ComputerSystemProvider final : public ServerProfileProvider<ComputerSystemProvider> {
public:
    explicit ComputerSystemProvider(cim::prov::ProviderFacade* owner);
    ~ComputerSystemProvider() override;
    // "QVK_ComputerSystem".
    std::string getCreationClassName() override;
    void populateKeyAttributes(cim::adap::CimPropertyMap& properties);
    void populateNonKeyAttributes(cim::adap::CimPropertyMap& properties);

    static const char* loggerPrefix() { return "ComputerSystemProvider"; }
};

class NameSpaceProvider final : public ServerProfileProvider<NameSpaceProvider> {
public:
    explicit NameSpaceProvider(cim::prov::ProviderFacade* owner);
    ~NameSpaceProvider() override;
    // "QVK_NameSpace".
    std::string getCreationClassName() override;
    // "QVK_ComputerSystem".
    std::string getSystemCreationClassName();
    // "QVK_ObjectManager".
    std::string getObjectManagerCreationClassName();
    void populateKeyAttributes(cim::adap::CimPropertyMap& properties, std::string nameSpace);
    void populateNonKeyAttributes(cim::adap::CimPropertyMap& properties, std::string nameSpace);
    // The namespaces listed: the interop namespace, then the internal one.
    static std::vector<std::string> namespaceNames();

    static const char* loggerPrefix() { return "NameSpaceProvider"; }
};

class ObjectManagerProvider final : public ServerProfileProvider<ObjectManagerProvider> {
public:
    explicit ObjectManagerProvider(cim::prov::ProviderFacade* owner);
    ~ObjectManagerProvider() override;
    // "QVK_ObjectManager".
    std::string getCreationClassName() override;
    // "QVK_ComputerSystem".
    std::string getSystemCreationClassName();
    void populateKeyAttributes(cim::adap::CimPropertyMap& properties);
    void populateNonKeyAttributes(cim::adap::CimPropertyMap& properties);

    static const char* loggerPrefix() { return "ObjectManagerProvider"; }
};

class ObjectManagerCommunicationMechanismProvider final
    : public ServerProfileProvider<ObjectManagerCommunicationMechanismProvider> {
public:
    explicit ObjectManagerCommunicationMechanismProvider(cim::prov::ProviderFacade* owner);
    ~ObjectManagerCommunicationMechanismProvider() override;
    // "QVK_ObjectManagerCommunicationMechanism".
    std::string getCreationClassName() override;
    // "QVK_ComputerSystem".
    std::string getSystemCreationClassName();
    void populateKeyAttributes(cim::adap::CimPropertyMap& properties);
    void populateNonKeyAttributes(cim::adap::CimPropertyMap& properties);

    static const char* loggerPrefix() { return "ObjectManagerCommunicationMechanismProvider"; }
};

extern template class ServerProfileProvider<ComputerSystemProvider>;
extern template class ServerProfileProvider<NameSpaceProvider>;
extern template class ServerProfileProvider<ObjectManagerProvider>;
extern template class ServerProfileProvider<ObjectManagerCommunicationMechanismProvider>;

} // namespace cim::prov::smi13::dod::server

#endif // CIM_PROV_SMI13_DOD_SERVER_SERVERPROFILEPROVIDERS_H
