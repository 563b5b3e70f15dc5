#ifndef CIM_PROV_SMI13_DOD_BLOCKSERVICES_INTEGRATEDSUPPORT_H
#define CIM_PROV_SMI13_DOD_BLOCKSERVICES_INTEGRATEDSUPPORT_H

// What the integrated-RAID block-services providers (parent pool, its capabilities, configuration
// capabilities, configuration service) share: the controller-family codes they enumerate by, the
// key that is the controller's SAS address alone, the controller look-ups, and the frame of a
// class with one instance per controller (also that of the spare classes).
//
// Threads: stateless; the objects handed back are valid while the caller holds the repository read
// lock.

#include "cim/prov/ProviderKit.h"

#include <string>
#include <utility>
#include <vector>

namespace cim {
namespace prov {
namespace smi13 {
namespace dod {
namespace blockservices {

// The controller-family code of a Controller object (attribute 248).
inline constexpr long long FAMILY_CONTROLLER_LINE = 1;
inline constexpr long long FAMILY_INTEGRATED_RAID = 2;
inline constexpr long long FAMILY_INITIATOR_TARGET = 3;

// "InstanceID" = the controller's SAS address, whole. A path without it fails as reading a null
// value fails; any text is looked up as it is.
inline constexpr cim::prov::kit::KeyCodec INTEGRATED_SAS_KEY{
    "InstanceID", cim::prov::kit::KeyForm::TEXT, "",
    {nullptr, env::TRACE_INFO, false, false, cim::prov::kit::AbsentKey::FAILS}};

// The Controller objects of the families, family by family in the order given.
cim::prov::kit::ObjectList controllersOfFamilies(const std::vector<long long>& families);
// Every Controller object.
cim::prov::kit::ObjectList everyController();
// The Controller objects whose SAS address is `sas` (any family).
cim::prov::kit::ObjectList controllersBySas(const std::string& sas);
// The SAS address of a Controller object; any other object fails the check `message` (code 1).
std::string sasOfController(fwk::dtype::RepositoryObject* object, const char* context, const char* message);

// A class with one instance per controller, named by the controller's SAS address: all() lists
// the controllers of `families`, family by family (every controller when none is named), and
// byKey() the controller of the key's SAS address, of any family.
template <typename Snapshot>
class ControllerRowProvider : public cim::prov::kit::RowProvider<Snapshot> {
public:
    ControllerRowProvider(cim::prov::ProviderFacade* facade, cim::prov::kit::ClassRows<Snapshot> rows,
                          std::vector<long long> families = {})
        : cim::prov::kit::RowProvider<Snapshot>(facade, rows), m_Families(std::move(families)) {}

protected:
    cim::prov::kit::ObjectList all() override {
        return m_Families.empty() ? everyController() : controllersOfFamilies(m_Families);
    }
    cim::prov::kit::ObjectList byKey(const cim::prov::kit::ParsedKey& key) override { return controllersBySas(key.head); }

private:
    std::vector<long long> const m_Families;
};

} // namespace blockservices
} // namespace dod
} // namespace smi13
} // namespace prov
} // namespace cim

#endif // CIM_PROV_SMI13_DOD_BLOCKSERVICES_INTEGRATEDSUPPORT_H
