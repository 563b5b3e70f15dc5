#include "cim/prov/smi13/dod/base/QuorvanHBAAdvanceSoftwareProvider.h"

#include "cim/prov/smi13/DodConstant.h"
#include "env/Trace.h"
#include "vxk/dtype/Controller.h"
#include "vxk/dtype/InternalController.h"

#include <cstdint>

namespace cim::prov::smi13::dod::base {

namespace kit = cim::prov::kit;

namespace {

constexpr char ADVANCE_PROVIDER[] = "QuorvanHBAAdvanceSoftwareProvider";

// The key is the controller's SAS address; a path without it names no controller.
const kit::KeyCodec ADVANCE_KEY{"InstanceID", kit::KeyForm::TEXT, "", kit::SILENT_REFUSAL_ABSENT_AS_EMPTY};

using Text = std::string AdvanceSoftware::*;

kit::Reader<AdvanceSoftware> advanceText(Text field) {
    return [field](const AdvanceSoftware& s) -> kit::Value { return s.*field; };
}
// Shown only for a controller of more than one node.
kit::Reader<AdvanceSoftware> advanceHaText(Text field) {
    return [field](const AdvanceSoftware& s) -> kit::Value { return s.highAvailability ? kit::Value(s.*field) : kit::Value(); };
}
// Shown only when exclusive logical drives are not supported.
kit::Reader<AdvanceSoftware> advanceExclusiveText(Text field) {
    return [field](const AdvanceSoftware& s) -> kit::Value {
        return s.exclusiveLdNotSupported ? kit::Value(s.*field) : kit::Value();
    };
}

// clang-format off
const kit::PropertyRow<AdvanceSoftware> ADVANCE_KEYS[] = {
    {"InstanceID",                   cim::adap::STRING, advanceText(&AdvanceSoftware::sas)},
};
const kit::PropertyRow<AdvanceSoftware> ADVANCE_PROPERTIES[] = {
    {"SupportPersonalityChange",     cim::adap::UINT32, advanceText(&AdvanceSoftware::supportPersonalityChange)},
    {"PersonalityMode",              cim::adap::STRING, [](const AdvanceSoftware& s) -> kit::Value {
         return s.personalityMode ? kit::Value(*s.personalityMode) : kit::Value(); }},
    {"MaximumControllerNodes",       cim::adap::UINT32, advanceHaText(&AdvanceSoftware::maxNodes)},
    {"FirmwareVersionMismatch",      cim::adap::STRING, advanceHaText(&AdvanceSoftware::fwMismatch)},
    {"HardwareIncompatible",         cim::adap::STRING, advanceHaText(&AdvanceSoftware::hwIncompatible)},
    {"ControllerPropertiesMismatch", cim::adap::STRING, advanceHaText(&AdvanceSoftware::propertiesMismatch)},
    {"PeerIsInCompatible",           cim::adap::STRING, advanceHaText(&AdvanceSoftware::peerIncompatible)},
    {"PeerIsActive",                 cim::adap::STRING, advanceHaText(&AdvanceSoftware::peerPresent)},
    {"ClusterActive",                cim::adap::STRING, advanceHaText(&AdvanceSoftware::peerPresent)},
    {"SecurityKeyMismatch",          cim::adap::UINT32, advanceHaText(&AdvanceSoftware::keyMismatch)},
    {"SupportMaxExtLDs",             cim::adap::UINT32, advanceText(&AdvanceSoftware::maxExtLds)},
    {"CtrlCompatibility",            cim::adap::STRING, advanceExclusiveText(&AdvanceSoftware::hwIncompatible)},
    {"MultipathingGuid",             cim::adap::STRING, advanceExclusiveText(&AdvanceSoftware::clusterId)},
    {"AutoBalanceSupport",           cim::adap::STRING, advanceExclusiveText(&AdvanceSoftware::autoBalance)},
};
// clang-format on

// The alarm-capabilities class name, as this class has always answered: instance paths carry the
// class's own name (instanceClassName), so only callers asking for the creation class see it.
const kit::ClassRows<AdvanceSoftware> ADVANCE_ROWS{ADVANCE_PROVIDER, "AlarmDeviceCapabilities", ADVANCE_KEY,
                                                   kit::rows(ADVANCE_KEYS), kit::rows(ADVANCE_PROPERTIES)};

} // namespace

QuorvanHBAAdvanceSoftwareProvider::QuorvanHBAAdvanceSoftwareProvider(cim::prov::ProviderFacade* dispatcher)
    : ControllerRowProvider(dispatcher, ADVANCE_ROWS, ctrlattr::LIBTYPE, vxk::dtype::Controller::LIBTYPE_QV) {}

QuorvanHBAAdvanceSoftwareProvider::~QuorvanHBAAdvanceSoftwareProvider() = default;

std::string QuorvanHBAAdvanceSoftwareProvider::instanceClassName() {
    return kit::creationClassName("QuorvanHBAAdvanceSoftware");
}

AdvanceSoftware QuorvanHBAAdvanceSoftwareProvider::keySnapshot(fwk::dtype::RepositoryObject* object, kit::Request&) {
    return controllerSasKeyOf<AdvanceSoftware>(object, "QuorvanHBAAdvanceSoftwareProvider::populateKeyAttributes",
                                               "Controller Object is NULL");
}

AdvanceSoftware QuorvanHBAAdvanceSoftwareProvider::snapshot(fwk::dtype::RepositoryObject* object, kit::Request&) {
    char const* const step = "QuorvanHBAAdvanceSoftwareProvider::populateNonKeyAttributes";
    vxk::dtype::Controller* c = asController(object, step, "Controller Object is NULL");
    AdvanceSoftware s;
    s.controller = controllerObjectOf(c, step, "Top Level System was not found")->getOID();
    s.supportPersonalityChange = attrText(c, ctrlattr::SUPPORT_PERSONALITY_CHANGE);
    s.personalityChangeable = attrInt(c, ctrlattr::SUPPORT_PERSONALITY_CHANGE) != 0;
    s.highAvailability = static_cast<int32_t>(attrInt(c, ctrlattr::MAX_HA_NODES)) > 1;
    if (s.highAvailability) {
        s.maxNodes = attrText(c, ctrlattr::MAX_HA_NODES);
        s.fwMismatch = attrText(c, ctrlattr::FW_VERSION_MISMATCH);
        s.propertiesMismatch = attrText(c, ctrlattr::CTRL_PROP_INCOMPATIBLE);
        s.peerIncompatible = attrText(c, ctrlattr::PEER_IS_INCOMPATIBLE);
        s.peerPresent = attrText(c, ctrlattr::PEER_IS_PRESENT);
        s.keyMismatch = attrText(c, ctrlattr::SECURITY_KEY_MISMATCH);
    }
    s.maxExtLds = attrText(c, ctrlattr::SUPPORT_MAX_EXT_LDS);
    long long const exclusive = attrInt(c, ctrlattr::EXCLUSIVE_LD_NOT_SUPPORTED);
    s.exclusiveLdNotSupported = exclusive == 1;
    if (s.exclusiveLdNotSupported) {
        env::Trace::traceDebugFormat("the value of ExclusiveVdNotSupported is %d", static_cast<int>(exclusive));
        s.clusterId = attrText(c, ctrlattr::CLUSTER_ID);
        s.autoBalance = attrText(c, ctrlattr::AUTO_BALANCE_SUPPORT);
    }
    if (s.highAvailability || s.exclusiveLdNotSupported)
        s.hwIncompatible = attrText(c, ctrlattr::HW_INCOMPATIBLE);
    return s;
}

void QuorvanHBAAdvanceSoftwareProvider::readCard(AdvanceSoftware& software) {
    if (!software.personalityChangeable)
        return;
    env::Trace::traceDebugFormat("Controller supports personality mode");
    vxk::dtype::InternalController* card = controllerAgain(software.controller);
    std::string mode;
    if (card != nullptr && card->getPersonality(mode) == 0)
        software.personalityMode = mode;
}

} // namespace cim::prov::smi13::dod::base
