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
#include "vxk/dtype/Enclosure.h"
#include "vxk/dtype/InternalController.h"
#include "vxk/dtype/PhysicalDrive.h"
#include "vxk/dtype/VirtualDisk.h"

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

} // namespace

IntegratedRAIDControllerProvider::IntegratedRAIDControllerProvider(cim::prov::ProviderFacade* dispatcher)
    : IntegratedControllerSystemProvider(dispatcher, IR_TRAITS) {}

InitiatorTargetControllerProvider::InitiatorTargetControllerProvider(cim::prov::ProviderFacade* dispatcher)
    : IntegratedControllerSystemProvider(dispatcher, IT_TRAITS) {}

IntegratedControllerSystemProvider::IntegratedControllerSystemProvider(cim::prov::ProviderFacade* dispatcher,
                                                                       const ControllerSystemTraits& traits)
    : cim::prov::InstanceProvider(dispatcher),
      LifecycleHooks(*this, controllerListenRow(traits.providerName, ControllerFamily::NOT_LINE)),
      m_Traits(traits) {}

IntegratedControllerSystemProvider::~IntegratedControllerSystemProvider() = default;

std::string IntegratedControllerSystemProvider::logger(const char* operation) const {
    return std::string(m_Traits.providerName) + "::" + operation;
}

std::string IntegratedControllerSystemProvider::getCreationClassName() {
    return env::VENDOR_STRING + UNDERSCORE + m_Traits.classWord;
}

std::unique_ptr<fwk::rep::RepositoryObjectList> IntegratedControllerSystemProvider::getMappedObjectList(
    const cim::adap::CimObjectPath* path) {
    env::FunctionLogger fl(logger("getMappedObjectList"));
    if (path == nullptr) {
        if (m_Traits.traceObjectPath)
            env::Trace::traceDebugFormat("%s - objectPath is NULL", fl.name());
        return controllersWhere(cattr::PERSONALITY, m_Traits.personality);
    }
    if (m_Traits.traceObjectPath)
        env::Trace::traceDebugFormat("%s - objectPath is NOT NULL", fl.name());
    return controllersBySasAddress(keyText(*path, NAME));
}

void IntegratedControllerSystemProvider::populateKeyAttributes(CimPropertyMap& properties,
                                                               fwk::dtype::RepositoryObject* object) {
    env::FunctionLogger fl(logger("populateKeyAttributes"));
    vxk::dtype::Controller* c = asController(object, fl.name(), "Controller Object is NULL");
    properties.emplace(CREATIONCLASSNAME, single(getCreationClassName(), cim::adap::STRING));
    properties.emplace(NAME, single(attrText(c, cattr::SAS_ADDRESS), cim::adap::STRING));
}

