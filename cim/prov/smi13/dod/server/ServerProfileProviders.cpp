/*
 * Answers get, enumerate and name requests for four classes through one request template, which
 * reaches the concrete provider by a static cast. Overloaded helpers hide the one difference
 * between the classes: NameSpaceProvider works on one entry per namespace and passes that name to
 * its fillers, while the other three run once with an empty entry that is ignored. Each provider
 * contributes a key filler and a non-key filler that write into a property map local to the
 * request. Host and namespace are completed for the enumerating operations but not for
 * getInstance.
 */
#include "cim/prov/smi13/dod/server/ServerProfileProviders.h"

#include "cim/adap/CimCatch.h"
#include "cim/adap/CimValue.h"
#include "cim/prov/ProviderFacade.h"
#include "cim/prov/smi13/DodConstant.h"
#include "env/Constants.h"
#include "env/FunctionLogger.h"
#include "env/QelaException.h"
#include "env/System.h"
#include "env/Trace.h"

namespace cim::prov::smi13::dod::server {

// The CIM data model this file is written in.
using namespace cim::adap;

namespace {

constexpr char SERVER_ALLOCATION_FAILURE[] = "Memory allocation failure";
// The object manager's ElementName: the vendor text, written here rather than read from
// env::VENDOR_STRING.
constexpr char SERVER_OBJECT_MANAGER_ELEMENT_NAME[] = "QVK";
constexpr char SERVER_NAME_FORMAT[] = "Hostname or IP Address.";
constexpr char SERVER_OTHER_MECHANISM[] = "WMI";

// Joins vendor text, underscore and word at call time: with the vendor text "QVK", the word
// "NameSpace" gives "QVK_NameSpace".
std::string serverClassName(const std::string& word) { return env::VENDOR_STRING + UNDERSCORE + word; }

// Fixes the type to STRING. Properties of another type must not go through here, which is why the
// fillers emplace booleans and single UINT16 values directly.
void serverText(CimPropertyMap& properties, const std::string& name, const std::string& text) {
    properties.emplace(name, CimValue(text, CimValueType::STRING));
}

// A UINT16 array: an empty value that receives each element.
void serverNumbers(CimPropertyMap& properties, const std::string& name,
                   const std::vector<std::string>& elements) {
    // A list of one element also goes through addValue instead of the constructor for a single
    // value, so a property such as OperationalStatus keeps its array form whether it has one
    // element or two.
    CimValue value;
    for (std::string const& element : elements)
        value.addValue(element, CimValueType::UINT16);
    properties.emplace(name, value);
}

// The entries of a provider's instance list: one unnamed entry, or the namespace names.
template <typename P>
std::vector<std::string> serverEntries(P&) {
    // One empty string, not an empty vector: the enumerations loop over the entries, so an empty
    // vector would list no instance at all.
    return {std::string()};
}
// A plain function is preferred to a template when both match equally well, so NameSpaceProvider
// lands here. This works because the callers pass Derived&; through a base reference the general
// version would be chosen.
std::vector<std::string> serverEntries(NameSpaceProvider&) { return NameSpaceProvider::namespaceNames(); }

// The entry a getInstance answers: the namespace provider's is the path's "Name".
template <typename P>
std::string serverRequestEntry(P&, const CimObjectPath&) {
    // A placeholder: the general serverKeys and serverNonKeys drop the entry they are given.
    return std::string();
}
std::string serverRequestEntry(NameSpaceProvider&, const CimObjectPath& path) {
    // The text travels through serverKeys into populateKeyAttributes and comes back as the
    // instance's own Name property; namespaceNames() is not consulted.
    return path.getKey(NAME).getValue();
}

// The unnamed entry parameter gives both overloads the same call shape, so the request template
// can pass an entry without knowing which class it serves.
template <typename P>
void serverKeys(P& provider, CimPropertyMap& properties, const std::string&) {
    provider.populateKeyAttributes(properties);
}
void serverKeys(NameSpaceProvider& provider, CimPropertyMap& properties, const std::string& entry) {
    provider.populateKeyAttributes(properties, entry);
}

// The same pairing as serverKeys. A new provider with fillers of one parameter needs no overload
// of its own.
template <typename P>
void serverNonKeys(P& provider, CimPropertyMap& properties, const std::string&) {
    provider.populateNonKeyAttributes(properties);
}
void serverNonKeys(NameSpaceProvider& provider, CimPropertyMap& properties, const std::string& entry) {
    provider.populateNonKeyAttributes(properties, entry);
}

} // namespace

// ---------------------------------------------------------------- the request template

template <typename Derived>
std::unique_ptr<CimInstance> ServerProfileProvider<Derived>::getInstance(const CimObjectPath& path) {
    // Declared outside the lambda because the call site, the traces and the checks all take their
    // name from it.
    env::FunctionLogger fl(std::string(Derived::loggerPrefix()) + "::getInstance");
    // The fillers run inside this lambda so that whatever they throw is converted at the boundary;
    // work moved in front of it would lose that conversion.
    return cim::adap::cimBoundary(QVK_CALL_SITE(fl.name()), CimExceptionStep::KEEP_CODE, [&]() {
        env::Trace::traceDebugFormat("%s - one instances from the provider", fl.name());
        // Valid because each provider derives from this template with itself as the argument. The
        // concrete type is also what selects the right helper overload.
        Derived& self = static_cast<Derived&>(*this);
        std::string const entry = serverRequestEntry(self, path);
        CimPropertyMap properties;
        serverKeys(self, properties, entry);
        serverNonKeys(self, properties, entry);
        // The request path is used directly: serverWhere() is not called and no keys are set on
        // it, so an absent host or namespace is not filled in here as it is in the enumerations.
        auto instance = std::make_unique<CimInstance>(path, properties);
        QVK_VERIFY(instance != nullptr, fl.name(), SERVER_ALLOCATION_FAILURE);
        return instance;
    });
}

namespace {

// The host and namespace that enumerations fill in where the request path has none.
struct ServerWhere {
    std::string host;
    std::string nameSpace;
};

// Host and namespace are settled independently: a path with host "h1" and no namespace keeps "h1"
// and takes the dispatcher's namespace. With a null dispatcher, a missing namespace stays empty.
// The name argument serves the traces only.
ServerWhere serverWhere(const char* name, const CimObjectPath& path, ProviderFacade* dispatcher) {
    ServerWhere where{path.getHost(), path.getNameSpace()};
    if (where.host.empty())
        where.host = env::System::getHostName();
    env::Trace::traceDebugFormat("%s -   Using hostname: %s", name, where.host.c_str());
    if (where.nameSpace.empty() && dispatcher != nullptr)
        where.nameSpace = dispatcher->getNameSpace();
    env::Trace::traceDebugFormat("%s -   Using namespace: %s", name, where.nameSpace.c_str());
    return where;
}

} // namespace

// Settles host and namespace once, then builds one instance per entry: two for NameSpaceProvider,
// one for each of the others.
template <typename Derived>
std::unique_ptr<CimInstances> ServerProfileProvider<Derived>::enumerateInstances(
    const CimObjectPath& path) {
    env::FunctionLogger fl(std::string(Derived::loggerPrefix()) + "::enumerateInstances");
    return cim::adap::cimBoundary(QVK_CALL_SITE(fl.name()), CimExceptionStep::KEEP_CODE, [&]() {
        env::Trace::traceDebugFormat("%s:   Input path = %s", fl.name(), path.toStr(false).c_str());
        auto instances = std::make_unique<CimInstances>();
        QVK_VERIFY(instances != nullptr, fl.name(), SERVER_ALLOCATION_FAILURE);
        ServerWhere const where = serverWhere(fl.name(), path, getDispatcher());
        Derived& self = static_cast<Derived&>(*this);
        for (std::string const& entry : serverEntries(self)) {
            // A fresh map per entry, so the Name and other properties of one namespace cannot
            // carry over into the next.
            CimPropertyMap properties;
            serverKeys(self, properties, entry);
            // Starting from a copy keeps the requested class name and any keys the caller sent;
            // host and namespace are then replaced by the settled values.
            CimObjectPath newPath(path);
            newPath.setHost(where.host);
            newPath.setNameSpace(where.nameSpace);
            // Has to come before serverNonKeys: at this point the map holds only keys, while
            // afterwards it also holds properties such as ElementName, which do not belong in a
            // path.
            newPath.setKeys(properties);
            env::Trace::traceDebugFormat("%s:   newPath  = %s", fl.name(),
                                         newPath.toStr(false).c_str());
            serverNonKeys(self, properties, entry);
            auto instance = std::make_unique<CimInstance>(newPath, properties);
            QVK_VERIFY(instance != nullptr, fl.name(), SERVER_ALLOCATION_FAILURE);
            instances->push_back(std::move(instance));
        }
        return instances;
    });
}

// Follows the same entries as enumerateInstances but calls only the key filler, so no non-key
// property is computed.
template <typename Derived>
std::unique_ptr<CimInstanceNames> ServerProfileProvider<Derived>::instanceNames(
    const CimObjectPath& path) {
    env::FunctionLogger fl(std::string(Derived::loggerPrefix()) + "::instanceNames");
    return cim::adap::cimBoundary(QVK_CALL_SITE(fl.name()), CimExceptionStep::KEEP_CODE, [&]() {
        env::Trace::traceDebugFormat("%s -   Input path = %s", fl.name(), path.toStr(false).c_str());
        auto names = std::make_unique<CimInstanceNames>();
        QVK_VERIFY(names != nullptr, fl.name(), SERVER_ALLOCATION_FAILURE);
        ServerWhere const where = serverWhere(fl.name(), path, getDispatcher());
        Derived& self = static_cast<Derived&>(*this);
        for (std::string const& entry : serverEntries(self)) {
            // Starts from an empty path, unlike enumerateInstances, so keys in the request do not
            // reach the names.
            auto name = std::make_unique<CimObjectPath>();
            QVK_VERIFY(name != nullptr, fl.name(), SERVER_ALLOCATION_FAILURE);
            CimPropertyMap keys;
            serverKeys(self, keys, entry);
            name->setHost(where.host);
            name->setNameSpace(where.nameSpace);
            // The path takes the class name as requested, while the CreationClassName key set next
            // comes from the provider itself.
            name->setClassName(path.getClassName());
            name->setKeys(keys);
            env::Trace::traceDebugFormat("%s:    name = %s", fl.name(), name->toStr(false).c_str());
            names->push_back(std::move(name));
        }
        return names;
    });
}

// The template's member functions are defined in this source file and the header declares these
// instantiations extern. A further provider needs a line in both places, or its users will not
// link.
template class ServerProfileProvider<ComputerSystemProvider>;
template class ServerProfileProvider<NameSpaceProvider>;
template class ServerProfileProvider<ObjectManagerProvider>;
template class ServerProfileProvider<ObjectManagerCommunicationMechanismProvider>;

// ---------------------------------------------------------------- QVK_ComputerSystem

ComputerSystemProvider::ComputerSystemProvider(ProviderFacade* owner)
    : ServerProfileProvider(owner) {}

ComputerSystemProvider::~ComputerSystemProvider() = default;

std::string ComputerSystemProvider::getCreationClassName() {
    return serverClassName(PROPERTY_COMPUTERSYSTEM);
}

// Name is the local host name even when the request path names another host: on a machine called
// "srv1", a path with host "h1" keeps "h1" as its host but gets "srv1" as the Name key.
void ComputerSystemProvider::populateKeyAttributes(CimPropertyMap& properties) {
    serverText(properties, CREATIONCLASSNAME, getCreationClassName());
    serverText(properties, NAME, env::System::getHostName());
}

void ComputerSystemProvider::populateNonKeyAttributes(CimPropertyMap& properties) {
    serverText(properties, ELEMENTNAME, env::System::getHostName());
    serverNumbers(properties, OPERATIONALSTATUS, {OPERATIONALSTATUS_OK});
    serverText(properties, NAMEFORMAT, SERVER_NAME_FORMAT);
}

// ---------------------------------------------------------------- QVK_NameSpace

NameSpaceProvider::NameSpaceProvider(ProviderFacade* owner) : ServerProfileProvider(owner) {}

NameSpaceProvider::~NameSpaceProvider() = default;

std::string NameSpaceProvider::getCreationClassName() {
    return serverClassName(NAMESPACE_CLASS_WORD);
}

// Built from the same word as ComputerSystemProvider::getCreationClassName(). The two must stay
// equal, because this key refers to that instance.
std::string NameSpaceProvider::getSystemCreationClassName() {
    return serverClassName(PROPERTY_COMPUTERSYSTEM);
}

// Has to equal ObjectManagerProvider::getCreationClassName() for the same reason.
std::string NameSpaceProvider::getObjectManagerCreationClassName() {
    return serverClassName(OBJECTMANAGER_CLASS_WORD);
}

// Drives both enumerations: a name added here adds an instance and an instance name, in this
// order.
std::vector<std::string> NameSpaceProvider::namespaceNames() {
    return {env::INTEROP_NAMESPACE, env::INTERNAL_NAMESPACE};
}

// The first five keys are the same for every namespace, so Name alone tells the instances apart.
void NameSpaceProvider::populateKeyAttributes(CimPropertyMap& properties, std::string nameSpace) {
    serverText(properties, SYSTEMCREATIONCLASSNAME, getSystemCreationClassName());
    serverText(properties, SYSTEMNAME, env::System::getHostName());
    serverText(properties, OBJECTMANAGERCREATIONCLASSNAME, getObjectManagerCreationClassName());
    serverText(properties, OBJECTMANAGERNAME, OBJECT_MANAGER_NAME);
    serverText(properties, CREATIONCLASSNAME, getCreationClassName());
    serverText(properties, NAME, nameSpace);
}

// The namespace is ignored because all namespaces share the same class type and version; the
// parameter keeps the signature that serverNonKeys calls.
void NameSpaceProvider::populateNonKeyAttributes(CimPropertyMap& properties, std::string) {
    properties.emplace(CLASSTYPE, CimValue(CLASSTYPE_CIM, CimValueType::UINT16));
    serverText(properties, CLASSTYPEVERSION, CLASSTYPEVERSION_VALUE);
}

// ---------------------------------------------------------------- QVK_ObjectManager

ObjectManagerProvider::ObjectManagerProvider(ProviderFacade* owner) : ServerProfileProvider(owner) {}

ObjectManagerProvider::~ObjectManagerProvider() = default;

std::string ObjectManagerProvider::getCreationClassName() {
    return serverClassName(OBJECTMANAGER_CLASS_WORD);
}

std::string ObjectManagerProvider::getSystemCreationClassName() {
    return serverClassName(PROPERTY_COMPUTERSYSTEM);
}

// Name is the constant that NameSpaceProvider writes as ObjectManagerName, so a namespace's keys
// lead to this instance. Changing one without the other breaks that link.
void ObjectManagerProvider::populateKeyAttributes(CimPropertyMap& properties) {
    serverText(properties, SYSTEMCREATIONCLASSNAME, getSystemCreationClassName());
    serverText(properties, SYSTEMNAME, env::System::getHostName());
    serverText(properties, CREATIONCLASSNAME, getCreationClassName());
    serverText(properties, NAME, OBJECT_MANAGER_NAME);
}

void ObjectManagerProvider::populateNonKeyAttributes(CimPropertyMap& properties) {
    serverText(properties, ELEMENTNAME, SERVER_OBJECT_MANAGER_ELEMENT_NAME);
    // An object manager named "X" at version "1.2" is described as "X Version 1.2".
    serverText(properties, DESCRIPTION, OBJECT_MANAGER_NAME + " Version " + env::VERSION_STRING);
    serverNumbers(properties, OPERATIONALSTATUS, {OPERATIONALSTATUS_OK, OPERATIONALSTATUS_INSERVICE});
    // A constant, not a measured state.
    properties.emplace(STARTED, CimValue(cim::adap::BOOLEAN_TRUE, CimValueType::BOOLEAN));
}

// ---------------------------------------------------------------- QVK_ObjectManagerCommunicationMechanism

ObjectManagerCommunicationMechanismProvider::ObjectManagerCommunicationMechanismProvider(
    ProviderFacade* owner)
    : ServerProfileProvider(owner) {}

ObjectManagerCommunicationMechanismProvider::~ObjectManagerCommunicationMechanismProvider() = default;

std::string ObjectManagerCommunicationMechanismProvider::getCreationClassName() {
    return serverClassName(COMMUNICATION_MECHANISM_CLASS_WORD);
}

std::string ObjectManagerCommunicationMechanismProvider::getSystemCreationClassName() {
    return serverClassName(PROPERTY_COMPUTERSYSTEM);
}

// Uses the same four key names as ObjectManagerProvider; CreationClassName and Name distinguish
// the two.
void ObjectManagerCommunicationMechanismProvider::populateKeyAttributes(CimPropertyMap& properties) {
    serverText(properties, SYSTEMCREATIONCLASSNAME, getSystemCreationClassName());
    serverText(properties, SYSTEMNAME, env::System::getHostName());
    serverText(properties, CREATIONCLASSNAME, getCreationClassName());
    serverText(properties, NAME, COMMUNICATION_MECHANISM_NAME);
}

void ObjectManagerCommunicationMechanismProvider::populateNonKeyAttributes(
    CimPropertyMap& properties) {
    // The code says only that the mechanism is another one, so the description set next has to
    // carry the actual text, "WMI". Change the two together.
    properties.emplace(COMMUNICATIONMECHANISM,
                       CimValue(COMMUNICATIONMECHANISM_OTHER, CimValueType::UINT16));
    serverText(properties, OTHERCOMMUNICATIONMECHANISMDESCRIPTION, SERVER_OTHER_MECHANISM);
    serverNumbers(properties, FUNCTIONALPROFILESSUPPORTED, FUNCTIONALPROFILES);
    properties.emplace(MULTIPLEOPERATIONSSUPPORTED,
                       CimValue(cim::adap::BOOLEAN_FALSE, CimValueType::BOOLEAN));
    serverNumbers(properties, AUTHENTICATIONMECHANISMSSUPPORTED, {AUTHENTICATION_BASIC});
    serverNumbers(properties, ADVERTISETYPES, {ADVERTISE_NOT_ADVERTISED});
}

} // namespace cim::prov::smi13::dod::server
