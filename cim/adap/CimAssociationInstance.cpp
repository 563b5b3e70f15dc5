#include "cim/adap/CimAssociationInstance.h"

#include "cim/adap/CimCatch.h"
#include "env/FunctionLogger.h"
#include "env/FunctionName.h"

namespace cim::adap {

CimAssociationInstance::CimAssociationInstance(const CimObjectPath& path,
                                               const CimObjectPath& antecedentRef,
                                               const CimObjectPath& dependentRef,
                                               const std::string& antecedentPropName,
                                               const std::string& dependentPropName)
    : CimInstance(path),
      m_AntecedentRef(antecedentRef),
      m_DependentRef(dependentRef),
      m_AntecedentPropName(antecedentPropName),
      m_DependentPropName(dependentPropName) {}

CimAssociationInstance::CimAssociationInstance(
    const CimObjectPath& path, const CimObjectPath& antecedentRef, const CimObjectPath& dependentRef,
    const std::string& antecedentPropName, const std::string& dependentPropName,
    const CimPropertyMap& properties)
    : CimInstance(path, properties),
      m_AntecedentRef(antecedentRef),
      m_DependentRef(dependentRef),
      m_AntecedentPropName(antecedentPropName),
      m_DependentPropName(dependentPropName) {
    cimBoundary(QVK_CALL_SITE(QVK_FUNCTION_NAME("CimAssociationInstance")), CimExceptionStep::CONVERT, [&]() {
        if (properties.empty())
            setProperties(path.getKeys());
    });
}

CimAssociationInstance::~CimAssociationInstance() = default;

CimTernaryAssociationInstance::CimTernaryAssociationInstance(
    const CimObjectPath& path, const CimObjectPath& antecedentRef, const CimObjectPath& dependentRef,
    const CimObjectPath& logicalUnitRef, const std::string& antecedentPropName,
    const std::string& dependentPropName, const std::string& logicalUnitPropName)
    : CimInstance(path),
      m_AntecedentRef(antecedentRef),
      m_DependentRef(dependentRef),
      m_LogicalUnitRef(logicalUnitRef),
      m_AntecedentPropName(antecedentPropName),
      m_DependentPropName(dependentPropName),
      m_LogicalUnitPropName(logicalUnitPropName) {
    env::FunctionLogger fl("CimTernaryAssociationInstance::CimTernaryAssociationInstance");
}

CimTernaryAssociationInstance::CimTernaryAssociationInstance(
    const CimObjectPath& path, const CimObjectPath& antecedentRef, const CimObjectPath& dependentRef,
    const CimObjectPath& logicalUnitRef, const std::string& antecedentPropName,
    const std::string& dependentPropName, const std::string& logicalUnitPropName,
    const CimPropertyMap& properties)
    : CimInstance(path, properties),
      m_AntecedentRef(antecedentRef),
      m_DependentRef(dependentRef),
      m_LogicalUnitRef(logicalUnitRef),
      m_AntecedentPropName(antecedentPropName),
      m_DependentPropName(dependentPropName),
      m_LogicalUnitPropName(logicalUnitPropName) {
    env::FunctionLogger fl(
        "CimTernaryAssociationInstance::CimTernaryAssociationInstance which contain properties");
    // The map's entries first; a path key only where the map has no property of that name.
    CimPropertyMap merged = properties;
    for (auto const& key : path.getKeys())
        merged.emplace(key.first, key.second);
    setProperties(merged);
}

CimTernaryAssociationInstance::~CimTernaryAssociationInstance() = default;

} // namespace cim::adap