void IntegratedControllerSystemProvider::populateNonKeyAttributes(CimPropertyMap& properties,
                                                                  fwk::dtype::RepositoryObject* object) {
    env::FunctionLogger fl(logger("populateNonKeyAttributes"));
    vxk::dtype::Controller* c = asController(object, fl.name(), "Controller Object is NULL");
    auto put = [&](const std::string& name, int id, cim::adap::CimValueType type) {
        properties.emplace(name, single(attrText(c, id), type));
    };
    properties.emplace(ELEMENTNAME, single(controllerElementName(c), cim::adap::STRING));
    properties.emplace(NAMEFORMAT, single("Other", cim::adap::STRING));
    properties.emplace(HEALTHSTATE, single(HEALTHSTATE_OK, cim::adap::UINT16));
    properties.emplace("Dedicated", array({"2"}, cim::adap::UINT16));
    properties.emplace(DEVICETYPE, single(VEXKITIR, cim::adap::STRING));
    put("MetaData", cattr::DDF_SIZE, cim::adap::UINT16);

    // The controller's number across the families: its number in its own family, after every
    // controller-line controller and the controllers of its own family.
    uint32_t const n = static_cast<uint32_t>(attrInt(c, cattr::CONTROLLER_ID)) & 0xFFFFFFu;
    uint32_t const a = static_cast<uint32_t>(controllersWhere(cattr::LIBTYPE, 0)->size());
    uint32_t const b = attrInt(c, cattr::PERSONALITY) == PERSONALITY_CONTROLLER_LINE
                           ? 0u
                           : static_cast<uint32_t>(controllersWhere(cattr::LIBTYPE, attrInt(c, cattr::LIBTYPE))->size());
    properties.emplace(OTHER_IDENTIFYING_INFO, array({std::to_string(n + a + b)}, cim::adap::STRING));

    properties.emplace(OPERATIONALSTATUS,
                       array({rollUp({vxk::dtype::PhysicalDrive::getPhysicalDriveStatus(c),
                                      vxk::dtype::VirtualDisk::getVirtualDriveStatus(c),
                                      vxk::dtype::Enclosure::getEnclosureFanStatus(c),
                                      vxk::dtype::Enclosure::getEnclosurePowerSupplyStatus(c),
                                      vxk::dtype::Enclosure::getEnclosureAlarmstatus(c),
                                      vxk::dtype::Enclosure::getEnclosureTempratureSensorStatus(c),
                                      vxk::dtype::Enclosure::getEnclosureESMStatus(c)})},
                             cim::adap::UINT16));
    if (m_Traits.hasEnablePI)
        put(ENABLEPI, cattr::ENABLE_PI, cim::adap::UINT32);

    bool const tidelane = c->isTidelane();
    env::Trace::traceDebugFormat("%s - isTidelane : %d", fl.name(), tidelane ? 1 : 0);
    if (tidelane) {
        put(CONTROLLER_TYPE, cattr::TL_CONTROLLER_TYPE, cim::adap::UINT16);
        put(DD_STATUS, cattr::TL_DD_STATUS, cim::adap::UINT32);
        put(AUX_POW_PRESENT, cattr::TL_AUX_POWER_PRESENT, cim::adap::UINT16);
        put(CONTROLLER_LIFE_CURVE_STATUS, cattr::TL_LIFE_CURVE_STATUS, cim::adap::UINT16);
        put(CONTROLLER_SSD_LIFE_LEFT, cattr::TL_SSD_LIFE_LEFT, cim::adap::UINT32);
        put(CONTROLLER_TEMPERATURE, cattr::TL_TEMPERATURE, cim::adap::UINT16);
    }
    put("DLCEnabled", cattr::DLC_SUPPORTED, cim::adap::UINT8);
}

cim::prov::InstanceProvider::DeferredProperties IntegratedControllerSystemProvider::deferNonKeyAttributes(
    fwk::dtype::RepositoryObject* object) {
    env::FunctionLogger fl(logger("deferNonKeyAttributes"));
    vxk::dtype::Controller* c = asController(object, fl.name(), "Controller Object is NULL");
    if (c->isTidelane())
        return DeferredProperties();
    vxk::dtype::InternalController* root = controllerObjectOf(c, fl.name(), "icObj Object is NULL");
    return afterTheHold(root->getOID(), [](vxk::dtype::InternalController& card, CimPropertyMap& properties) {
        _QV_NVDRAM_PROPERTIES nvdram{};
        if (card.getNvdramProp(nvdram) != 0)
            return;
        properties.emplace(MAX_CONFIGURABLE_NVDRAM_SIZE,
                           single(std::to_string(nvdram.maxConfigureableSizeInMB), cim::adap::UINT32));
        properties.emplace(MIN_CONFIGURABLE_NVDRAM_SIZE,
                           single(std::to_string(nvdram.minConfigureableSizeInMB), cim::adap::UINT32));
        properties.emplace(CURRENT_CONFIGURED_NVDRAM_SIZE,
                           single(std::to_string(nvdram.currentConfiguredTotalSizeinMB), cim::adap::UINT32));
        properties.emplace(CURRENT_PIO_SIZE,
                           single(std::to_string(nvdram.currentProgrammableIOSizeInMB), cim::adap::UINT32));
    });
}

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
