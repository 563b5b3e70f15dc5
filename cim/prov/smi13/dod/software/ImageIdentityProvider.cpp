#include "cim/prov/smi13/dod/software/ImageIdentityProvider.h"

#include "cim/prov/smi13/dod/base/ControllerQuery.h"
#include "cim/prov/smi13/dod/physical/AssetSupport.h"
#include "cim/prov/smi13/dod/software/SoftwareIdentityRules.h"
#include "env/Constants.h"
#include "env/FunctionLogger.h"
#include "vxk/dtype/Controller.h"
#include "vxk/dtype/InternalController.h"

#include <cstdint>
#include <utility>

namespace cim::prov::smi13::dod::software {

namespace kit = cim::prov::kit;
namespace base = cim::prov::smi13::dod::base;

namespace {

bool imageHoldsPending(fwk::dtype::RepositoryObject* controller) {
    return static_cast<uint32_t>(base::attrInt(controller, base::ctrlattr::PENDING_IMAGE_COMPONENT_COUNT)) != 0;
}

ImageIdentity imagePendingOf(ImageIdentity current, const char* word) {
    current.pending = true;
    current.instanceId = current.sas + "_Pending" + word;
    return current;
}

} // namespace

std::string ImageIdentity::name(const char* kindWord) const {
    return physical::adapterName(quorvanFamily ? "SAS RAID Adaptor" : "SAS Adaptor", serial) + " " + kindWord;
}

const kit::KeyCodec& imageIdentityKey() {
    static const kit::KeyCodec key{"InstanceID", kit::KeyForm::FIRST_UNDERSCORE, "", kit::SILENT_REFUSAL};
    return key;
}

ImageIdentityProvider::ImageIdentityProvider(cim::prov::ProviderFacade* dispatcher, kit::ClassRows<ImageIdentity> rows,
                                             const ImageKind& kind)
    : RowProvider(dispatcher, rows), m_Kind(kind) {}

ImageIdentityProvider::~ImageIdentityProvider() = default;

ImageIdentity ImageIdentityProvider::currentOf(fwk::dtype::RepositoryObject* object, const char* context) const {
    vxk::dtype::Controller* controller = base::asController(object, context, "dynamic cast on Controller is failed");
    vxk::dtype::InternalController* root = base::controllerObjectOf(controller, context, "topLevelSystem is NULL");
    ImageIdentity i;
    i.sas = base::attrText(controller, base::ctrlattr::SAS_ADDRESS);
    i.instanceId = i.sas + "_Current" + m_Kind.word;
    i.version = base::attrText(controller, m_Kind.versionAttribute);
    if (m_Kind.buildDateAttribute != 0) {
        i.buildDate = base::attrText(controller, m_Kind.buildDateAttribute);
        i.buildTime = base::attrText(controller, m_Kind.buildTimeAttribute);
    }
    i.productName = base::attrText(controller, base::ctrlattr::PRODUCT_NAME);
    i.serial = base::attrText(controller, base::ctrlattr::SERIAL_NO);
    i.quorvanFamily = root->isQVController();
    return i;
}

kit::ObjectList ImageIdentityProvider::listedControllers() const {
    return m_Kind.controllerLineOnly ? base::controllersWhere(base::ctrlattr::LIBTYPE, 0) : base::allControllers();
}

kit::ObjectList ImageIdentityProvider::all() { return identitiesOf(*listedControllers()); }

kit::ObjectList ImageIdentityProvider::allOf(fwk::dtype::TopLevelSystem* system) {
    return identitiesOf(*base::controllersOfSystem(listedControllers(), system));
}

kit::ObjectList ImageIdentityProvider::identitiesOf(const fwk::rep::RepositoryObjectList& controllers) {
    env::FunctionLogger fl(kit::stepName(m_Kind.providerName, "enumerateInstances"));
    kit::Request& request = kit::Request::current();
    kit::ObjectList list = std::make_unique<fwk::rep::RepositoryObjectList>();
    for (fwk::dtype::RepositoryObject* object : controllers) {
        ImageIdentity current = currentOf(object, fl.name());
        bool const pending = imageHoldsPending(object);
        list->push_back(made(current, request));
        if (pending)
            list->push_back(made(imagePendingOf(std::move(current), m_Kind.word), request));
    }
    return list;
}

kit::ObjectList ImageIdentityProvider::byKey(const kit::ParsedKey& key) {
    env::FunctionLogger fl(kit::stepName(m_Kind.providerName, "getInstance"));
    kit::ObjectList list = std::make_unique<fwk::rep::RepositoryObjectList>();
    base::ObjectList controllers = base::controllersBySasAddress(key.head);
    if (controllers->empty())
        return list;
    std::string const text = key.head + "_" + key.tail;
    ImageIdentity identity = currentOf(controllers->front(), fl.name());
    if (text.find(std::string("_Current") + m_Kind.word) == std::string::npos) {
        // A pending identity the controller does not hold, or a key of no kind, names nothing.
        if (text.find(std::string("_Pending") + m_Kind.word) == std::string::npos ||
            !imageHoldsPending(controllers->front()))
            return list;
        identity = imagePendingOf(std::move(identity), m_Kind.word);
    }
    // The identity carries its own key: the key rule then refuses a text that only holds it.
    identity.byKey = true;
    list->push_back(made(std::move(identity), kit::Request::current()));
    return list;
}

ImageIdentity ImageIdentityProvider::snapshot(fwk::dtype::RepositoryObject* object, kit::Request&) {
    return madeValues(object, kit::stepName(m_Kind.providerName, "populateNonKeyAttributes").c_str(),
                      "dynamic cast on Controller is failed");
}


// ---- The four classes ----
// Their rows are built during static initialisation: literals only, no texts of DodConstant.h.

namespace {

const ImageKind FIRMWARE_KIND{"ControllerFirmwareIdentityProvider", "Firmware", base::ctrlattr::IMAGE_APP_VERSION, false,
                              base::ctrlattr::IMAGE_APP_BUILD_DATE, base::ctrlattr::IMAGE_APP_BUILD_TIME};
const ImageKind BIOS_KIND{"ControllerBIOSIdentityProvider", "BIOS", base::ctrlattr::IMAGE_BIOS_VERSION, false, 0, 0};
const ImageKind PACKAGE_KIND{"FirmwarePackageIdentityProvider", "Package", base::ctrlattr::PACKAGE_VERSION, true, 0, 0};
const ImageKind UEFI_KIND{"UEFIDriverIdentityProvider", "UEFIDriver", base::ctrlattr::IMAGE_BIOS_VERSION, false, 0, 0};

// A value shown by the current identity, and by either kind when read by key.
kit::Value imageUnlessPendingEnumerated(const ImageIdentity& i, kit::Value value) {
    return (i.pending && !i.byKey) ? kit::Value() : std::move(value);
}
// A value of the current identity only.
kit::Value imageCurrentOnly(const ImageIdentity& i, kit::Value value) {
    return i.pending ? kit::Value() : std::move(value);
}

// Two blanks between the serial number and "Firmware" (one where the serial is left out).
std::string imageFirmwareName(const ImageIdentity& i) {
    return i.name(i.serial == "none" ? "Firmware" : " Firmware");
}

// The parts of the active BIOS image's version text, for either kind.
BiosVersionParts imageBiosParts(const ImageIdentity& i) {
    return splitBiosVersion(i.version, i.quorvanFamily);
}

// clang-format off
const kit::PropertyRow<ImageIdentity> IMAGE_KEYS[] = {
    {"InstanceID", cim::adap::STRING, [](const ImageIdentity& i) -> kit::Value { return i.instanceId; }},
};

// The firmware shows the same properties enumerated and read by key; two blanks before "Firmware".
const kit::PropertyRow<ImageIdentity> FIRMWARE_PROPERTIES[] = {
    {"VersionString", cim::adap::STRING, [](const ImageIdentity& i) -> kit::Value { return i.versionString(); }},
    {"ReleaseDate", cim::adap::DATETIME, [](const ImageIdentity& i) { return imageCurrentOnly(i, releaseDate(i.buildDate, i.buildTime)); }},
    {"SystemIdentity", cim::adap::STRING, [](const ImageIdentity& i) -> kit::Value { return i.systemIdentity(); }},
    {"ComputerSystem_Name", cim::adap::STRING, [](const ImageIdentity& i) -> kit::Value { return i.sas; }},
    {"Classifications", cim::adap::UINT16, kit::constantList({"10"})},
    {"IdentityInfoType", cim::adap::STRING, [](const ImageIdentity& i) { return imageCurrentOnly(i, kit::Value::list({"Softwareid", "Softwarestatus"})); }},
    {"IdentityInfoValue", cim::adap::STRING, [](const ImageIdentity& i) { return imageCurrentOnly(i, kit::Value::list({i.productName, "primary"})); }},
    {"Name", cim::adap::STRING, [](const ImageIdentity& i) { return imageCurrentOnly(i, imageFirmwareName(i)); }},
    {"Description", cim::adap::STRING, [](const ImageIdentity& i) { return imageCurrentOnly(i, "Controller Firmware"); }},
    {"SerialNumber", cim::adap::STRING, [](const ImageIdentity& i) { return imageCurrentOnly(i, i.serial); }},
    {"Manufacturer", cim::adap::STRING, [](const ImageIdentity& i) { return imageCurrentOnly(i, env::OEM); }},
};

const kit::PropertyRow<ImageIdentity> BIOS_PROPERTIES[] = {
    {"VersionString", cim::adap::STRING, [](const ImageIdentity& i) -> kit::Value { return i.versionString(); }},
    {"SystemIdentity", cim::adap::STRING, [](const ImageIdentity& i) -> kit::Value { return i.systemIdentity(); }},
    {"ComputerSystem_Name", cim::adap::STRING, [](const ImageIdentity& i) -> kit::Value { return i.sas; }},
    {"Classifications", cim::adap::UINT16, kit::constantList({"11"})},
    {"IdentityInfoType", cim::adap::STRING, [](const ImageIdentity& i) { return imageUnlessPendingEnumerated(i, kit::Value::list({"Softwareid", "Softwarestatus"})); }},
    {"IdentityInfoValue", cim::adap::STRING, [](const ImageIdentity& i) { return imageUnlessPendingEnumerated(i, kit::Value::list({i.productName, "primary"})); }},
    {"Name", cim::adap::STRING, [](const ImageIdentity& i) { return imageUnlessPendingEnumerated(i, i.name("BIOS")); }},
    {"Description", cim::adap::STRING, [](const ImageIdentity& i) { return imageUnlessPendingEnumerated(i, "Controller BIOS"); }},
    {"Manufacturer", cim::adap::STRING, [](const ImageIdentity& i) { return imageUnlessPendingEnumerated(i, env::OEM); }},
    {"LegacyBIOSVersionString", cim::adap::STRING, [](const ImageIdentity& i) { return imageUnlessPendingEnumerated(i, imageBiosParts(i).legacy); }},
    {"FcodeVersionString", cim::adap::STRING, [](const ImageIdentity& i) { return imageUnlessPendingEnumerated(i, imageBiosParts(i).fcode); }},
    {"UEFIVersionString", cim::adap::STRING, [](const ImageIdentity& i) { return imageUnlessPendingEnumerated(i, imageBiosParts(i).uefi); }},
    {"SerialNumber", cim::adap::STRING, [](const ImageIdentity& i) { return i.byKey ? kit::Value(i.serial) : kit::Value(); }},
};

// Classifications is "13" (software bundle) for the package however it is read.
const kit::PropertyRow<ImageIdentity> PACKAGE_PROPERTIES[] = {
    {"Classifications", cim::adap::UINT16, [](const ImageIdentity& i) { return imageUnlessPendingEnumerated(i, kit::Value::list({"13"})); }},
    {"VersionString", cim::adap::STRING, [](const ImageIdentity& i) -> kit::Value { return i.versionString(); }},
    {"SystemName", cim::adap::STRING, [](const ImageIdentity& i) -> kit::Value { return i.sas; }},
    {"SystemIdentity", cim::adap::STRING, [](const ImageIdentity& i) -> kit::Value { return i.systemIdentity(); }},
    {"IdentityInfoType", cim::adap::STRING, [](const ImageIdentity& i) { return imageCurrentOnly(i, kit::Value::list({"Softwareid", "Softwarestatus"})); }},
    {"IdentityInfoValue", cim::adap::STRING, [](const ImageIdentity& i) { return imageCurrentOnly(i, kit::Value::list({i.productName, "primary"})); }},
    {"Description", cim::adap::STRING, [](const ImageIdentity& i) { return imageCurrentOnly(i, "Firmware Package"); }},
    {"Name", cim::adap::STRING, [](const ImageIdentity& i) { return imageCurrentOnly(i, i.name("Software Bundle")); }},
    {"SerialNumber", cim::adap::STRING, [](const ImageIdentity& i) { return imageCurrentOnly(i, i.serial); }},
    {"Manufacturer", cim::adap::STRING, [](const ImageIdentity& i) { return imageCurrentOnly(i, env::OEM); }},
};

const kit::PropertyRow<ImageIdentity> UEFI_PROPERTIES[] = {
    {"VersionString", cim::adap::STRING, [](const ImageIdentity& i) -> kit::Value { return i.versionString(); }},
    {"IdentityInfoType", cim::adap::STRING, [](const ImageIdentity& i) { return imageUnlessPendingEnumerated(i, kit::Value::list({"Softwareid", "Softwarestatus"})); }},
    {"IdentityInfoValue", cim::adap::STRING, [](const ImageIdentity& i) { return imageUnlessPendingEnumerated(i, kit::Value::list({i.productName, "primary"})); }},
    {"Name", cim::adap::STRING, [](const ImageIdentity& i) { return imageUnlessPendingEnumerated(i, i.name("UEFI")); }},
    {"Description", cim::adap::STRING, [](const ImageIdentity& i) { return imageUnlessPendingEnumerated(i, "Current UEFI Driver"); }},
    {"Manufacturer", cim::adap::STRING, [](const ImageIdentity& i) { return imageUnlessPendingEnumerated(i, env::OEM); }},
    {"LegacyBIOSVersionString", cim::adap::STRING, [](const ImageIdentity& i) { return imageUnlessPendingEnumerated(i, imageBiosParts(i).legacy); }},
    {"FcodeVersionString", cim::adap::STRING, [](const ImageIdentity& i) { return imageUnlessPendingEnumerated(i, imageBiosParts(i).fcode); }},
    {"UEFIVersionString", cim::adap::STRING, [](const ImageIdentity& i) { return imageUnlessPendingEnumerated(i, imageBiosParts(i).uefi); }},
    {"Classifications", cim::adap::UINT16, kit::constantList({"2"})},
    {"ComputerSystem_Name", cim::adap::STRING, [](const ImageIdentity& i) -> kit::Value { return i.sas; }},
    {"SystemIdentity", cim::adap::STRING, [](const ImageIdentity& i) { return i.byKey ? kit::Value() : kit::Value(i.systemIdentity()); }},
};
// clang-format on

} // namespace

ControllerFirmwareIdentityProvider::ControllerFirmwareIdentityProvider(cim::prov::ProviderFacade* dispatcher)
    : ImageIdentityProvider(dispatcher,
                            {FIRMWARE_KIND.providerName, "ControllerFirmwareIdentity", imageIdentityKey(),
                             kit::rows(IMAGE_KEYS), kit::rows(FIRMWARE_PROPERTIES)},
                            FIRMWARE_KIND) {}

ControllerBIOSIdentityProvider::ControllerBIOSIdentityProvider(cim::prov::ProviderFacade* dispatcher)
    : ImageIdentityProvider(dispatcher,
                            {BIOS_KIND.providerName, "ControllerBIOSIdentity", imageIdentityKey(), kit::rows(IMAGE_KEYS),
                             kit::rows(BIOS_PROPERTIES)},
                            BIOS_KIND) {}

FirmwarePackageIdentityProvider::FirmwarePackageIdentityProvider(cim::prov::ProviderFacade* dispatcher)
    : ImageIdentityProvider(dispatcher,
                            {PACKAGE_KIND.providerName, "FirmwarePackageIdentity", imageIdentityKey(),
                             kit::rows(IMAGE_KEYS), kit::rows(PACKAGE_PROPERTIES)},
                            PACKAGE_KIND) {}

UEFIDriverIdentityProvider::UEFIDriverIdentityProvider(cim::prov::ProviderFacade* dispatcher)
    : ImageIdentityProvider(dispatcher,
                            {UEFI_KIND.providerName, "UEFIDriverIdentity", imageIdentityKey(), kit::rows(IMAGE_KEYS),
                             kit::rows(UEFI_PROPERTIES)},
                            UEFI_KIND) {}

} // namespace cim::prov::smi13::dod::software
