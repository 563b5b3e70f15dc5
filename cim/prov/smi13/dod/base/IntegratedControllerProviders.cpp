#include "cim/prov/smi13/dod/base/IntegratedControllerProviders.h"

#include "cim/adap/CimException.h"
#include "cim/adap/CimText.h"
#include "cim/prov/ProviderFacade.h"
#include "cim/prov/smi13/DodConstant.h"
#include "cim/prov/smi13/ReturnCodes.h"
#include "cim/prov/smi13/dod/base/ControllerQuery.h"
#include "env/Constants.h"
#include "env/FunctionLogger.h"
#include "env/QelaException.h"
#include "env/System.h"
#include "env/Trace.h"
#include "fwk/dtype/RepositoryObject.h"
#include "fwk/rep/Repository.h"
#include "vxk/dtype/Controller.h"
#include "vxk/dtype/InternalController.h"

#include <typeinfo>

namespace cim::prov::smi13::dod::base {

using cim::adap::CimPropertyMap;
using cim::adap::CimValue;

const char METHOD_FORMAT_IR[] = "formatdd";
const char METHOD_FORMAT_IT[] = "formatdd";

namespace {

const ControllerSystemTraits IR_TRAITS{"IntegratedRAIDController", "IntegratedRAIDControllerProvider",
                                       PERSONALITY_INTEGRATED_RAID, true, false, METHOD_FORMAT_IR};
const ControllerSystemTraits IT_TRAITS{"InitiatorTargetController", "InitiatorTargetControllerProvider",
                                       PERSONALITY_INITIATOR_TARGET, false, true, METHOD_FORMAT_IT};

namespace kit = cim::prov::kit;

bool systemShowsEnablePI(const ControllerSystemView& v) { return v.enablePI; }
bool systemIsTidelane(const ControllerSystemView& v) { return v.tidelane; }

// A path without "Name" fails as reading a null value fails; the text is the SAS address.
const kit::KeyCodec CONTROLLER_SYSTEM_KEY{"Name", kit::KeyForm::TEXT, "", kit::SILENT_REFUSAL};

// clang-format off
const kit::PropertyRow<ControllerSystemView> CONTROLLER_SYSTEM_KEYS[] = {
    {"CreationClassName", cim::adap::STRING, [](const ControllerSystemView& v) -> kit::Value { return v.creationClass; }},
    {"Name",              cim::adap::STRING, [](const ControllerSystemView& v) -> kit::Value { return v.sas; }},
};
// The Controller's attributes shown as they are stored; a flash card's own ones only for a flash card.
const kit::AttributeRow<ControllerSystemView> CONTROLLER_SYSTEM_ATTRIBUTES[] = {
    {"MetaData",                  cim::adap::UINT16, ctrlattr::DDF_SIZE},
    {"enablePI",                  cim::adap::UINT32, ctrlattr::ENABLE_PI, systemShowsEnablePI},
    {"ControllerType",            cim::adap::UINT16, ctrlattr::TL_CONTROLLER_TYPE, systemIsTidelane},
    {"DDStatus",                  cim::adap::UINT32, ctrlattr::TL_DD_STATUS, systemIsTidelane},
    {"AuxilaryPowerPresent",      cim::adap::UINT16, ctrlattr::TL_AUX_POWER_PRESENT, systemIsTidelane},
    {"ControllerLifeCurveStatus", cim::adap::UINT16, ctrlattr::TL_LIFE_CURVE_STATUS, systemIsTidelane},
    {"ControllerSSDLifeLeft",     cim::adap::UINT32, ctrlattr::TL_SSD_LIFE_LEFT, systemIsTidelane},
    {"ControllerTemperature",     cim::adap::UINT16, ctrlattr::TL_TEMPERATURE, systemIsTidelane},
    {"DLCEnabled",                cim::adap::UINT8,  ctrlattr::DLC_SUPPORTED},
};
// An NVDRAM size the card answered.
kit::Reader<ControllerSystemView> nvdramSize(int index) {
    return [index](const ControllerSystemView& v) -> kit::Value { return v.nvdram[index]; };
}
const std::vector<kit::PropertyRow<ControllerSystemView>>& CONTROLLER_SYSTEM_PROPERTIES = env::lasting(kit::joined({
    {"ElementName",                    cim::adap::STRING, [](const ControllerSystemView& v) -> kit::Value { return v.elementName; }},
    {"NameFormat",                     cim::adap::STRING, kit::constant("Other")},
    {"HealthState",                    cim::adap::UINT16, kit::constant("5")},
    {"Dedicated",                      cim::adap::UINT16, kit::constantList({"2"})},
    {"DeviceType",                     cim::adap::STRING, kit::constant("VexKitIR")},
    {"OtherIdentifyingInfo",           cim::adap::STRING, [](const ControllerSystemView& v) { return kit::Value::list({v.number}); }},
    {"OperationalStatus",              cim::adap::UINT16, [](const ControllerSystemView& v) {
         return kit::Value::list({v.operationalStatus}); }},
    {"MaxConfigureableSizeInMB",       cim::adap::UINT32, nvdramSize(0)},
    {"MinConfigureableSizeInMB",       cim::adap::UINT32, nvdramSize(1)},
    {"CurrentConfiguredTotalSizeinMB", cim::adap::UINT32, nvdramSize(2)},
    {"CurrentProgrammableIOSizeInMB",  cim::adap::UINT32, nvdramSize(3)},
}, kit::propertyRows(kit::rows(CONTROLLER_SYSTEM_ATTRIBUTES), &ControllerSystemView::texts)));
// clang-format on

kit::ClassRows<ControllerSystemView> controllerSystemRows(const ControllerSystemTraits& traits) {
    return kit::ClassRows<ControllerSystemView>{traits.providerName, traits.classWord, CONTROLLER_SYSTEM_KEY,
                                                kit::rows(CONTROLLER_SYSTEM_KEYS),
                                                kit::rows(CONTROLLER_SYSTEM_PROPERTIES)};
}

} // namespace

IntegratedRAIDControllerProvider::IntegratedRAIDControllerProvider(cim::prov::ProviderFacade* dispatcher)
    : IntegratedControllerSystemProvider(dispatcher, IR_TRAITS) {}

InitiatorTargetControllerProvider::InitiatorTargetControllerProvider(cim::prov::ProviderFacade* dispatcher)
    : IntegratedControllerSystemProvider(dispatcher, IT_TRAITS) {}

IntegratedControllerSystemProvider::IntegratedControllerSystemProvider(cim::prov::ProviderFacade* dispatcher,
                                                                       const ControllerSystemTraits& traits)
    : ControllerRowProvider(dispatcher, controllerSystemRows(traits)),
      LifecycleHooks(*this, controllerListenRow(traits.providerName, ControllerFamily::NOT_LINE)),
      m_Traits(traits) {}

IntegratedControllerSystemProvider::~IntegratedControllerSystemProvider() = default;

std::string IntegratedControllerSystemProvider::logger(const char* operation) const {
    return std::string(m_Traits.providerName) + "::" + operation;
}

kit::ObjectList IntegratedControllerSystemProvider::all() {
    if (m_Traits.traceObjectPath)
        env::Trace::traceDebugFormat("%s - objectPath is NULL", logger("getMappedObjectList").c_str());
    return controllersWhere(ctrlattr::PERSONALITY, m_Traits.personality);
}

kit::ObjectList IntegratedControllerSystemProvider::byKey(const kit::ParsedKey& key) {
    if (m_Traits.traceObjectPath)
        env::Trace::traceDebugFormat("%s - objectPath is NOT NULL", logger("getMappedObjectList").c_str());
    return controllersBySasAddress(key.head);
}

ControllerSystemView IntegratedControllerSystemProvider::keySnapshot(fwk::dtype::RepositoryObject* object,
                                                                     kit::Request&) {
    ControllerSystemView view = controllerSasKeyOf<ControllerSystemView>(
        object, logger("populateKeyAttributes").c_str(), "Controller Object is NULL");
    view.creationClass = getCreationClassName();
    return view;
}

ControllerSystemView IntegratedControllerSystemProvider::snapshot(fwk::dtype::RepositoryObject* object,
                                                                  kit::Request&) {
    std::string const step = logger("populateNonKeyAttributes");
    vxk::dtype::Controller* c = asController(object, step.c_str(), "Controller Object is NULL");
    ControllerSystemView view;
    view.enablePI = m_Traits.hasEnablePI;
    view.tidelane = c->isTidelane();
    view.elementName = controllerElementName(c);

    // The controller's number across the families: its number in its own family, after every
    // controller-line controller and the controllers of its own family.
    uint32_t const n = static_cast<uint32_t>(attrInt(c, ctrlattr::CONTROLLER_ID)) & 0xFFFFFFu;
    uint32_t const a = static_cast<uint32_t>(controllersWhere(ctrlattr::LIBTYPE, 0)->size());
    uint32_t const b = attrInt(c, ctrlattr::PERSONALITY) == PERSONALITY_CONTROLLER_LINE
                           ? 0u
                           : static_cast<uint32_t>(controllersWhere(ctrlattr::LIBTYPE, attrInt(c, ctrlattr::LIBTYPE))->size());
    view.number = std::to_string(n + a + b);
    view.operationalStatus = rolledPartsStatus(c, false);
    env::Trace::traceDebugFormat("%s - isTidelane : %d", step.c_str(), view.tidelane ? 1 : 0);
    kit::readAttributes(*c, kit::rows(CONTROLLER_SYSTEM_ATTRIBUTES), view, view.texts);
    if (!view.tidelane)
        view.root = controllerObjectOf(c, logger("deferNonKeyAttributes").c_str(), "icObj Object is NULL")->getOID();
    return view;
}

void IntegratedControllerSystemProvider::readCard(ControllerSystemView& view) {
    if (view.tidelane)
        return;
    vxk::dtype::InternalController* card = controllerAgain(view.root);
    if (card == nullptr)
        return;
    _QV_NVDRAM_PROPERTIES nvdram{};
    if (card->getNvdramProp(nvdram) != 0)
        return;
    view.nvdram[0] = std::to_string(nvdram.maxConfigureableSizeInMB);
    view.nvdram[1] = std::to_string(nvdram.minConfigureableSizeInMB);
    view.nvdram[2] = std::to_string(nvdram.currentConfiguredTotalSizeinMB);
    view.nvdram[3] = std::to_string(nvdram.currentProgrammableIOSizeInMB);
}

namespace {

// The format of the chips' drives takes no parameter.
const kit::MethodSignature FORMAT_SIGNATURES[] = {{"formatdd", kit::noArguments()}};

} // namespace

CimValue IntegratedControllerSystemProvider::executeMethod(const cim::adap::CimObjectPath& path,
                                                           const std::string& methodName, const CimPropertyMap& inArgs,
                                                           CimPropertyMap& outArgs) {
    env::FunctionLogger fl(logger("executeMethod"));
    try {
        std::string const method = cim::adap::toLowerAscii(methodName);
        vxk::dtype::InternalController* root = nullptr;
        {
            // The look-up under the read lock; the format opens a transaction and runs without it.
            fwk::rep::RepositoryReadLock lock;
            ObjectList list = controllersBySasAddress(keyText(path, NAME));
            QVK_VERIFY(!list->empty(), fl.name(), "Mallformed object path ");
            vxk::dtype::Controller* c = asController(list->front(), fl.name(), "dynamic cast on Controller object is failed");
            root = dynamic_cast<vxk::dtype::InternalController*>(c->getTopLevelSystem());
        }
        if (method != m_Traits.formatMethod) {
            env::Trace::traceErrorFormat("%s - Unsupported method - %s", fl.name(), methodName.c_str());
            return CimValue(RETURN_NOT_SUPPORTED, cim::adap::UINT32);
        }
        return CimValue(formatDD(root, inArgs, outArgs), cim::adap::UINT32);
    } catch (cim::adap::CimException& e) {
        env::Trace::traceErrorFormat("%s: caught CimException: %s", fl.name(), e.toStr().c_str());
        throw cim::adap::CimException(fl.name(), e.getErrorCode(), e.getErrorString(), __LINE__, __FILE__);
    } catch (env::QelaException& e) {
        env::Trace::traceDebugFormat("%s: caught QelaException: %s", fl.name(), e.toStr().c_str());
        throw cim::adap::CimException(fl.name(), e.getErrorCode(), e.getErrorString(), __LINE__, __FILE__);
    } catch (...) {
        env::Trace::traceDebugFormat("%s: caught unexpected exception", fl.name());
        throw cim::adap::CimException(fl.name(), cim::adap::CIM_STATUS_FAILED, "Failed", __LINE__, __FILE__);
    }
}

kit::Rows<kit::MethodSignature> IntegratedControllerSystemProvider::methodSignatures() const {
    return kit::rows(FORMAT_SIGNATURES);
}

std::string IntegratedControllerSystemProvider::formatDD(vxk::dtype::InternalController* root,
                                                         const CimPropertyMap&, CimPropertyMap&) {
    env::FunctionLogger fl(logger("formatDD"));
    try {
        QVK_VERIFY(root != nullptr, fl.name(), "topLevelSystem is NULL");
        uint32_t const status = root->formatDD();
        env::Trace::traceDebugFormat("%s: formatDD returned: %u", fl.name(), status);
        return status == 0 ? RETURN_SUCCESS : RETURN_FAILED;
    } catch (cim::adap::CimException& e) {
        env::Trace::traceDebugFormat("%s: caught CimException: %s", fl.name(), e.toStr().c_str());
    } catch (env::QelaException& e) {
        env::Trace::traceDebugFormat("%s: caught QelaException: %s", fl.name(), e.toStr().c_str());
    }
    return RETURN_UNKNOWN_OR_UNSPECIFIED_ERROR;
}

} // namespace cim::prov::smi13::dod::base
