#include "cim/prov/smi13/dod/association/SpecificAssociationProvider.h"

#include "cim/prov/AssociationSupport.h"
#include "cim/prov/smi13/DodConstant.h"
#include "env/Constants.h"
#include "env/FunctionLogger.h"
#include "env/QelaException.h"
#include "env/Trace.h"

#include <utility>

namespace cim::prov::smi13::dod::association {

using cim::adap::CimAssociationInstance;

void putProperty(CimPropertyMap& properties, const std::string& name, const std::string& text,
                 cim::adap::CimValueType type) {
    properties.emplace(name, CimValue(text, type));
}

SpecificAssociationProvider::SpecificAssociationProvider(ProviderFacade* dispatcher, const MemberShape& shape)
    : AssociationProvider(dispatcher), m_Shape(shape) {
    populateXRefTable();
}

SpecificAssociationProvider::~SpecificAssociationProvider() = default;

void SpecificAssociationProvider::populateXRefTable() {
    for (std::size_t i = 0; i < m_Shape.rowCount; ++i) {
        DefaultAssociationRow const& row = m_Shape.rows[i];
        addToXRefTable(row.relation, CimObjectPath(row.classA), row.keyA, CimObjectPath(row.classB),
                       row.keyB, row.roleA, row.roleB);
    }
}

std::string SpecificAssociationProvider::getCreationClassName() {
    return env::VENDOR_STRING + UNDERSCORE + m_Shape.classWord;
}

std::string SpecificAssociationProvider::loggerName(const char* operation) const {
    return std::string(m_Shape.providerClass) + "::" + operation;
}

std::unique_ptr<CimInstances> SpecificAssociationProvider::enumerateInstances(const CimObjectPath& path) {
    env::FunctionLogger fl(loggerName("enumerateInstances"));
    return cimBoundary(QVK_CALL_SITE(fl.name()), CimExceptionStep::CONVERT, [&]() {
        std::unique_ptr<CimInstances> instances = getBaseInstances(path, m_XRefTable);
        QVK_VERIFY(instances != nullptr, fl.name(), "Invalid instances pointer");
        for (auto& instance : *instances)
            addClassSpecificAttributes(instance);
        return instances;
    });
}

std::unique_ptr<CimInstances> SpecificAssociationProvider::instancesForRoot(const CimObjectPath& rootPath,
                                                                            const CimObjectPath& assocClass,
                                                                            const std::string&) {
    env::FunctionLogger fl(loggerName("enumerateInstances"));
    return cimBoundary(QVK_CALL_SITE(fl.name()), CimExceptionStep::CONVERT, [&]() {
        std::unique_ptr<CimInstances> instances = instancesKeyedFromRoot(rootPath, assocClass);
        QVK_VERIFY(instances != nullptr, fl.name(), "Invalid instances pointer");
        for (auto& instance : *instances)
            addClassSpecificAttributes(instance);
        return instances;
    });
}

std::unique_ptr<CimInstance> SpecificAssociationProvider::getInstance(const CimObjectPath& path) {
    env::FunctionLogger fl(loggerName(m_Shape.getLoggerOperation));
    CimExceptionStep const step = m_Shape.getShape == GetInstanceShape::A
                                      ? CimExceptionStep::TRACE_AND_RETHROW
                                      : CimExceptionStep::CONVERT;
    return cimBoundary(QVK_CALL_SITE(fl.name()), step, [&]() -> std::unique_ptr<CimInstance> {
        env::Trace::traceDebugFormat("%s:   Input path = %s", fl.name(), pathText(path).c_str());
        std::unique_ptr<CimAssociationInstance> assoc = associationInstanceFromPath(path);
        if (assoc == nullptr) {
            env::Trace::traceErrorFormat("%s: associationInstanceFromPath returned NULL", fl.name());
            return nullptr;
        }
        std::unique_ptr<CimInstance> endA;
        std::unique_ptr<CimInstance> endB;
        getAssociationInstanceData(assoc.get(), endA, endB);
        if (!isInstancePairAssociated("", endA.get(), endB.get()))
            return nullptr;
        std::unique_ptr<CimInstance> result = std::move(assoc);
        addClassSpecificAttributes(result);
        return result;
    });
}

void SpecificAssociationProvider::addClassSpecificAttributes(std::unique_ptr<CimInstance>& instance) {
    env::FunctionLogger fl(loggerName("addClassSpecificAttributes"));
    cimBoundary(QVK_CALL_SITE(fl.name()), m_Shape.addStep, [&]() {
        QVK_VERIFY(instance != nullptr, fl.name(), "CimAssociationInstance dynamic_cast failed");
        std::unique_ptr<CimPropertyMap> properties = instance->getProperties();
        addOwnProperties(*instance, *properties);
        instance->setProperties(*properties);
    });
}

void SpecificAssociationProvider::addOwnProperties(CimInstance&, CimPropertyMap&) {}

void SpecificAssociationProvider::fetchEnds(CimInstance& instance, std::unique_ptr<CimInstance>& endA,
                                            std::unique_ptr<CimInstance>& endB) {
    getAssociationInstanceData(&instance, endA, endB);
}

} // namespace cim::prov::smi13::dod::association
