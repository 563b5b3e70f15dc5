#include "cim/prov/smi13/dod/jobcontrol/ConcreteJobCapabilitiesProviders.h"

#include "cim/prov/smi13/DodConstant.h"
#include "cim/prov/smi13/dod/jobcontrol/JobProvider.h"
#include "env/Constants.h"
#include "env/FunctionLogger.h"
#include "env/QelaException.h"
#include "env/Trace.h"
#include "fwk/dtype/RepositoryObject.h"
#include "fwk/dtype/StringValue.h"
#include "vxk/dtype/BBU.h"
#include "vxk/dtype/InternalController.h"
#include "vxk/dtype/JobComponents.h"

namespace cim {
namespace prov {
namespace smi13 {
namespace dod {
namespace jobcontrol {

using cim::adap::CimValue;
using vxk::dtype::StorageJobComponent;

namespace {
const char* const CONTROLLER_MESSAGE = "internalController Object is NULL";
const char* const BATTERY_LEARN_WORD = "BatteryLearn";

void putEditFlags(cim::adap::CimPropertyMap& properties) {
    properties.emplace(DELETE_ON_COMPLETION_EDIT_SUPPORTED, CimValue("false", cim::adap::BOOLEAN));
    properties.emplace(TIME_BEFORE_REMOVAL_EDIT_SUPPORTED, CimValue("false", cim::adap::BOOLEAN));
}
} // namespace

// clang-format off
const CapabilitiesKind BACKGROUND_INITIALIZATION_CAPABILITIES{"BackgroundInitializationConcreteJobCapabilities",
    "BackgroundInitialization", &typeid(vxk::dtype::BackgroundInitializationJobComponent),
    OfferedStates::SUSPEND_AND_TERMINATE_WHILE_RUNNING_ON_QV, "internalController  is NULL"};
const CapabilitiesKind BADBLOCKSCAN_CAPABILITIES{"BadBlockScanConcreteJobCapabilities", "BadBlockScan",
    &typeid(vxk::dtype::BadBlockScanJobComponent), OfferedStates::SUSPEND_AND_TERMINATE_WHILE_RUNNING_ON_QV, CONTROLLER_MESSAGE};
const CapabilitiesKind CHECKCONSISTENCY_CAPABILITIES{"CheckConsistencyConcreteJobCapabilities", "CheckConsistency",
    &typeid(vxk::dtype::CheckConsistencyJobComponent), OfferedStates::SUSPEND_AND_TERMINATE_WHILE_RUNNING_ON_QV, CONTROLLER_MESSAGE};
const CapabilitiesKind FOREGROUND_INITIALIZATION_CAPABILITIES{"ForegroundInitializationConcreteJobCapabilities",
    "ForegroundInitialization", &typeid(vxk::dtype::ForegroundInitializationJobComponent),
    OfferedStates::SUSPEND_AND_TERMINATE_WHILE_RUNNING_ON_QV, CONTROLLER_MESSAGE};
const CapabilitiesKind PDREBUILD_CAPABILITIES{"PdRebuildConcreteJobCapabilities", "Rebuild",
    &typeid(vxk::dtype::PdRebuildJobComponent), OfferedStates::SUSPEND_AND_TERMINATE_WHILE_RUNNING_ON_QV, CONTROLLER_MESSAGE};
const CapabilitiesKind DISKDEFAULTDIAGNOSTIC_CAPABILITIES{"DiskDefaultDiagnosticConcreteJobCapabilities",
    "DiskDefaultDiagnostic", &typeid(vxk::dtype::DiskDefaultDiagnosticJobComponent),
    OfferedStates::SUSPEND_AND_TERMINATE_WHILE_RUNNING_ON_QV, CONTROLLER_MESSAGE};
const CapabilitiesKind COPYBACK_CAPABILITIES{"CopybackConcreteJobCapabilities", "Copyback",
    &typeid(vxk::dtype::CopybackJobComponent), OfferedStates::TERMINATE_WHILE_RUNNING, CONTROLLER_MESSAGE};
const CapabilitiesKind LDRECONSTRUCTION_CAPABILITIES{"LdReconstructionConcreteJobCapabilities", "Reconstruction",
    &typeid(vxk::dtype::LdReconstructionJobComponent), OfferedStates::NONE_PUT, CONTROLLER_MESSAGE};
const CapabilitiesKind SELFCHECK_CAPABILITIES{"SelfCheckConcreteJobCapabilities", "SelfCheck",
    &typeid(vxk::dtype::SelfCheckJobComponent), OfferedStates::NONE_PUT, CONTROLLER_MESSAGE};
// clang-format on

ConcreteJobCapabilitiesProvider::~ConcreteJobCapabilitiesProvider() = default;

std::string ConcreteJobCapabilitiesProvider::context(const char* operation) const {
    return std::string(m_Kind.classWord) + "Provider::" + operation;
}

std::string ConcreteJobCapabilitiesProvider::getCreationClassName() {
    return env::VENDOR_STRING + UNDERSCORE + m_Kind.classWord;
}

std::unique_ptr<fwk::rep::RepositoryObjectList> ConcreteJobCapabilitiesProvider::getMappedObjectList(
    const cim::adap::CimObjectPath* path) {
    std::string const name = context("getMappedObjectList");
    env::FunctionLogger fl(name.c_str());
    if (path == nullptr)
        return allOfType(*m_Kind.jobType);
    std::string const id = path->getKey(INSTANCEID).getValue();
    if (id.empty()) {
        env::Trace::traceErrorFormat("%s: failed to form InstanceId from path (%s)", fl.name(), path->toStr(false).c_str());
        return nullptr;
    }
    // Exact: the repository's text values drop surrounding blanks, so a padded id must not match.
    std::unique_ptr<fwk::rep::RepositoryObjectList> list = jobsById(*m_Kind.jobType, id);
    list->remove_if([&id](fwk::dtype::RepositoryObject* job) {
        return job->getValueAttributeStr(StorageJobComponent::KEY_JOB_ID) != id;
    });
    return list;
}

void ConcreteJobCapabilitiesProvider::populateKeyAttributes(cim::adap::CimPropertyMap& properties,
                                                            fwk::dtype::RepositoryObject* object) {
    std::string const name = context("populateKeyAttributes");
    env::FunctionLogger fl(name.c_str());
    QVK_VERIFY(object != nullptr && typeid(*object) == *m_Kind.jobType, fl.name(), " Job Component  Object is NULL");
    properties.emplace(INSTANCEID, CimValue(object->getValueAttributeStr(StorageJobComponent::KEY_JOB_ID), cim::adap::STRING));
}

void ConcreteJobCapabilitiesProvider::populateNonKeyAttributes(cim::adap::CimPropertyMap& properties,
                                                               fwk::dtype::RepositoryObject* object) {
    std::string const name = context("populateNonKeyAttributes");
    env::FunctionLogger fl(name.c_str());
    QVK_VERIFY(object != nullptr && typeid(*object) == *m_Kind.jobType, fl.name(), "jobComponent Object is NULL");
    if (m_Kind.offered != OfferedStates::NONE_PUT) {
        CimValue offered;
        bool const running = object->getValueAttributeInt(StorageJobComponent::KEY_JOB_STATE) == 4;
        if (m_Kind.offered == OfferedStates::TERMINATE_WHILE_RUNNING) {
            if (running)
                offered.addValue(TERMINATE_STATE, cim::adap::UINT16);
        } else {
            vxk::dtype::InternalController* controller = jobController(object, fl.name(), m_Kind.controllerMessage);
            if (controller->isQVController() && object->getValueAttributeInt(StorageJobComponent::KEY_JOB_STATE) == 4) {
                offered.addValue(SUSPEND, cim::adap::UINT16);
                offered.addValue(TERMINATE_STATE, cim::adap::UINT16);
            }
        }
        properties.emplace(REQUESTED_STATES_SUPPORTED, offered);
    }
    putEditFlags(properties);
    properties.emplace(ELEMENTNAME, CimValue(std::string(m_Kind.jobWord) + JOB_CAPABILITIES, cim::adap::STRING));
}

// ---- battery learn ----

BatteryLearnConcreteJobCapabilitiesProvider::~BatteryLearnConcreteJobCapabilitiesProvider() = default;

std::string BatteryLearnConcreteJobCapabilitiesProvider::getCreationClassName() {
    return env::VENDOR_STRING + UNDERSCORE + "BatteryLearnConcreteJobCapabilities";
}

std::unique_ptr<fwk::rep::RepositoryObjectList> BatteryLearnConcreteJobCapabilitiesProvider::getMappedObjectList(
    const cim::adap::CimObjectPath* path) {
    env::FunctionLogger fl("BatteryLearnConcreteJobCapabilitiesProvider::getMappedObjectList");
    std::unique_ptr<fwk::rep::RepositoryObjectList> batteries = allOfType(typeid(vxk::dtype::BBU));
    if (path == nullptr)
        return batteries;
    auto result = std::make_unique<fwk::rep::RepositoryObjectList>();
    std::string const id = path->getKey(INSTANCEID).getValue();
    std::string::size_type const underscore = id.find('_');
    if (id.empty() || underscore == std::string::npos) {
        env::Trace::traceErrorFormat("%s: failed to form InstanceId from path (%s)", fl.name(), path->toStr(false).c_str());
        return result;
    }
    std::string const wanted = id.substr(0, underscore);
    for (fwk::dtype::RepositoryObject* object : *batteries) {
        QVK_VERIFY(dynamic_cast<vxk::dtype::BBU*>(object) != nullptr, fl.name(), "BBU object is NULL");
        if (sasAddressOf(jobController(object, fl.name(), "topLevelSystem pointer is NULL")) == wanted) {
            result->push_back(object);
            break;
        }
    }
    return result;
}

void BatteryLearnConcreteJobCapabilitiesProvider::populateKeyAttributes(cim::adap::CimPropertyMap& properties,
                                                                        fwk::dtype::RepositoryObject* object) {
    env::FunctionLogger fl("BatteryLearnConcreteJobCapabilitiesProvider::populateKeyAttributes");
    QVK_VERIFY(dynamic_cast<vxk::dtype::BBU*>(object) != nullptr, fl.name(), "BBU object is NULL");
    vxk::dtype::InternalController* controller = jobController(object, fl.name(), " top level system Object is NULL");
    properties.emplace(INSTANCEID, CimValue(sasAddressOf(controller) + UNDERSCORE + BATTERY_LEARN_WORD, cim::adap::STRING));
}

void BatteryLearnConcreteJobCapabilitiesProvider::populateNonKeyAttributes(cim::adap::CimPropertyMap& properties,
                                                                           fwk::dtype::RepositoryObject*) {
    properties.emplace(ELEMENTNAME, CimValue(std::string(BATTERY_LEARN_WORD) + JOB_CAPABILITIES, cim::adap::STRING));
    properties.emplace(REQUESTED_STATES_SUPPORTED, CimValue());
    putEditFlags(properties);
}

} // namespace jobcontrol
} // namespace dod
} // namespace smi13
} // namespace prov
} // namespace cim
