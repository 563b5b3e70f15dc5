#ifndef VXK_DTYPE_BACKPLANE_H
#define VXK_DTYPE_BACKPLANE_H

// One drive backplane that the controller's enclosure list reports like an enclosure: its device
// id, drive count and drive device ids, the connector it hangs on, and the type, part number and
// firmware revision strings that a backplane of the maker's own design keeps in the
// vendor-specific bytes of its SES configuration page. Filled from the container of the
// adapter's backplane discovery; the backplane chassis, card and firmware-identity providers
// read it.
//
// Threads: as fwk::dtype::RepositoryObject. Filled by the thread that builds it before it enters
// the repository.

#include <string>

#include "vxk/dtype/Containers.h"
#include "vxk/dtype/StorageComponent.h"

namespace vxk::dtype {

class Backplane : public StorageComponent<Backplane> {
public:
    // Attribute ids read by number.
    static constexpr int KEY_DEVICE_ID = 0;
    static constexpr int KEY_PD_COUNT = 1;
    static constexpr int KEY_VENDOR_SPECIFIC = 2;   // bytes (a "BACKPLANE") or a chip name text
    static constexpr int KEY_BACKPLANE_TYPE = 3;
    static constexpr int KEY_BACKPLANE_PART = 4;
    static constexpr int KEY_KERNEL_REVISION = 5;
    static constexpr int KEY_FIRMWARE_VERSION = 6;
    static constexpr int KEY_CONFIG_MODE = 7;
    static constexpr int KEY_DEVICE_IDS = 8;        // enclPDid
    static constexpr int KEY_CONNECTOR_INDEX = 9;   // no table row; 0xFF = no connector

    static AttributeNameEntry const attributeNames[];
    static int const numAttributes;

    // Bare form (component flag true) and deep-copy form: no attributes.
    using StorageComponent<Backplane>::StorageComponent;
    // Filling forms: the bare form, then initializeBackplane / initializeBackplaneExt. An
    // exception from the filling destroys the half-built object and passes on.
    Backplane(fwk::dtype::OID oid, fwk::dtype::TopLevelSystem* system, _BACKPLN_CONTAINER& container);
    Backplane(fwk::dtype::OID oid, fwk::dtype::TopLevelSystem* system, _BACKPLN_CONTAINER_EXT& container);
    ~Backplane() override;

    // Add every attribute from the container of a legacy or an extended list entry; the owning
    // system is not consulted. The container is not changed.
    void initializeBackplane(_BACKPLN_CONTAINER& container);
    void initializeBackplaneExt(_BACKPLN_CONTAINER_EXT& container);

private:
    // The product rule over the device's inquiry product identifier and the configuration page.
    void fillProductStrings(char const* context, _QV_PD_INFO const& pdInfo, _VK_ENCL_CONFIG_T const& enclConfig);
};

} // namespace vxk::dtype

#endif // VXK_DTYPE_BACKPLANE_H
