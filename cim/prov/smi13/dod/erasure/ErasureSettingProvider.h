#ifndef CIM_PROV_SMI13_DOD_ERASURE_ERASURESETTINGPROVIDER_H
#define CIM_PROV_SMI13_DOD_ERASURE_ERASURESETTINGPROVIDER_H

// QVK_ErasureSetting: one erasure setting per volume and one per drive of the controller-line
// controllers, keyed "<SAS>_Setting for Volume_<target id>" and "<SAS>_Setting for
// Drive_<enclosure device id>_<device id>". Each names its element (StorageVolume_DeviceID
// "<SAS>_<target id>" or DiskExtent_DeviceID "<enclosure>_<device>", the other one the "NA" form),
// so the associations pair it with its volume or extent. Nothing is stored for a setting: each
// request makes its settings and frees them when it ends, whatever way it ends (a listing that
// fails makes none).
//
// Threads: no state of its own; instance operations under the template's read hold.

#include "cim/prov/ProviderKit.h"

#include <string>
#include <vector>

namespace cim::prov::smi13::dod::erasure {

// One setting.
struct ErasureSettingView {
    std::string elementName;         // "Setting for Volume_<tid>" / "Setting for Drive_<encl>_<dev>"
    std::string diskExtentDeviceId;  // "<encl>_<dev>" / "NA"
    std::string volumeDeviceId;      // "<tid>" / "NA"
    std::string sas;                 // the element's controller
};

class ErasureSettingProvider : public cim::prov::kit::DetailProvider<ErasureSettingView> {
public:
    explicit ErasureSettingProvider(cim::prov::ProviderFacade* dispatcher);
    ~ErasureSettingProvider() override;

protected:
    // The volume settings, then the drive settings, of the controller-line controllers.
    cim::prov::kit::ObjectList all() override;
    // Those of `system` alone.
    cim::prov::kit::ObjectList allOf(fwk::dtype::TopLevelSystem* system) override;
    // The settings of `system` whose StorageVolume_DeviceID or DiskExtent_DeviceID is one of
    // `values` (letter case aside); null for another property.
    cim::prov::kit::ObjectList relatedBy(const std::string& property, const std::vector<std::string>& values,
                                         const fwk::dtype::OID& system) override;
    // The setting an InstanceID names: a volume setting when it holds "Setting for Volume", else a
    // drive setting; none when the controller has no such element.
    cim::prov::kit::ObjectList byKey(const cim::prov::kit::ParsedKey& key) override;

private:
    // The settings of the volumes, then the drives, of `system`'s controller-line controller (of
    // every system's when it is null), described before any is made.
    static std::vector<ErasureSettingView> settingsOf(fwk::dtype::TopLevelSystem* system);
    // The settings of `volumes`, then of `drives`, of controller-line controllers.
    static std::vector<ErasureSettingView> settingsOf(const cim::prov::kit::ObjectList& volumes,
                                                      const cim::prov::kit::ObjectList& drives);
};

} // namespace cim::prov::smi13::dod::erasure

#endif // CIM_PROV_SMI13_DOD_ERASURE_ERASURESETTINGPROVIDER_H
