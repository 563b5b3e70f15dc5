#include "fwk/rep/RepositoryQueryIntf.h"

#include "env/QelaException.h"

namespace fwk {
namespace rep {

RepositoryQueryIntf* RepositoryQueryIntf::m_RepositoryQueryIntf_Instance = nullptr;

namespace {

// Called outside the repository's lifetime the facade fails a check instead of dereferencing null.
RepositoryQueryIntf* queryInstance() {
    QVK_VERIFY(RepositoryQueryIntf::m_RepositoryQueryIntf_Instance != nullptr,
               "RepositoryQueryIntf", "Invalid m_RepositoryQueryIntf_Instance");
    return RepositoryQueryIntf::m_RepositoryQueryIntf_Instance;
}

} // namespace

fwk::dtype::RepositoryObject* RepositoryQueryIntf::getInstance(fwk::dtype::OID oid, bool refresh) {
    return queryInstance()->getInstanceImpl(oid, refresh);
}

RepositoryObjectList* RepositoryQueryIntf::getAllTopLevelSystems() {
    return queryInstance()->getAllTopLevelSystemsImpl();
}

RepositoryObjectList* RepositoryQueryIntf::getJobs(fwk::dtype::TopLevelSystem* system) {
    return queryInstance()->getJobsImpl(system);
}

RepositoryObjectList* RepositoryQueryIntf::getAllExpiredObjects() {
    return queryInstance()->getAllExpiredObjectsImpl();
}

RepositoryObjectList* RepositoryQueryIntf::getAllObjectsByType(std::type_info const& type) {
    return queryInstance()->getAllObjectsByTypeImpl(type);
}

RepositoryObjectList* RepositoryQueryIntf::getAllObjectsByType(std::string typeName) {
    return queryInstance()->getAllObjectsByTypeImpl(typeName);
}

RepositoryObjectList* RepositoryQueryIntf::getAllObjectsByType(fwk::dtype::TopLevelSystem* system,
                                                               std::type_info const& type) {
    return queryInstance()->getAllObjectsByTypeImpl(system, type);
}

RepositoryObjectList* RepositoryQueryIntf::getAllObjectsByType(fwk::dtype::TopLevelSystem* system,
                                                               std::string typeName) {
    return queryInstance()->getAllObjectsByTypeImpl(system, typeName);
}

RepositoryObjectList* RepositoryQueryIntf::getObjectsByAttribute(
    fwk::dtype::ValueAttribute const& value, int key, std::type_info const& type) {
    return queryInstance()->getObjectsByAttributeImpl(value, key, type);
}

RepositoryObjectList* RepositoryQueryIntf::getObjectsByAttribute(
    fwk::dtype::TopLevelSystem* system, fwk::dtype::ValueAttribute const& value, int key,
    std::type_info const& type) {
    return queryInstance()->getObjectsByAttributeImpl(system, value, key, type);
}

std::string RepositoryQueryIntf::toStr(std::string options) {
    return queryInstance()->toStrImpl(options);
}

} // namespace rep
} // namespace fwk
