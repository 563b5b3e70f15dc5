/*
 * Loads the constant row array into the base class's cross-reference table during construction,
 * then leaves requests to the base. Objects can be built directly or through Instance, which keeps
 * one in m_Instance.
 */
#include "cim/prov/smi13/dod/association/QuorvanHBAAssociationDefaultProvider.h"

#include "cim/adap/CimObjectPath.h"

namespace cim::prov::smi13::dod::association {

QuorvanHBAAssociationDefaultProvider* QuorvanHBAAssociationDefaultProvider::m_Instance = nullptr;

QuorvanHBAAssociationDefaultProvider::QuorvanHBAAssociationDefaultProvider(ProviderFacade* facade)
    : AssociationDefaultProvider(facade) {
    QuorvanHBAAssociationDefaultProvider::populateXRefTable();
}

QuorvanHBAAssociationDefaultProvider::~QuorvanHBAAssociationDefaultProvider() {
    // An object built directly leaves the pointer alone.
    if (m_Instance == this)
        m_Instance = nullptr;
}

QuorvanHBAAssociationDefaultProvider* QuorvanHBAAssociationDefaultProvider::Instance(
    ProviderFacade* facade) {
    // If the constructor throws, m_Instance stays null and the next call tries again.
    if (m_Instance == nullptr)
        m_Instance = new QuorvanHBAAssociationDefaultProvider(facade);
    return m_Instance;
}

void QuorvanHBAAssociationDefaultProvider::populateXRefTable() {
    for (DefaultAssociationRow const& row : DEFAULT_ASSOCIATION_ROWS) {
        addToXRefTable(row.relation, cim::adap::CimObjectPath(row.classA), row.keyA,
                       cim::adap::CimObjectPath(row.classB), row.keyB, row.roleA, row.roleB);
        // Must directly follow the row's own addToXRefTable, because it acts on the relation's
        // last row.
        if (row.far == FarEnds::LISTED)
            listFarEndsOfLastRow(row.relation);
    }
}

} // namespace cim::prov::smi13::dod::association
