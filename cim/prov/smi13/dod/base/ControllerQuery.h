#ifndef CIM_PROV_SMI13_DOD_BASE_CONTROLLERQUERY_H
#define CIM_PROV_SMI13_DOD_BASE_CONTROLLERQUERY_H

// The look-ups and small value builders the controller providers share: the Controller objects
// of the repository (all, of one library family or personality, by SAS address), the text of a
// request path's key, the checked casts from a repository object to its Controller and to the
// controller object, and the property values every controller class writes the same way.
//
// Lists are new and owned by the caller; the objects in them stay the repository's and are valid
// while the caller holds a fwk::rep::RepositoryReadLock. Failed checks throw env::QelaException
// code 1 through QVK_VERIFY with the caller's context and message.
//
// Threads: stateless; safe for concurrent use.

#include "cim/adap/CimException.h"
#include "cim/adap/CimInstance.h"
#include "cim/adap/CimObjectPath.h"
#include "cim/adap/CimValue.h"
#include "env/Trace.h"
#include "fwk/rep/RepositoryQueryIntf.h"

#include <memory>
#include <string>
#include <vector>

namespace fwk {
namespace dtype {
class RepositoryObject;
}
} // namespace fwk

namespace vxk {
namespace dtype {
class Controller;
class InternalController;
} // namespace dtype
} // namespace vxk

