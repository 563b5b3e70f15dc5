/*
 * Offers an encryption service for each controller of one library type that supports security, and
 * runs its two methods, initialize and disable. The method frame is driven by the tables below;
 * target() gathers the controller's top-level object and its lock key attribute, and
 * initializeWith() or disableWith() does the work on them. Both test input or state first and send
 * a command to the controller last, so a refused call changes nothing. Their answers are return
 * code texts, which the member functions wrap for CIM.
 */
#include "cim/prov/smi13/dod/base/DataEncryptionServiceProvider.h"

#include "cim/prov/smi13/DodConstant.h"
#include "cim/prov/smi13/ReturnCodes.h"
#include "cim/prov/smi13/dod/base/ControllerQuery.h"
#include "env/Constants.h"
#include "env/FunctionLogger.h"
#include "env/QelaException.h"
#include "env/Trace.h"
#include "fwk/dtype/RepositoryObject.h"
#include "fwk/rep/Repository.h"
#include "vxk/dtype/Controller.h"
#include "vxk/dtype/InternalController.h"
#include "vxk/dtype/VirtualDisk.h"
#include "vxk/dtype/VirtualDiskAttributes.h"

#include <typeinfo>

namespace cim::prov::smi13::dod::base {

using cim::adap::CimPropertyMap;
using cim::adap::CimValue;

namespace {

constexpr char DATA_ENCRYPTION_SERVICE[] = "DataEncryptionService";

// Longest texts the controller's fields hold: keys and pass phrase in 33-byte fields with their
// terminator, the key identifier in 256 bytes. A longer text is refused, never cut.
constexpr std::size_t KEY_MAX = 32;
constexpr std::size_t KEY_ID_MAX = 255;

// The text of an optional parameter; absent or NUL leaves it empty.
void optionalText(const CimPropertyMap& in, const char* name, std::string& out) {
    // `out` is not touched when there is nothing to read, so the caller has to pass an empty
    // string. Afterwards an absent parameter and one given as an empty text look the same.
    auto const it = in.find(name);
    if (it != in.end() && !it->second.isNul())
        out = it->second.getValue();
}

namespace kit = cim::prov::kit;

const kit::KeyCodec ENCRYPTION_KEY{"SystemName", kit::KeyForm::TEXT, "", kit::SILENT_REFUSAL};
const std::vector<kit::PropertyRow<ControllerSas>>& ENCRYPTION_KEYS = env::lasting(lineServiceKeys(DATA_ENCRYPTION_SERVICE));
const kit::PropertyRow<ControllerSas> ENCRYPTION_PROPERTIES[] = {
    {"ElementName", cim::adap::STRING, kit::constant(DATA_ENCRYPTION_SERVICE)},
};
// Takes the address and length of ENCRYPTION_KEYS, not a copy. That vector must therefore be
// defined above, outlive this object and never change its size.
const kit::ClassRows<ControllerSas> ENCRYPTION_ROWS{
    "DataEncryptionServiceProvider", DATA_ENCRYPTION_SERVICE, ENCRYPTION_KEY,
    kit::Rows<kit::PropertyRow<ControllerSas>>{ENCRYPTION_KEYS.data(), ENCRYPTION_KEYS.size()},
    kit::rows(ENCRYPTION_PROPERTIES)};

// The frame's name is the one the methods' own traces carry.
constexpr char ENCRYPTION_STEP[] = "DataEncryptionServiceProvider::executeMethod";
const kit::MethodFrameRows ENCRYPTION_FRAME{
    ENCRYPTION_STEP, "Controller not found", "4", "1", SERVICE_FRAME_FAILURE, nullptr, true};
// Initialize reads the texts of its four parameters whatever their declared types, and answers
// "8" (an invalid combination) for a new key it cannot read; Disable takes none.
// clang-format off
const kit::ParameterRow INITIALIZE_ARGUMENTS[] = {
    {"NewSecurityKey",     kit::ANY_TYPE, kit::Shape::ONE, kit::Presence::REQUIRED},
    {"CurrentSecurityKey", kit::ANY_TYPE, kit::Shape::ONE, kit::Presence::OPTIONAL},
    {"SecurityKeyId",      kit::ANY_TYPE, kit::Shape::ONE, kit::Presence::OPTIONAL},
    {"PassPhrase",         kit::ANY_TYPE, kit::Shape::ONE, kit::Presence::OPTIONAL},
};
// clang-format on
using EncryptionRow = kit::MethodRow<DataEncryptionServiceProvider, EncryptionTarget>;
const EncryptionRow ENCRYPTION_METHODS[] = {
    {"initialize", ENCRYPTION_STEP, kit::PASS_ON, &DataEncryptionServiceProvider::initialize,
     kit::arguments(INITIALIZE_ARGUMENTS, kit::answering("8"))},
    {"disable", ENCRYPTION_STEP, kit::PASS_ON, &DataEncryptionServiceProvider::disable, kit::noArguments()},
};
const kit::MethodFrame<DataEncryptionServiceProvider, EncryptionTarget> ENCRYPTION_METHOD_RUNNER{
    ENCRYPTION_FRAME, kit::rows(ENCRYPTION_METHODS)};

// Answers in a fixed order: a missing or NUL new key is an invalid combination, a text of the
// wrong length is a format error, and only then does the controller's own status decide.
std::string initializeWith(const EncryptionTarget& target, const CimPropertyMap& in, const char* name) {
    env::Trace::traceDebugFormat(" entered into initialize method of %s", name);
    // These four hold secrets. The traces in this function print the method name and the status
    // but none of the texts, and new traces must keep to that.
    SecretText newKey, currentKey, keyId, passPhrase;
    auto const given = in.find("NewSecurityKey");
    if (given == in.end()) {
        env::Trace::traceDebugFormat("%s - Execute Method failed invalid parameters", name);
        return INVALID_PARAMETER_COMBINATION;
    }
    if (given->second.isNul()) {
        env::Trace::traceDebugFormat("%s - Execute Method failed newsecurity key not available", name);
        return INVALID_PARAMETER_COMBINATION;
    }
    newKey.value = given->second.getValue();
    optionalText(in, "CurrentSecurityKey", currentKey.value);
    optionalText(in, "SecurityKeyId", keyId.value);
    optionalText(in, "PassPhrase", passPhrase.value);
    // An empty new key would reach the controller as a lock key; an over-long text would be cut
    // into a key the client never asked for. Both are refused before anything is sent.
    if (newKey.value.empty() || newKey.value.size() > KEY_MAX || currentKey.value.size() > KEY_MAX ||
        passPhrase.value.size() > KEY_MAX || keyId.value.size() > KEY_ID_MAX) {
        // size() counts bytes: 32 plain letters pass, while 33 letters, or 17 characters of two
        // bytes each (34), end here. Only the new key is refused for being empty; the other three
        // may be left out.
        env::Trace::traceDebugFormat("%s - a security text is empty or longer than its field", name);
        return SECURITY_KEY_FORMAT_ERROR;
    }
    // Null when the cast in target() did not find an InternalController. Tested after the texts,
    // so a malformed request gets its format answer first.
    QVK_VERIFY(target.root != nullptr, name, "internalController Object is NULL");
    // The argument order is new key, key id, current key, pass phrase, which differs from the
    // order they are read in above. All four are strings, so the compiler would not notice a swap.
    uint32_t const status = target.root->initiateSecurity(newKey.value, keyId.value, currentKey.value, passPhrase.value);
    env::Trace::traceDebugFormat(" %s , returncode for initialize method %d ", name, static_cast<int>(status));
    // Three statuses have an answer of their own; all other nonzero ones become ERROR_FAILED, and
    // the trace above is then the only place that shows the number.
    switch (status) {
    case 0:
        return RETURN_SUCCESS;
    case 3:
        return INVALID_PARAMETER_COMBINATION;
    case 67:
        return ERROR_ACCESS_DENIED;
    case 82:
        return SECURITY_KEY_FORMAT_ERROR;
    default:
        return ERROR_FAILED;
    }
}

std::string disableWith(const EncryptionTarget& target, const char* name) {
    QVK_VERIFY(target.root != nullptr, name, "InternalController Object is NULL");
    vxk::dtype::InternalController* root = target.root;
    int const id = static_cast<int>(root->getControllerId());
    // An attribute that could not be read is a failure, not the same as 0, which means that no
    // lock key is assigned and gets its own answer below. Only disable looks at this value, so its
    // absence does not stop initialize.
    QVK_VERIFY(target.lockKeyAssigned.has_value(), name, "Attribute lookup FAILED");
    long long const assigned = *target.lockKeyAssigned;
    if (assigned == 0) {
        env::Trace::traceDebugFormat("%s - encryption is not initialized on controller -%d-", name, id);
        return ERROR_ENCRYPTION_NOT_INITIALIZED;
    }
    env::Trace::traceDebugFormat("%s - Lock key Assigned/NotAssigned[1/0] -%d-", name, static_cast<int>(assigned));
    {
        // Covers both the query and the walk over the volume pointers it returns. The block ends
        // the lock before disableSecurity() is called, so the controller command does not run
        // under it.
        fwk::rep::RepositoryReadLock lock;
        ObjectList volumes = ownedList(fwk::rep::RepositoryQueryIntf::getAllObjectsByType(root, typeid(vxk::dtype::VirtualDisk)));
        // No volumes is not an error: it is traced, the loop does nothing and the disable goes
        // ahead.
        if (volumes->empty())
            env::Trace::traceDebugFormat("%s - no volume found on controller -%d-", name, id);
        for (fwk::dtype::RepositoryObject* object : *volumes) {
            // An object of the wrong type fails the whole call instead of being skipped, since a
            // skipped volume would go unchecked for encryption.
            QVK_VERIFY(dynamic_cast<vxk::dtype::VirtualDisk*>(object) != nullptr, name, "VirtualDisk Object is NULL");
            // One volume with a nonzero encryption type is enough to refuse. The return leaves the
            // block, so the lock is released on this path too.
            if (attrInt(object, vxk::dtype::vdattr::ENCRYPTION_TYPE) != 0) {
                env::Trace::traceDebugFormat(
                    "%s - secured volume with lok key , can not disable encryption on controller --%d--", name, id);
                return ERROR_ENCRYPTED_STORAGE_VOLUME_EXIST;
            }
        }
    }
    // Unlike initialize, no status is told apart here: any nonzero result gives ERROR_FAILED, and
    // its number is not traced.
    if (root->disableSecurity() != 0) {
        env::Trace::traceDebugFormat("%s  failed disableSecurity() ", name);
        return ERROR_FAILED;
    }
    env::Trace::traceDebugFormat("%s Successfully invoked disableSecurity()", name);
    return RETURN_SUCCESS;
}

} // namespace

DataEncryptionServiceProvider::DataEncryptionServiceProvider(cim::prov::ProviderFacade* dispatcher)
    : MethodService(ENCRYPTION_METHOD_RUNNER, dispatcher, ENCRYPTION_ROWS,
                    SasCheck{"DataEncryptionServiceProvider::snapshot", "Controller Object is NULL"}) {}

DataEncryptionServiceProvider::~DataEncryptionServiceProvider() = default;

// Filters twice: the query picks the library type, then the loop keeps controllers whose
// SUPPORT_SECURITY is nonzero. The new list holds the same object pointers as the first.
kit::ObjectList DataEncryptionServiceProvider::all() {
    ObjectList line = controllersWhere(ctrlattr::LIBTYPE, vxk::dtype::Controller::LIBTYPE_QV);
    auto kept = std::make_unique<fwk::rep::RepositoryObjectList>();
    for (fwk::dtype::RepositoryObject* object : *line) {
        vxk::dtype::Controller* c =
            asController(object, "DataEncryptionServiceProvider::getMappedObjectList", "Controller Object is NULL");
        if (attrInt(c, ctrlattr::SUPPORT_SECURITY) != 0)
            kept->push_back(c);
    }
    return kept;
}


// Neither a failed cast to InternalController nor a missing lock key attribute is reported here.
// They travel on as null and as an empty optional, and each method tests what it needs.
EncryptionTarget DataEncryptionServiceProvider::target(fwk::dtype::RepositoryObject* object, kit::Request&) {
    vxk::dtype::Controller* controller = asController(object, ENCRYPTION_STEP, "dynamic cast on controller object is failed");
    return EncryptionTarget{dynamic_cast<vxk::dtype::InternalController*>(controller->getTopLevelSystem()),
                            attrIntIfAny(controller, ctrlattr::LOCK_KEY_ASSIGNED)};
}

CimValue DataEncryptionServiceProvider::initialize(Call& call) {
    return kit::returnCode(initializeWith(call.target, call.inArgs, call.name));
}

// Hands on the target and the name only, in line with kit::noArguments() in the method's row.
CimValue DataEncryptionServiceProvider::disable(Call& call) {
    return kit::returnCode(disableWith(call.target, call.name));
}

} // namespace cim::prov::smi13::dod::base
