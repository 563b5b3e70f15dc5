#include "cim/prov/smi13/dod/base/QuorvanHBAServiceProvider.h"

#include "cim/adap/CimException.h"
#include "cim/adap/CimText.h"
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

namespace cim {
namespace prov {
namespace smi13 {
namespace dod {
namespace base {

using cim::adap::CimPropertyMap;
using cim::adap::CimValue;

namespace {

// The controller of a method's path: the first Controller whose SAS address is the path's
// "SystemName", and its controller object. Called under the repository read lock.
struct Resolved {
    vxk::dtype::Controller* controller = nullptr;
    vxk::dtype::InternalController* root = nullptr;
};

Resolved resolve(QuorvanHBAServiceProvider& provider, const cim::adap::CimObjectPath& path, const char* name,
                 const char* controllerMessage, const char* rootMessage, bool withRoot = true) {
    ObjectList list = provider.getMappedObjectList(&path);
    if (list->empty()) {
        env::Trace::traceDebugFormat("%s: Controler list is Null or Empty", name);
        throw cim::adap::CimException(name, cim::adap::CIM_STATUS_FAILED, "Controler list is Null or Empty",
                                      __LINE__, __FILE__);
    }
    Resolved r;
    r.controller = asController(list->front(), name, controllerMessage);
    if (withRoot)
        r.root = controllerObjectOf(r.controller, name, rootMessage);
    return r;
}

// A parameter's number: its text read as a signed 32-bit value.
int32_t numberOf(const CimValue& value) {
    return static_cast<int32_t>(env::System::stringToUnsignedInt(value.getValue()));
}

// Runs a handler's body under its own catch: both exception families answer "4".
template <typename Body>
std::string caught(const char* name, Body&& body) {
    try {
        return body();
    } catch (cim::adap::CimException& e) {
        env::Trace::traceDebugFormat("%s: caught CimException: %s", name, e.toStr().c_str());
    } catch (env::QelaException& e) {
        env::Trace::traceDebugFormat("%s: caught QelaException: %s", name, e.toStr().c_str());
    }
    return RETURN_FAILED;
}

// The two protection-information setters: parameter checks, then the controller operation.
template <typename Operation>
std::string setPiState(const CimPropertyMap& in, const char* name, const char* parameter, Operation&& operation) {
    return caught(name, [&]() -> std::string {
        auto const it = in.find(parameter);
        if (it == in.end()) {
            env::Trace::traceDebugFormat("%s: Parameter %s not found", name, parameter);
            return RETURN_INVALID_PARAMETER;
        }
        if (it->second.isNul()) {
            env::Trace::traceDebugFormat("%s: Parameter %s is Null", name, parameter);
            return RETURN_INVALID_PARAMETER;
        }
        int32_t const state = numberOf(it->second);
        if (state < 0 || state > 1) {
            env::Trace::traceDebugFormat("%s: Parameter %s is Wrong", name, parameter);
            return RETURN_INVALID_PARAMETER;
        }
        return operation(static_cast<uint32_t>(state)) == 0 ? RETURN_SUCCESS : RETURN_FAILED;
    });
}

// The two protection-information getters: `bit` of byte 34 of the settings, when the controller
// supports protection information; the out-parameter is set (empty on failure) unless an
// exception ended the handler.
std::string getPiState(vxk::dtype::InternalController* root, const char* name, int bit, const char* outName,
                       CimPropertyMap& out) {
    return caught(name, [&]() -> std::string {
        _QV_CTRL_PROP properties{};
        _QV_CTRL_INFO info{};
        uint32_t status = root->getQVCtrlPropAndInfo(properties, info);
        std::string text;
        if (status == 0) {
            if ((info.adapterOperations5 & 0x01) != 0) {
                text = std::to_string((properties.propFlags3 >> bit) & 0x01);
            } else {
                env::Trace::traceError("Protection information not supported by the controller", "", env::INTERNAL);
                status = 1;
            }
        }
        out.emplace(outName, CimValue(text, cim::adap::UINT32));
        return status == 0 ? RETURN_SUCCESS : RETURN_FAILED;
    });
}

} // namespace

QuorvanHBAServiceProvider::QuorvanHBAServiceProvider(cim::prov::ProviderFacade* dispatcher)
    : cim::prov::InstanceProvider(dispatcher) {}

QuorvanHBAServiceProvider::~QuorvanHBAServiceProvider() = default;

std::string QuorvanHBAServiceProvider::getCreationClassName() {
    return env::VENDOR_STRING + UNDERSCORE + "QuorvanHBAService";
}

std::unique_ptr<fwk::rep::RepositoryObjectList> QuorvanHBAServiceProvider::getMappedObjectList(
    const cim::adap::CimObjectPath* path) {
    env::FunctionLogger fl("QuorvanHBAServiceProvider::getMappedObjectList");
    if (path != nullptr)
        return controllersBySasAddress(keyTextOrEmpty(*path, SYSTEMNAME));
    ObjectList found = controllersWhere(cattr::LIBTYPE, vxk::dtype::Controller::LIBTYPE_QV);
    for (fwk::dtype::RepositoryObject* object : *found)
        asController(object, fl.name(), "Controller Object is NULL");
    return found;
}

void QuorvanHBAServiceProvider::populateKeyAttributes(CimPropertyMap& properties, fwk::dtype::RepositoryObject* object) {
    env::FunctionLogger fl("QuorvanHBAServiceProvider::populateKeyAttributes");
    vxk::dtype::Controller* c = asController(object, fl.name(), "Controller Object is NULL");
    putServiceKeys(properties, attrText(c, cattr::SAS_ADDRESS), getCreationClassName());
}

void QuorvanHBAServiceProvider::populateNonKeyAttributes(CimPropertyMap& properties,
                                                         fwk::dtype::RepositoryObject* object) {
    env::FunctionLogger fl("QuorvanHBAServiceProvider::populateNonKeyAttributes");
    asController(object, fl.name(), "Controller Object is NULL");
    properties.emplace(ELEMENTNAME, single("QuorvanHBAService", cim::adap::STRING));
}

CimValue QuorvanHBAServiceProvider::executeMethod(const cim::adap::CimObjectPath& path, const std::string& methodName,
                                                  const CimPropertyMap& inArgs, CimPropertyMap& outArgs) {
    env::FunctionLogger fl("QuorvanHBAServiceProvider::executeMethod");
    std::string const method = cim::adap::toLowerAscii(methodName);
    env::Trace::traceDebugFormat("executeMethod - method name is %s", methodName.c_str());
    using Handler = std::string (QuorvanHBAServiceProvider::*)(const cim::adap::CimObjectPath&, const Args&, Args&);
    static const std::pair<const char*, Handler> handlers[] = {
        {"setspindowntime", &QuorvanHBAServiceProvider::SetSpinDownTime},
        {"setlinkspeed", &QuorvanHBAServiceProvider::SetLinkSpeed},
        {"setenablepi", &QuorvanHBAServiceProvider::setEnablePI},
        {"getenablepi", &QuorvanHBAServiceProvider::getEnablePI},
        {"setpreventpiimport", &QuorvanHBAServiceProvider::setPreventPIImport},
        {"getpreventpiimport", &QuorvanHBAServiceProvider::getPreventPIImport},
    };
    std::string result = RETURN_NOT_SUPPORTED;
    try {
        for (auto const& handler : handlers) {
            if (method == handler.first) {
                result = (this->*handler.second)(path, inArgs, outArgs);
                break;
            }
        }
    } catch (...) {
        env::Trace::traceError("Caught QELA Exception.....", "", env::INTERNAL);
        result = RETURN_FAILED;
    }
    return CimValue(result, cim::adap::UINT32);
}

std::string QuorvanHBAServiceProvider::SetSpinDownTime(const cim::adap::CimObjectPath& path, const Args& in, Args&) {
    env::FunctionLogger fl("QuorvanHBAProvider :: SetSpinDownTime ");
    fwk::rep::RepositoryReadLock lock;
    Resolved r = resolve(*this, path, fl.name(), "dynamic cast on ctrlObj object is failed",
                         "dynamic cast on icObj object is failed", false);
    if (attrInt(r.controller, cattr::SUPPORT_POWER_STATE) == 0)
        return RETURN_NOTSUPPORTED;
    r.root = controllerObjectOf(r.controller, fl.name(), "dynamic cast on icObj object is failed");
    int32_t const current = static_cast<int32_t>(attrInt(r.controller, cattr::SPIN_DOWN_TIME));
    return caught(fl.name(), [&]() -> std::string {
        int32_t minutes = current;
        if (!in.empty()) {
            // A list without "spindowntime" asks for no value: refused like a value out of range.
            auto const it = in.find("spindowntime");
            minutes = (it == in.end() || it->second.isNul()) ? 0 : numberOf(it->second);
            if (minutes < 30 || minutes > 1440) {
                env::Trace::traceDebugFormat(
                    "%s: Minmum spindown value = 30 and Maximun spindown value = 1440 minis Null", fl.name());
                return RETURN_INVALID_PARAMETER;
            }
        }
        _QV_CTRL_PROP record{};
        return r.root->SetDefaultSpindownTime(record, minutes) == 0 ? RETURN_SUCCESS : RETURN_FAILED;
    });
}

std::string QuorvanHBAServiceProvider::SetLinkSpeed(const cim::adap::CimObjectPath& path, const Args& in, Args&) {
    env::FunctionLogger fl("QuorvanHBAProvider :: SetLinkSpeed ");
    fwk::rep::RepositoryReadLock lock;
    Resolved r = resolve(*this, path, fl.name(), "dynamic cast on ctrlObj object is failed",
                         "dynamic cast on icObj object is failed");
    return caught(fl.name(), [&]() -> std::string {
        // A parameter that is absent counts as a NUL one: 0.
        auto numberOrZero = [&](const char* name) {
            auto const it = in.find(name);
            return it == in.end() || it->second.isNul() ? 0 : numberOf(it->second);
        };
        int const phyIndex = numberOrZero("phyindex");
        int const linkSpeed = numberOrZero("linkspeed");
        _QV_CTRL_PROP record{};
        uint32_t const status = r.root->SetLinkSpeed(record, phyIndex, linkSpeed);
        if (status == 0)
            return RETURN_SUCCESS;
        if (status == 1)
            return RETURN_METHOD_NOT_SUPPORTED;
        if (status == 5)
            return RETURN_INVALID_PARAMETER;
        return RETURN_FAILED;
    });
}

std::string QuorvanHBAServiceProvider::setEnablePI(const cim::adap::CimObjectPath& path, const Args& in, Args&) {
    env::FunctionLogger fl("QuorvanHBAProvider::setEnablePI ");
    fwk::rep::RepositoryReadLock lock;
    Resolved r = resolve(*this, path, fl.name(), "Controller Object is NULL", "InternalController Object is NULL");
    return setPiState(in, fl.name(), "enablePIState", [&](uint32_t state) {
        _QV_CTRL_PROP record{};
        return r.root->setEnablePI(record, state);
    });
}

std::string QuorvanHBAServiceProvider::setPreventPIImport(const cim::adap::CimObjectPath& path, const Args& in, Args&) {
    env::FunctionLogger fl("QuorvanHBAProvider::setPreventPIImport ");
    fwk::rep::RepositoryReadLock lock;
    Resolved r = resolve(*this, path, fl.name(), "Controller Object is NULL", "InternalController Object is NULL");
    return setPiState(in, fl.name(), "preventPIImportState", [&](uint32_t state) {
        _QV_CTRL_PROP record{};
        return r.root->setPreventPIImport(record, state);
    });
}

std::string QuorvanHBAServiceProvider::getEnablePI(const cim::adap::CimObjectPath& path, const Args&, Args& out) {
    env::FunctionLogger fl("QuorvanHBAProvider::getEnablePI ");
    fwk::rep::RepositoryReadLock lock;
    Resolved r = resolve(*this, path, fl.name(), "Controller Object is NULL", "InternalController Object is NULL");
    return getPiState(r.root, fl.name(), 0, "enablePI", out);
}

std::string QuorvanHBAServiceProvider::getPreventPIImport(const cim::adap::CimObjectPath& path, const Args&, Args& out) {
    env::FunctionLogger fl("QuorvanHBAProvider::getPreventPIImport ");
    fwk::rep::RepositoryReadLock lock;
    Resolved r = resolve(*this, path, fl.name(), "Controller Object is NULL", "InternalController Object is NULL");
    return getPiState(r.root, fl.name(), 1, "preventPIImport", out);
}

} // namespace base
} // namespace dod
} // namespace smi13
} // namespace prov
} // namespace cim
