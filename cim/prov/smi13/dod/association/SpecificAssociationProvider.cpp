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
        return completed(std::move(instances), fl.name());
    });
}

std::unique_ptr<CimInstances> SpecificAssociationProvider::instancesForRoot(const CimObjectPath& rootPath,
                                                                            const CimObjectPath& assocClass,
                                                                            const std::string&) {
    env::FunctionLogger fl(loggerName("enumerateInstances"));
    return cimBoundary(QVK_CALL_SITE(fl.name()), CimExceptionStep::CONVERT, [&]() {
        std::unique_ptr<CimInstances> instances = instancesKeyedFromRoot(rootPath, assocClass);
        QVK_VERIFY(instances != nullptr, fl.name(), "Invalid instances pointer");
        return completed(std::move(instances), fl.name());
    });
}

std::unique_ptr<CimInstance> SpecificAssociationProvider::getInstance(const CimObjectPath& path) {
    env::FunctionLogger fl(loggerName(m_Shape.getLoggerOperation));
    CimExceptionStep const step = m_Shape.getShape == GetInstanceShape::A
                                      ? CimExceptionStep::TRACE_AND_RETHROW
                                      : CimExceptionStep::CONVERT;
    // A path that names no association (an end deleted meanwhile) answers CIM status 6 whatever
    // the member's shape: the look-ups inside a get never turn a deletion into a failure.
    std::unique_ptr<cim::adap::CimException> gone;
    std::unique_ptr<CimInstance> found = cimBoundary(QVK_CALL_SITE(fl.name()), step, [&]() -> std::unique_ptr<CimInstance> {
        try {
            return associationOf(path, fl.name());
        } catch (cim::adap::CimException& e) {
            if (e.getErrorCode() != cim::adap::CIM_STATUS_NOT_FOUND)
                throw;
            gone = std::make_unique<cim::adap::CimException>(e);
            return nullptr;
        }
    });
    if (gone != nullptr)
        throw *gone;
    return found;
}

std::unique_ptr<CimInstance> SpecificAssociationProvider::associationOf(const CimObjectPath& path, const char* name) {
    env::Trace::traceDebugFormat("%s:   Input path = %s", name, pathText(path).c_str());
    std::unique_ptr<CimAssociationInstance> assoc = associationInstanceFromPath(path);
    if (assoc == nullptr) {
        env::Trace::traceErrorFormat("%s: associationInstanceFromPath returned NULL", name);
        associationGone(name, path);
    }
    std::unique_ptr<CimInstance> endA;
    std::unique_ptr<CimInstance> endB;
    getAssociationInstanceData(assoc.get(), endA, endB);
    if (!isInstancePairAssociated("", endA.get(), endB.get()))
        associationGone(name, path);
    std::unique_ptr<CimInstance> result = std::move(assoc);
    try {
        addClassSpecificAttributes(result);
    } catch (cim::adap::CimException&) {
        // An end deleted since it was looked up: the path names no association any more.
        if (result != nullptr && endGone(*result, name))
            associationGone(name, path);
        throw;
    }
    return result;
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

std::unique_ptr<CimInstances> SpecificAssociationProvider::completed(std::unique_ptr<CimInstances> instances,
                                                                    const char* name) {
    auto kept = std::make_unique<CimInstances>();
    for (auto& instance : *instances) {
        // An end deleted since the pairing leaves its instance out. An end that is there again
        // (a volume made anew on the target of one just deleted) gets one more try; any other
        // failure stands.
        for (int attempt = 0;; ++attempt) {
            try {
                addClassSpecificAttributes(instance);
                kept->push_back(std::move(instance));
                break;
            } catch (cim::adap::CimException&) {
                if (instance == nullptr)
                    throw;
                if (endGone(*instance, name))
                    break;
                if (attempt > 0)
                    throw;
            }
        }
    }
    return kept;
}

void SpecificAssociationProvider::addOwnProperties(CimInstance&, CimPropertyMap&) {}

void SpecificAssociationProvider::fetchEnds(CimInstance& instance, std::unique_ptr<CimInstance>& endA,
                                            std::unique_ptr<CimInstance>& endB) {
    getAssociationInstanceData(&instance, endA, endB);
}

} // namespace cim::prov::smi13::dod::association
