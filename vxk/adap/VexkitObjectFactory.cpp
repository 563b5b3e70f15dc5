// The repository's restore factory for the provider: the persisted classes of the storage layer.
// Kept in a file of its own so that a program with a factory of its own (tests, benchmarks) links
// that one instead.

#include <typeinfo>

#include "fwk/dvapi/DeviceAdapterIntf.h"
#include "vxk/dtype/GeneratedStorageSetting.h"
#include "vxk/dtype/JobComponents.h"
#include "vxk/dtype/Pool.h"
#include "vxk/dtype/QuorvanHba.h"
#include "vxk/dtype/RombController.h"

namespace {

using fwk::dtype::RepositoryObject;

template <class T>
RepositoryObject* make() {
    return new T();
}

struct FactoryRow {
    std::type_info const& type;
    RepositoryObject* (*create)();
};

// Compared in this order; the first equal type name wins.
FactoryRow const PERSISTED_CLASSES[] = {
    {typeid(vxk::dtype::Pool), make<vxk::dtype::Pool>},
    {typeid(vxk::dtype::QuorvanHba), make<vxk::dtype::QuorvanHba>},
    {typeid(vxk::dtype::RombController), make<vxk::dtype::RombController>},
    {typeid(vxk::dtype::LdInitializationJobComponent), make<vxk::dtype::LdInitializationJobComponent>},
    {typeid(vxk::dtype::SelfCheckJobComponent), make<vxk::dtype::SelfCheckJobComponent>},
    {typeid(vxk::dtype::PdRebuildJobComponent), make<vxk::dtype::PdRebuildJobComponent>},
    {typeid(vxk::dtype::CheckConsistencyJobComponent), make<vxk::dtype::CheckConsistencyJobComponent>},
    {typeid(vxk::dtype::LdReconstructionJobComponent), make<vxk::dtype::LdReconstructionJobComponent>},
    {typeid(vxk::dtype::LdPoolExpansionJobComponent), make<vxk::dtype::LdPoolExpansionJobComponent>},
    {typeid(vxk::dtype::BadBlockScanJobComponent), make<vxk::dtype::BadBlockScanJobComponent>},
    {typeid(vxk::dtype::ForegroundInitializationJobComponent), make<vxk::dtype::ForegroundInitializationJobComponent>},
    {typeid(vxk::dtype::BackgroundInitializationJobComponent), make<vxk::dtype::BackgroundInitializationJobComponent>},
    {typeid(vxk::dtype::CopybackJobComponent), make<vxk::dtype::CopybackJobComponent>},
    {typeid(vxk::dtype::DiskDefaultDiagnosticJobComponent), make<vxk::dtype::DiskDefaultDiagnosticJobComponent>},
    {typeid(vxk::dtype::GeneratedStorageSetting), make<vxk::dtype::GeneratedStorageSetting>},
};

}  // namespace

namespace fwk::dvapi {

fwk::dtype::RepositoryObject* DeviceAdapterIntf::getObjectInstance(std::string typeName) {
    for (FactoryRow const& row : PERSISTED_CLASSES)
        if (typeName == row.type.name())
            return row.create();
    return nullptr;
}

}  // namespace fwk::dvapi
