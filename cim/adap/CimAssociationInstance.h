#ifndef CIM_ADAP_CIMASSOCIATIONINSTANCE_H
#define CIM_ADAP_CIMASSOCIATIONINSTANCE_H

// Association instances: CIM instances of an association class that also keep, as typed members,
// copies of the paths of the instances they link and the names of the reference properties that
// hold them. CimAssociationInstance links two (antecedent, dependent), and
// CimTernaryAssociationInstance three (antecedent, dependent, logical unit). To every other user
// they are plain CimInstance objects (collections delete them through the base).
//
// Properties of a new instance:
//   two-ended, no map:       the path's keys;
//   two-ended, with a map:   the map's entries, or the path's keys when the map is empty;
//   three-ended, no map:     the path's keys;
//   three-ended, with a map: the map's entries, then each path key not already a property.
//
// Threads: one thread at a time.

#include "cim/adap/CimInstance.h"

#include <string>

namespace cim::adap {

class CimAssociationInstance : public CimInstance {
public:
    CimAssociationInstance(const CimObjectPath& path, const CimObjectPath& antecedentRef,
                           const CimObjectPath& dependentRef, const std::string& antecedentPropName,
                           const std::string& dependentPropName);
    // Failures while filling the properties leave as CimException code 1 (context
    // "CimAssociationInstance").
    CimAssociationInstance(const CimObjectPath& path, const CimObjectPath& antecedentRef,
                           const CimObjectPath& dependentRef, const std::string& antecedentPropName,
                           const std::string& dependentPropName, const CimPropertyMap& properties);
    CimAssociationInstance(const CimAssociationInstance& other) = default;
    CimAssociationInstance& operator=(const CimAssociationInstance& other) = default;
    ~CimAssociationInstance() override;

    CimObjectPath getAntecedentRef() const { return m_AntecedentRef; }
    CimObjectPath getDependentRef() const { return m_DependentRef; }
    std::string getAntecedentPropName() const { return m_AntecedentPropName; }
    std::string getDependentPropName() const { return m_DependentPropName; }

private:
    CimObjectPath m_AntecedentRef;
    CimObjectPath m_DependentRef;
    std::string m_AntecedentPropName;
    std::string m_DependentPropName;
};

class CimTernaryAssociationInstance : public CimInstance {
public:
    CimTernaryAssociationInstance(const CimObjectPath& path, const CimObjectPath& antecedentRef,
                                  const CimObjectPath& dependentRef,
                                  const CimObjectPath& logicalUnitRef,
                                  const std::string& antecedentPropName,
                                  const std::string& dependentPropName,
                                  const std::string& logicalUnitPropName);
    CimTernaryAssociationInstance(const CimObjectPath& path, const CimObjectPath& antecedentRef,
                                  const CimObjectPath& dependentRef,
                                  const CimObjectPath& logicalUnitRef,
                                  const std::string& antecedentPropName,
                                  const std::string& dependentPropName,
                                  const std::string& logicalUnitPropName,
                                  const CimPropertyMap& properties);
    CimTernaryAssociationInstance(const CimTernaryAssociationInstance& other) = default;
    CimTernaryAssociationInstance& operator=(const CimTernaryAssociationInstance& other) = default;
    ~CimTernaryAssociationInstance() override;

    CimObjectPath getAntecedentRef() const { return m_AntecedentRef; }
    CimObjectPath getDependentRef() const { return m_DependentRef; }
    CimObjectPath getLogicalUnitRef() const { return m_LogicalUnitRef; }
    std::string getAntecedentPropName() const { return m_AntecedentPropName; }
    std::string getDependentPropName() const { return m_DependentPropName; }
    std::string getLogicalUnitPropName() const { return m_LogicalUnitPropName; }

private:
    CimObjectPath m_AntecedentRef;
    CimObjectPath m_DependentRef;
    CimObjectPath m_LogicalUnitRef;
    std::string m_AntecedentPropName;
    std::string m_DependentPropName;
    std::string m_LogicalUnitPropName;
};

} // namespace cim::adap

#endif // CIM_ADAP_CIMASSOCIATIONINSTANCE_H