namespace cim {
namespace prov {
class InstanceProvider;
namespace smi13 {
namespace dod {
namespace base {

using ObjectList = std::unique_ptr<fwk::rep::RepositoryObjectList>;

// Controller attribute ids the controller providers read (vxk::dtype::Controller's table).
namespace cattr {
constexpr int PCI_VENDOR_ID = 0;
constexpr int PCI_DEV_ID = 1;
constexpr int PCI_SUB_VENDOR_ID = 2;
constexpr int PCI_SUB_DEV_ID = 3;
constexpr int SAS_3G = 11;
constexpr int SATA_15G = 12;
constexpr int SATA_3G = 13;
constexpr int MAX_LDS = 32;
constexpr int PRODUCT_NAME = 33;
constexpr int PEER_IS_PRESENT = 58;
constexpr int OPS_REBUILD_RATE = 69;
constexpr int OPS_CC_RATE = 70;
constexpr int OPS_BGI_RATE = 71;
constexpr int OPS_RECON_RATE = 72;
constexpr int OPS_PATROL_RATE = 73;
constexpr int OPS_ALARM_CONTROL = 74;
constexpr int OPS_CLUSTER_SUPPORTED = 75;
constexpr int MIX_IN_ENCLOSURE = 112;
constexpr int PRED_FAIL_POLL_INTERVAL = 122;
constexpr int REBUILD_RATE = 125;
constexpr int PATROL_READ_RATE = 126;
constexpr int BGI_RATE = 127;
constexpr int CC_RATE = 128;
constexpr int RECON_RATE = 129;
constexpr int CACHE_FLUSH_INTERVAL = 130;
constexpr int CLUSTER_ENABLE = 133;
constexpr int COERCION_MODE = 134;
constexpr int ALARM_ENABLE = 135;
constexpr int DISABLE_AUTO_REBUILD = 136;
constexpr int DISABLE_BATTERY_WARNING = 137;
constexpr int RESTORE_HOT_SPARE = 140;
constexpr int MAINTAIN_FAIL_HISTORY = 142;
constexpr int CONTROLLER_ID = 148;
constexpr int SAS_ADDRESS = 153;
constexpr int PCI_BUS = 155;
constexpr int PCI_DEVICE = 156;
constexpr int LIBTYPE = 173;
constexpr int SSD_COPYBACK_ENABLED = 175;
constexpr int SSD_PATROL_READ_ENABLED = 176;
constexpr int COPYBACK_DISABLE = 177;
constexpr int ABORT_CC_ON_ERROR = 178;
constexpr int CACHE_PINNED = 179;
constexpr int SUPPORT_SECURITY = 180;
constexpr int ALLOW_CTRL_ENCRYPTION = 181;
constexpr int USE_FDE_ONLY = 182;
constexpr int LOCK_KEY_ASSIGNED = 183;
constexpr int ABORT_CC_ON_ERROR_CAP = 184;
constexpr int MULTIPATH_SUPPORTED = 185;
constexpr int SAS_6G = 186;
constexpr int LOAD_BALANCE_MODE = 187;
constexpr int ENABLE_SPIN_DOWN_UG = 191;
constexpr int SMART_ER_ENABLED = 194;
constexpr int MAX_PDS = 195;
constexpr int HW_TEMP_SENSOR_ROC = 196;
constexpr int HW_TEMP_SENSOR_CTRL = 197;
constexpr int TEMPERATURE_ROC = 198;
constexpr int TEMPERATURE_CTRL = 199;
constexpr int DDF_SIZE = 202;
constexpr int SUPPORT_VOSKER_STATE = 203;
constexpr int ENABLE_VOSKER_STATE = 204;
constexpr int USE_GLOBAL_SPARES_FOR_EMERGENCY = 205;
constexpr int USE_UNCONF_GOOD_FOR_EMERGENCY = 206;
constexpr int USE_EMERGENCY_SPARES_FOR_SMART = 207;
constexpr int SUPPORT_SUSPEND_RESUME_BGOPS = 208;
constexpr int SUPPORT_KEEL_PATH = 211;
constexpr int DISABLE_SPIN_DOWN_HS = 212;
constexpr int SPIN_DOWN_TIME = 213;
constexpr int SUPPORT_POWER_STATE = 214;
constexpr int SAS_12G = 232;
constexpr int ENABLE_PI = 234;
constexpr int PREVENT_PI_IMPORT = 235;
constexpr int CLUSTER_ID = 236;
constexpr int MAX_HA_NODES = 237;
constexpr int SUPPORT_RESET_NOW = 238;
constexpr int HW_INCOMPATIBLE = 241;
constexpr int CTRL_PROP_INCOMPATIBLE = 242;
constexpr int FW_VERSION_MISMATCH = 243;
constexpr int PEER_IS_INCOMPATIBLE = 244;
constexpr int SUPPORT_POINT_IN_TIME_PROGRESS = 246;
constexpr int PERSONALITY = 248;
constexpr int TL_CONTROLLER_TYPE = 249;
constexpr int TL_AUX_POWER_PRESENT = 250;
constexpr int TL_LIFE_CURVE_STATUS = 251;
constexpr int TL_SSD_LIFE_LEFT = 252;
constexpr int TL_DD_STATUS = 253;
constexpr int TL_TEMPERATURE = 258;
constexpr int SUPPORT_KEEL_PATH_WB = 259;
constexpr int SAFE_MODE_BOOT = 263;
constexpr int SECURITY_KEY_MISMATCH = 264;
constexpr int SUPPORT_MAX_EXT_LDS = 265;
constexpr int EXCLUSIVE_LD_NOT_SUPPORTED = 267;
constexpr int AUTO_BALANCE_SUPPORT = 268;
constexpr int SUPPORT_PERSONALITY_CHANGE = 270;
constexpr int DLC_SUPPORTED = 275;
} // namespace cattr

// The one message of every failed controller ModifyInstance.
inline constexpr char UPDATE_OPERATION_FAILED[] = "update operation failed";

// The CimException of a failed controller ModifyInstance, with `context` (the logger's name).
cim::adap::CimException updateFailed(const char* context);

// Runs the body of a controller ModifyInstance: a CimException the body raised passes unchanged;
// every other failure is traced and leaves as updateFailed(context).
template <typename Body>
auto guardedUpdate(const char* context, Body&& body) -> decltype(body()) {
    try {
        return body();
    } catch (cim::adap::CimException&) {
        throw;
    } catch (env::QelaException& e) {
        env::Trace::traceDebugFormat("%s: caught QelaException: %s", context, e.toStr().c_str());
    } catch (...) {
        env::Trace::traceDebugFormat("%s: caught unexpected exception", context);
    }
    throw updateFailed(context);
}

// Personalities (Controller attribute 248).
constexpr long long PERSONALITY_CONTROLLER_LINE = 1;
constexpr long long PERSONALITY_INTEGRATED_RAID = 2;
constexpr long long PERSONALITY_INITIATOR_TARGET = 3;

// A list owned by the caller; a null query answer becomes an empty list.
ObjectList ownedList(fwk::rep::RepositoryObjectList* list);
// Every Controller object of the repository.
ObjectList allControllers();
// The Controller objects whose integer attribute `attributeId` equals `value`.
ObjectList controllersWhere(int attributeId, long long value);
// The Controller objects whose SAS address (attribute 153) equals `sasAddress`.
ObjectList controllersBySasAddress(const std::string& sasAddress);

// The text of the path's key `name`; a path without it throws env::QelaException code 1 (the
// CimValue's "Attempt to get single value on uninitialized CimValue ...").
std::string keyText(const cim::adap::CimObjectPath& path, const std::string& name);
// As keyText, but the empty text when the path has no such key.
std::string keyTextOrEmpty(const cim::adap::CimObjectPath& path, const std::string& name);
// The text after the first `separator`; the whole text when there is none.
std::string afterFirst(const std::string& text, char separator);

// The object as a Controller; a null or other object fails QVK_VERIFY(context, message).
vxk::dtype::Controller* asController(fwk::dtype::RepositoryObject* object, const char* context,
                                     const char* message);
// The object's top-level system as the controller object; fails QVK_VERIFY(context, message).
vxk::dtype::InternalController* controllerObjectOf(fwk::dtype::RepositoryObject* object,
                                                   const char* context, const char* message);

// Attribute text and integer (a missing attribute throws the repository's lookup failure).
std::string attrText(fwk::dtype::RepositoryObject* object, int id);
long long attrInt(fwk::dtype::RepositoryObject* object, int id);

// One-valued and array values.
cim::adap::CimValue single(const std::string& text, cim::adap::CimValueType type);
cim::adap::CimValue array(std::vector<std::string> texts, cim::adap::CimValueType type);
// BOOLEAN "TRUE" / "FALSE".
cim::adap::CimValue boolean(bool value);

// "<product>(<bus>,<device>)", or "RAID Controller(<bus>,<device>)" for an empty product name.
std::string controllerElementName(fwk::dtype::RepositoryObject* controller);
// Rolled status of "2"/"3"/"6" summaries: "2" when all are "2", else "6" when any is "6",
// else "3".
std::string rollUp(const std::vector<std::string>& summaries);

// Sets or clears bit `bit` of a settings byte.
inline void setBit(unsigned char& byte, int bit, bool on) {
    byte = static_cast<unsigned char>(on ? (byte | (1u << bit)) : (byte & ~(1u << bit)));
}

// A secret a client passed (security key, key identifier, pass phrase): wiped when it goes out of
// scope, on every path. Its text goes to the controller object only, never to a trace.
class SecretText {
public:
    SecretText() = default;
    ~SecretText();
    SecretText(const SecretText&) = delete;
    SecretText& operator=(const SecretText&) = delete;
    std::string value;
};

// The four keys of a service of a controller-line system: SystemCreationClassName QVK_QuorvanHBA,
// SystemName and Name the SAS address, CreationClassName the service's class.
void putServiceKeys(cim::adap::CimPropertyMap& properties, const std::string& sasAddress,
                    const std::string& creationClassName);

// What a lifecycle indication of a controller class carries: the provider's keys and properties
// of `controller`, a path on the local host in the provider's namespace, and the SAS address as
// the identifying text.
void describeForIndication(cim::prov::InstanceProvider& provider, fwk::dtype::RepositoryObject* controller,
                           cim::adap::CimObjectPath& path, cim::adap::CimPropertyMap& properties, std::string& idText);

// Class name of the controller's own system class: the vendor prefix, "_" and "QuorvanHBA" for
// the controller line, else `itWord` when `isIT`, else "IntegratedRAID".
std::string systemClassName(bool controllerLine, bool isIT, const std::string& itWord);

} // namespace base
} // namespace dod
} // namespace smi13
} // namespace prov
} // namespace cim

#endif // CIM_PROV_SMI13_DOD_BASE_CONTROLLERQUERY_H
