#ifndef CIM_PROV_SMI13_DOD_BLOCKSERVICES_INTEGRATEDSUPPORT_H
#define CIM_PROV_SMI13_DOD_BLOCKSERVICES_INTEGRATEDSUPPORT_H

// What the integrated-RAID block-services providers (parent pool, its capabilities, configuration
// capabilities, configuration service) share: the controller-family codes they enumerate by, the
// key that is the controller's SAS address alone, and the controller look-ups.
//
// Threads: stateless; the objects handed back are valid while the caller holds the repository read
// lock.

#include "cim/prov/ProviderKit.h"

#include <initializer_list>
#include <string>

namespace cim::prov::smi13::dod::blockservices {

// The controller-family code of a Controller object (attribute 248).
inline constexpr long long FAMILY_CONTROLLER_LINE = 1;
inline constexpr long long FAMILY_INTEGRATED_RAID = 2;
inline constexpr long long FAMILY_INITIATOR_TARGET = 3;

// "InstanceID" = the controller's SAS address, whole. A path without it fails as reading a null
// value fails; any text is looked up as it is.
inline constexpr cim::prov::kit::KeyCodec INTEGRATED_SAS_KEY{
    "InstanceID", cim::prov::kit::KeyForm::TEXT, "",
    {nullptr, env::TRACE_INFO, cim::prov::kit::EMPTY_LIST, cim::prov::kit::WITHOUT_PATH,
     cim::prov::kit::AbsentKey::FAILS}};

// The Controller objects of the families, family by family in the order given.
cim::prov::kit::ObjectList controllersOfFamilies(std::initializer_list<long long> families);
// The integrated-RAID controllers, and the initiator-target then the integrated-RAID ones.
cim::prov::kit::ObjectList integratedRaidControllers();
cim::prov::kit::ObjectList integratedControllers();
// The Controller objects whose SAS address is `sas` (any family).
cim::prov::kit::ObjectList controllersBySas(const std::string& sas);
// The SAS address of a Controller object; any other object fails the check `message` (code 1).
std::string sasOfController(fwk::dtype::RepositoryObject* object, const char* context, const char* message);


} // namespace cim::prov::smi13::dod::blockservices

#endif // CIM_PROV_SMI13_DOD_BLOCKSERVICES_INTEGRATEDSUPPORT_H
