#ifndef CIM_PROV_SMI13_DOD_SOFTWARE_IMAGEIDENTITYPROVIDER_H
#define CIM_PROV_SMI13_DOD_SOFTWARE_IMAGEIDENTITYPROVIDER_H

// The family of the controller image identities (firmware, BIOS, firmware package, UEFI driver): each
// controller has a current identity, "<SAS>_Current<Kind>", and a pending one,
// "<SAS>_Pending<Kind>", while it holds image components that wait for activation. Enumeration
// lists the current identity of every controller the class covers, each followed by its pending
// identity; a read by key resolves a controller of any family by the key's text before its first
// "_" and takes the kind from the rest ("_Current<Kind>" anywhere wins), and the kit's key rule
// then answers only the identity's own text. A key that names no controller, no kind, or a pending
// identity the controller does not hold is not found.
//
// Enumeration and a read by key show different property sets; the snapshot says which of the
// two built it, and each class's rows choose from it.
//
// Threads: no state of its own; runs on request threads under the template's read hold.

#include "cim/prov/ProviderKit.h"

#include <string>

namespace cim::prov::smi13::dod::software {

// One image identity: the current or the pending image of one kind of one controller.
struct ImageIdentity {
    std::string instanceId;  // "<SAS>_Current<Kind>" or "<SAS>_Pending<Kind>", however it was read
    std::string sas;
    bool pending = false;
    bool byKey = false;  // built by a read by key rather than by an enumeration
    std::string version;  // the version text of the kind's active image
    std::string buildDate;  // its build date and time texts (the firmware only)
    std::string buildTime;
    std::string productName;
    std::string serial;
    bool quorvanFamily = false;

    // "<SAS>_Current" or "<SAS>_Pending", the text the identities of one controller share.
    std::string systemIdentity() const { return sas + (pending ? "_Pending" : "_Current"); }
    // The version text, "Pending Version" for the pending kind.
    std::string versionString() const { return pending ? std::string("Pending Version") : version; }
    // "<OEM> <adapter words> <serial> <kindWord>" (no serial when it is exactly "none").
    std::string name(const char* kindWord) const;
};

// What tells the classes of the family apart.
struct ImageKind {
    const char* providerName;  // "ControllerBIOSIdentityProvider"
    const char* word;          // the kind in the key: "BIOS", "Package", "UEFIDriver"
    int versionAttribute;      // the controller attribute of the version text
    bool controllerLineOnly;   // enumeration lists the Quorvan family only
    int buildDateAttribute;    // the controller attributes of the build date and time (0: none)
    int buildTimeAttribute;
};

// The key of the family: InstanceID, split at its first "_".
const cim::prov::kit::KeyCodec& imageIdentityKey();

class ImageIdentityProvider : public cim::prov::kit::RowProvider<ImageIdentity> {
public:
    // `kind` and the rows stay borrowed for the provider's life.
    ImageIdentityProvider(cim::prov::ProviderFacade* dispatcher, cim::prov::kit::ClassRows<ImageIdentity> rows,
                          const ImageKind& kind);
    ~ImageIdentityProvider() override;

protected:
    cim::prov::kit::ObjectList all() override;
    // The identities of the controllers of `system` only.
    cim::prov::kit::ObjectList allOf(fwk::dtype::TopLevelSystem* system) override;
    cim::prov::kit::ObjectList byKey(const cim::prov::kit::ParsedKey& key) override;
    ImageIdentity snapshot(fwk::dtype::RepositoryObject* object, cim::prov::kit::Request& request) override;

private:
    // The controllers an enumeration lists: the Quorvan family only for a class that shows no other.
    cim::prov::kit::ObjectList listedControllers() const;
    // The identities of `controllers`, in their order: each one's current image, then its pending one.
    cim::prov::kit::ObjectList identitiesOf(const fwk::rep::RepositoryObjectList& controllers);
    ImageIdentity currentOf(fwk::dtype::RepositoryObject* object, const char* context) const;

    const ImageKind& m_Kind;
};

// "QVK_ControllerFirmwareIdentity": the firmware (application image) of every controller, with its
// release date.
class ControllerFirmwareIdentityProvider : public ImageIdentityProvider {
public:
    explicit ControllerFirmwareIdentityProvider(cim::prov::ProviderFacade* dispatcher);
};

// "QVK_ControllerBIOSIdentity": the BIOS image of every controller, with its legacy, FCode and UEFI
// parts.
class ControllerBIOSIdentityProvider : public ImageIdentityProvider {
public:
    explicit ControllerBIOSIdentityProvider(cim::prov::ProviderFacade* dispatcher);
};

// "QVK_FirmwarePackageIdentity": the firmware package (software bundle) of every controller of the
// Quorvan family; a read by key resolves a controller of any family.
class FirmwarePackageIdentityProvider : public ImageIdentityProvider {
public:
    explicit FirmwarePackageIdentityProvider(cim::prov::ProviderFacade* dispatcher);
};

// "QVK_UEFIDriverIdentity": the UEFI driver of every controller, described from its BIOS image's
// version text.
class UEFIDriverIdentityProvider : public ImageIdentityProvider {
public:
    explicit UEFIDriverIdentityProvider(cim::prov::ProviderFacade* dispatcher);
};

} // namespace cim::prov::smi13::dod::software

#endif // CIM_PROV_SMI13_DOD_SOFTWARE_IMAGEIDENTITYPROVIDER_H
