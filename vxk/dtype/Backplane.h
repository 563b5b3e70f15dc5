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

#include "vxk/dtype/BackplaneAttributes.h"
#include "vxk/dtype/Containers.h"
#include "vxk/dtype/StorageComponent.h"

namespace vxk::dtype {

class Backplane : public StorageComponent<Backplane> {
public:
    // Attribute ids read by number.
    static constexpr int KEY_DEVICE_ID = bpattr::DEVICE_ID;
    static constexpr int KEY_PD_COUNT = bpattr::PD_COUNT;
    static constexpr int KEY_VENDOR_SPECIFIC = bpattr::VENDOR_SPECIFIC;
    static constexpr int KEY_BACKPLANE_TYPE = bpattr::BACKPLANE_TYPE;
    static constexpr int KEY_BACKPLANE_PART = bpattr::BACKPLANE_PART;
    static constexpr int KEY_KERNEL_REVISION = bpattr::KERNEL_REVISION;
    static constexpr int KEY_FIRMWARE_VERSION = bpattr::FIRMWARE_VERSION;
    static constexpr int KEY_CONFIG_MODE = bpattr::CONFIG_MODE;
    static constexpr int KEY_DEVICE_IDS = bpattr::DEVICE_IDS;
    static constexpr int KEY_SLOT_NUMBERS = bpattr::SLOT_NUMBERS;
    static constexpr int KEY_CONNECTOR_INDEX = bpattr::CONNECTOR_INDEX;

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
