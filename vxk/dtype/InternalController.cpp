/*
 * Implements the parts of the controller root that hold for every library family: its attributes,
 * thin reads through the storage library's facade, single-object repository changes and pool
 * numbering. A read takes the controller id from the attributes, looks up the facade for that id
 * and returns the facade's status, or NO_FACADE_STATUS when there is none. Repository changes
 * either join the caller's transaction or run in a ConfigurationTransaction, which also holds the
 * configuration mutex. Pool numbers come from one atomic counter; resetPoolCtr raises it from the
 * stored pools and the kept mark, getNewPoolOid draws from it and keepPoolNumbers stores it.
 * Security and erase slots throw through refuse.
 */
#include "vxk/dtype/InternalController.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "env/FunctionLogger.h"
#include "env/System.h"
#include "env/Trace.h"
#include "fwk/dtype/CollectionAttribute.h"
#include "fwk/dtype/IntegralValue.h"
#include "fwk/dtype/StringValue.h"
#include "fwk/dvapi/UpdateDeliveryIntf.h"
#include "fwk/dvapi/UpdateTransaction.h"
#include "fwk/rep/RepositoryQueryIntf.h"
#include "vxk/adap/VexKitFacade.h"
#include "vxk/adap/VexkitAdapter.h"
#include "vxk/dtype/ComponentUtil.h"
#include "vxk/dtype/Controller.h"
#include "vxk/dtype/InternalControllerSupport.h"
#include "vxk/dtype/PhysicalDrive.h"
#include "vxk/dtype/Pool.h"
#include "vxk/dtype/RecordFields.h"

namespace vxk::dtype {

// Names for lookups by text. SAS_ADDRESS, IT_FLAG, IR2_FLAG, IR3_FLAG and POOL_NUMBER_MARK have no
// row, so getAttributeByName does not reach them; code reads them by key instead.
AttributeNameEntry const InternalController::attributeNames[] = {
    {icattr::SYSTEM_ID, "systemId"},
    {icattr::CONTROLLER_ID, "controllerId"},
    {icattr::SYSTEM_OID, "systemOid"},
    {icattr::ARRAY_COUNT, "arrayCount"},
    {icattr::LOG_DRV_COUNT, "logDrvCount"},
    {icattr::SPARES_COUNT, "sparesCount"},
    {icattr::ARRAY_COMPONENTS, "arrayComponents"},
    {icattr::BATTERY_COMPONENT, "batteryComponent"},
    {icattr::CONTROLLER_COMPONENT, "controllerComponent"},
    {icattr::DRIVE_COMPONENTS, "driveComponents"},
    {icattr::ENCLOSURE_COMPONENTS, "enclosureComponents"},
    {icattr::SPARE_COMPONENTS, "spareComponents"},
    {icattr::VIRTUAL_DISK_COMPONENTS, "virtualDiskComponents"},
    {icattr::EVENT_STRING, "eventString"},
    {icattr::PRODUCT_NAME, "productName"},
};
int const InternalController::numAttributes = sizeof(attributeNames) / sizeof(attributeNames[0]);
// Adding or removing a row stops the build until the 15 is changed too, so the table cannot change
// size unnoticed.
static_assert(sizeof(InternalController::attributeNames) / sizeof(AttributeNameEntry) == 15,
              "the controller object's table has 15 rows");

// ---- constructors and attribute table ----

InternalController::InternalController() = default;

// An object made this way holds no controller id yet, so getControllerId, and with it the facade
// calls below, throws until KEY_CONTROLLER_ID is added.
InternalController::InternalController(fwk::dtype::OID oid) : TopLevelSystem(oid) {}

InternalController::InternalController(fwk::dtype::OID oid, uint32_t controllerId) : TopLevelSystem(oid) {
    // Widened to long long first, so an id with its top bit set goes in as a positive number:
    // 0x80000000 is passed as 2147483648.
    addInt(*this, KEY_CONTROLLER_ID, static_cast<long long>(controllerId));
}

InternalController::InternalController(fwk::dtype::OID oid, uint32_t controllerId, adap::_Vxk_System_Info& summary)
    : TopLevelSystem(oid) {
    // A virtual call made during construction runs this class's form, even when a subclass
    // overrides it. A subclass that needs its own initialization must call it from its own
    // constructor.
    initializeInternalController(controllerId, summary);
}

InternalController::~InternalController() = default;

char const* InternalController::getAttributeName(int key) {
    return attributeNameOf(attributeNames, numAttributes, key);
}

fwk::dtype::Attribute* InternalController::getAttributeByName(char const* name) {
    // Only a negative id means that no row matched; 0 is treated as a key like the others.
    int const id = attributeIdOf(attributeNames, numAttributes, name);
    return id < 0 ? nullptr : getAttribute(id);
}

// Works in two stages. The values from the summary are stored first, so they are present even when
// the card does not answer; the family flags follow only after a successful read. The OID must be
// set beforehand, since the system id text is made from it.
void InternalController::initializeInternalController(uint32_t controllerId, adap::_Vxk_System_Info& summary) {
    env::FunctionLogger fl("InternalController::initializeInternalController");
    addText(*this, KEY_SYSTEM_ID, computl::Util::makeOidBuf(getOID()));
    addInt(*this, KEY_CONTROLLER_ID, static_cast<long long>(controllerId));
    addInt(*this, KEY_ARRAY_COUNT, static_cast<long long>(summary.arrayCount));
    addInt(*this, KEY_LOG_DRV_COUNT, static_cast<long long>(summary.logDrvCount));
    addInt(*this, KEY_SPARES_COUNT, static_cast<long long>(summary.sparesCount));
    addText(*this, KEY_EVENT_STRING, "");
    addText(*this, KEY_SAS_ADDRESS, summary.sasAddress);
    addText(*this, KEY_PRODUCT_NAME, summary.productName);

    // Kept on the heap and value-initialized by the parentheses; the unique_ptr frees it on the
    // early return as well.
    std::unique_ptr<_QV_CTRL_INFO> info(new _QV_CTRL_INFO());
    adap::VexKitFacade* facade = ctrl::facadeOf(controllerId, fl.name());
    // A missing facade is folded into the status, so it leaves by the same path as a failed
    // command.
    uint32_t const status = facade == nullptr ? ctrl::NO_FACADE_STATUS : facade->getControllerInfo(controllerId, *info);
    if (status != 0) {
        env::Trace::traceDebugFormat(" initializeInternalController getControllerInfo failed  : %d", static_cast<int>(status));
        return;
    }
    uint32_t const family = controllerId & adap::VexkitAdapter::FAMILY_MASK;
    // The IT flag is judged from the card's answer: maxLDs 0 stores 1, maxLDs 64 stores 0. The
    // other two flags come from the family bits of the controller id, so the two tests are
    // independent of each other.
    addInt(*this, KEY_IT_FLAG, info->maxLDs == 0 ? 1 : 0);
    addInt(*this, KEY_IR2_FLAG, family == adap::VexkitAdapter::FAMILY_IR2 ? 1 : 0);
    addInt(*this, KEY_IR3_FLAG, family == adap::VexkitAdapter::FAMILY_IR3 ? 1 : 0);
}

// ---- plain members ----

env::Mutex& InternalController::m_ConfigurationMutex = *new env::Mutex{env::LockRank::CONTROLLER_CONFIGURATION};

env::Mutex& InternalController::configurationMutex() { return m_ConfigurationMutex; }

uint32_t InternalController::getControllerId() {
    // The cast brings back the unsigned 32-bit id that was widened when it was stored.
    return static_cast<uint32_t>(getValueAttributeInt(KEY_CONTROLLER_ID));
}

std::string InternalController::getControllerSasAddress(uint32_t controllerId) {
    env::FunctionLogger fl("InternalController::getControllerSasAddress");
    // No read lock of its own: the providers ask while filling an instance under the request's
    // read lock, and a second hold by the same thread deadlocks against a waiting writer.
    ctrl::ObjectList list = ctrl::controllersWithId(controllerId);
    // No controller under that id is an ordinary answer and gives an empty text. An object that is
    // found but is not a Controller is treated as an error by the check below. If several match,
    // the first one counts.
    if (list->empty()) return std::string();
    auto* controller = dynamic_cast<Controller*>(list->front());
    QVK_VERIFY(controller != nullptr, fl.name(), "dynamic cast on Controller failed");
    return controller->getValueAttributeStr(Controller::KEY_SAS_ADDRESS);
}

// Takes ownership of `object` on entry. Until release passes it on to the facade, the unique_ptr
// frees it if the id lookup throws or the facade check fails, so the caller must not delete it in
// either case.
void InternalController::createOrModifyRepositoryObject(fwk::dtype::RepositoryObject* object, bool modify) {
    env::FunctionLogger fl("InternalController::createOrModifyRepositoryObject");
    std::unique_ptr<fwk::dtype::RepositoryObject> owned(object);
    adap::VexKitFacade* facade = ctrl::facadeOf(getControllerId(), fl.name());
    QVK_VERIFY(facade != nullptr, fl.name(), "no facade for the controller");
    facade->createOrModifyRepositoryObject(owned.release(), modify);
}

void InternalController::deleteRepositoryObject(fwk::dtype::RepositoryObject* object) {
    deleteRepositoryObject(object, nullptr);
}

void InternalController::modifyRepositoryObject(fwk::dtype::RepositoryObject* object,
                                                fwk::dvapi::TransactionId* transaction) {
    // A transaction passed in stays open: its owner ends it, and can put several changes into one
    // commit. No configuration mutex is taken on this path.
    if (transaction != nullptr) {
        fwk::dvapi::UpdateDeliveryIntf::deliverModificationEvent(*transaction, object);
        return;
    }
    // Takes the configuration mutex first and then opens the transaction. On leaving, the members
    // are destroyed in reverse order, so the mutex is let go last and another configuration change
    // cannot start in between.
    InternalController::ConfigurationTransaction own;
    fwk::dvapi::UpdateDeliveryIntf::deliverModificationEvent(own.id(), object);
    own.end();
}

void InternalController::deleteRepositoryObject(fwk::dtype::RepositoryObject* object,
                                                fwk::dvapi::TransactionId* transaction) {
    // Same split as in modifyRepositoryObject: the caller's transaction is used and left open, or
    // one is opened here and ended after the delivery.
    if (transaction != nullptr) {
        fwk::dvapi::UpdateDeliveryIntf::deliverDeletionEvent(*transaction, object);
        return;
    }
    InternalController::ConfigurationTransaction own;
    fwk::dvapi::UpdateDeliveryIntf::deliverDeletionEvent(own.id(), object);
    own.end();
}

// When there is no facade, `progress` is left as the caller passed it, so the status has to be
// checked before the record is read.
uint32_t InternalController::getLDJobStatus(uint32_t targetId, _QV_LD_PROGRESS& progress) {
    uint32_t const controllerId = getControllerId();
    adap::VexKitFacade* facade = ctrl::facadeOf(controllerId, "InternalController::getLDJobStatus");
    return facade == nullptr ? ctrl::NO_FACADE_STATUS : facade->getLDJobStatus(controllerId, targetId, progress);
}

uint32_t InternalController::getPDJobStatus(uint32_t deviceId, _QV_PD_PROGRESS& progress) {
    uint32_t const controllerId = getControllerId();
    adap::VexKitFacade* facade = ctrl::facadeOf(controllerId, "InternalController::getPDJobStatus");
    return facade == nullptr ? ctrl::NO_FACADE_STATUS : facade->getPDJobStatus(controllerId, deviceId, progress);
}

// `line` and `file` come from the calling slot, so the exception points at the operation that
// refused and not at this helper. Being declared noreturn, it also lets those slots end without a
// return statement.
void InternalController::refuse(char const* name, char const* extraText, unsigned line, char const* file) {
    env::Trace::traceErrorFormat("%s: Object not found.", name);
    throw env::QelaException(name, ctrl::OBJECT_NOT_FOUND, "Object not found: ", extraText, line, file);
}

namespace {

// Shared body of the three family tests; `name` is the public method's name, so the trace shows
// which test was asked.
bool familyFlag(InternalController& controller, int key, char const* name) {
    env::FunctionLogger fl(name);
    bool const set = ctrl::flagOf(controller, key);
    // (sic) kept as the system writes it
    env::Trace::traceVerboseFormat("%s: retruning  : %d", fl.name(), set ? 1 : 0);
    return set;
}

}  // namespace

// These three answer from the flags stored by initializeInternalController and send no command to
// the card. The flags therefore describe the controller as it was when they were stored.
bool InternalController::isITCtrlTLS() { return familyFlag(*this, KEY_IT_FLAG, "InternalController::isITCtrlTLS"); }
bool InternalController::isIR2CtrlTLS() { return familyFlag(*this, KEY_IR2_FLAG, "InternalController::isIR2CtrlTLS"); }
bool InternalController::isIR3CtrlTLS() { return familyFlag(*this, KEY_IR3_FLAG, "InternalController::isIR3CtrlTLS"); }


// ---- reads the storage objects ask of the controller ----

uint32_t InternalController::getAllowedOperationsonLD(uint32_t& operations, uint8_t targetId) {
    // Without a facade `operations` is not written, so its bits mean something only when the
    // returned status is 0.
    env::FunctionLogger fl("InternalController::getAllowedOperationsonLD");
    uint32_t const controllerId = getControllerId();
    adap::VexKitFacade* facade = ctrl::facadeOf(controllerId, fl.name());
    return facade == nullptr ? ctrl::NO_FACADE_STATUS
                             : facade->getLDAllowedOperations(controllerId, targetId, operations);
}

// The facade takes a 16-bit device id, so `deviceId` must fit in 16 bits; the cast drops the
// higher ones, and 0x10005 would be asked as 5.
uint32_t InternalController::getAllowedOperationsonPD(uint32_t& operations, uint32_t deviceId) {
    env::FunctionLogger fl("InternalController::getAllowedOperationsonPD");
    uint32_t const controllerId = getControllerId();
    adap::VexKitFacade* facade = ctrl::facadeOf(controllerId, fl.name());
    return facade == nullptr
               ? ctrl::NO_FACADE_STATUS
               : facade->getPDAllowedOperations(controllerId, static_cast<uint16_t>(deviceId), operations);
}

uint32_t InternalController::getTJSSDInfo(uint8_t deviceId, _VK_ZH_SSD_INFO_T& info) {
    env::FunctionLogger fl("InternalController::getTJSSDInfo");
    uint32_t const controllerId = getControllerId();
    adap::VexKitFacade* facade = ctrl::facadeOf(controllerId, fl.name());
    uint32_t const status =
        facade == nullptr ? ctrl::NO_FACADE_STATUS : facade->getZHSSDInfo(controllerId, deviceId, info);
    // Done after the call, so whatever a failed command left in the record is overwritten too. A
    // missing facade gets the same fill. A reader can then tell "not known" from a real zero: an
    // unsigned 16-bit field, for example, reads 65535.
    if (status != 0) std::memset(&info, 0xFF, sizeof(info));
    return status;
}

uint32_t InternalController::getVqvPDSmartInfo(uint8_t deviceId, _QV_PD_SMART_INFO& info) {
    env::FunctionLogger fl("InternalController::getVqvPDSmartInfo");
    uint32_t const controllerId = getControllerId();
    adap::VexKitFacade* facade = ctrl::facadeOf(controllerId, fl.name());
    uint32_t const status =
        facade == nullptr ? ctrl::NO_FACADE_STATUS : facade->getPdSmartInfo(controllerId, deviceId, info);
    // Same marking of an unread record as in getTJSSDInfo; the status is still returned, so
    // callers can test either.
    if (status != 0) std::memset(&info, 0xFF, sizeof(info));
    return status;
}

// ---- pool numbering ----

namespace {

// The number after the first ":Pool:" of a pool OID text, or -1 when there is none.
long long poolNumberOf(std::string const& oidText) {
    // Reads back the number that getNewPoolOid wrote: an OID text ending in "2:Pool:5" gives 5.
    static char const MARK[] = ":Pool:";
    size_t const at = oidText.find(MARK);
    if (at == std::string::npos) return -1;
    // sizeof MARK counts the terminating null, so 7 - 1 = 6 steps over exactly the six characters
    // of ":Pool:".
    char const* digits = oidText.c_str() + at + sizeof MARK - 1;
    // strtoll alone would accept a sign or leading blanks, and would answer 0 when there is no
    // digit. With this test ":Pool:x" gives -1 and is not mistaken for pool 0.
    if (*digits < '0' || *digits > '9') return -1;
    // Reading stops at the first character that is no digit, so text after the number does no
    // harm: ":Pool:12:x" gives 12.
    return std::strtoll(digits, nullptr, 10);
}

// The pool-number mark `root` holds; 0 when it holds none (a root from a file written before the
// mark existed, or one that never gave a pool a number) or one that is no integer.
uint64_t keptPoolNumberMark(fwk::dtype::RepositoryObject& root) {
    fwk::dtype::Attribute* held = root.getAttribute(InternalController::KEY_POOL_NUMBER_MARK);
    fwk::dtype::ValueAttribute* value = held == nullptr ? nullptr : held->asValue();
    if (value == nullptr || value->getKind() != fwk::dtype::ValueAttribute::KIND_INTEGER) return 0;
    long long const mark = value->getIntValue();
    // A negative mark must not reach the cast: -1 would become the largest 64-bit number, and
    // since the counter is never lowered it would stay there.
    return mark < 0 ? 0 : static_cast<uint64_t>(mark);
}

}  // namespace

// Runs in three steps: collect the drive descriptors, delete the pools that name an absent drive
// while noting the highest number among the rest, then raise the counter and store it if needed.
// Say pools 0, 3 and 7 are stored, 7 lost a drive and the mark is 8: the highest left is 3, which
// asks for 4, the mark asks for 8, and the next pool gets 8. With no mark the counter would become
// 4 and 4 would be stored.
void InternalController::resetPoolCtr() {
    env::FunctionLogger fl("InternalController::resetPoolCtr");
    ctrl::ObjectList pools = ctrl::objectsOfType(this, typeid(Pool));
    // The descriptors of this controller's drives, read once: a query per descriptor of every
    // pool cost a discovery over a stored repository as much as its pools.
    std::set<std::string> present;
    // With no pools there is nothing to compare, so the drive query is skipped.
    if (!pools->empty()) {
        ctrl::ObjectList drives = ctrl::objectsOfType(this, typeid(PhysicalDrive));
        for (fwk::dtype::RepositoryObject* drive : *drives)
            if (fwk::dtype::ValueAttribute* value = drive->getValueAttributePermissive(PhysicalDrive::KEY_DRIVE_DESCRIPTOR))
                present.insert(value->getStrValue(false));
    }
    // Starts at -1 so that, with no numbered pool left, highest + 1 is 0 and the first raise
    // changes nothing.
    long long highest = -1;
    for (fwk::dtype::RepositoryObject* object : *pools) {
        auto* pool = dynamic_cast<Pool*>(object);
        if (pool == nullptr) continue;
        bool vanished = false;
        // A pool without a drive collection names no absent drive, so it is kept and its number
        // counts.
        auto* drives = dynamic_cast<fwk::dtype::CollectionAttribute*>(pool->getAttribute(Pool::KEY_DRIVES));
        if (drives != nullptr) {
            fwk::dtype::CollectionIterator it = drives->iterator();
            // One missing drive is enough to condemn the pool; the remaining descriptors are not
            // looked at.
            while (it.hasNext() && !vanished) {
                fwk::dtype::ValueAttribute* drive = it.nextValue();
                if (drive == nullptr) continue;
                std::string const descriptor = drive->getStrValue(false);
                // As a query by the text would compare it: through the value it makes.
                if (present.count(fwk::dtype::StringValue(descriptor.c_str()).getStrValue(false)) == 0) {
                    env::Trace::traceDebugFormat("%s: pd with driveDescriptor: %s not found, deleting Pool: %s",
                                                 fl.name(), descriptor.c_str(), pool->getOID().toStr(false).c_str());
                    vanished = true;
                }
            }
        }
        if (vanished) {
            // Opened per pool, so each deletion is committed by itself. The `continue` matters:
            // after the commit `pool` must not be read again, and a deleted pool's number counts
            // only through the mark.
            InternalController::ConfigurationTransaction transaction;
            fwk::dvapi::UpdateDeliveryIntf::deliverDeletionEvent(transaction.id(), pool);
            transaction.end();
            continue;
        }
        // A pool without an OID text, or with one that holds no number, yields -1 and cannot raise
        // `highest`.
        fwk::dtype::ValueAttribute* poolOid = pool->getValueAttributePermissive(Pool::KEY_POOL_OID);
        long long const number = poolOid == nullptr ? -1 : poolNumberOf(poolOid->getStrValue(false));
        if (number > highest) highest = number;
    }
    // The numbers of the pools that stay, and the mark of every number given before, kept on
    // this root: a start over a repository whose highest-numbered pools went (deleted, cleared)
    // numbers on where the provider that made them stopped, not after the pools that are left.
    raisePoolCounter(static_cast<uint64_t>(highest + 1));
    raisePoolCounter(keptPoolNumberMark(*this));
    env::Trace::traceDebugFormat("%s: pool counter set to: %s", fl.name(),
                                 env::System::unsignedLongLongToString(m_PoolCounter.load()).c_str());
    // A counter numbered on from the stored pools alone (a file without the mark) is kept at once:
    // were its highest pool deleted before the next pool is made, the next start would give its
    // number again.
    if (m_PoolCounter.load() > keptPoolNumberMark(*this)) {
        // This transaction may end without a change: a mark that is not an integer counts as 0 in
        // the test above, but keepPoolNumbers declines to replace it.
        InternalController::ConfigurationTransaction transaction;
        keepPoolNumbers(transaction.id());
        transaction.end();
    }
}

// Lock-free, since getNewPoolOid may advance the counter at the same moment. A failed exchange
// reloads `current`, and the loop tests again. Raising 5 to 8 while another thread makes it 6
// retries from 6; if the other thread made it 9, the loop ends and 9 stays.
void InternalController::raisePoolCounter(uint64_t atLeast) {
    uint64_t current = m_PoolCounter.load();
    while (current < atLeast && !m_PoolCounter.compare_exchange_weak(current, atLeast)) {
    }
}

bool InternalController::keepPoolNumbers(fwk::dvapi::TransactionId transaction) {
    env::FunctionLogger fl("InternalController::keepPoolNumbers");
    uint64_t const counter = m_PoolCounter.load();
    // Counter and mark both mean the next number to give out, not the last one given. After pool 7
    // is numbered the counter is 8; once 8 is stored, an equal mark needs no further change.
    if (counter <= keptPoolNumberMark(*this)) return false;
    // A mark of another kind (a damaged file) cannot take an integer: the change would refuse the
    // whole transaction, the pool it stores included. The numbering then goes on from the stored
    // pools at each start, as for a file without the mark.
    if (fwk::dtype::Attribute* held = getAttribute(KEY_POOL_NUMBER_MARK)) {
        fwk::dtype::ValueAttribute* value = held->asValue();
        // An empty value is let through although keptPoolNumberMark reads it as 0; values of other
        // non-integer kinds, and attributes that are no single value, are declined.
        if (value == nullptr || (value->getKind() != fwk::dtype::ValueAttribute::KIND_INTEGER &&
                                 value->getKind() != fwk::dtype::ValueAttribute::KIND_EMPTY)) {
            env::Trace::traceErrorFormat("%s: the pool number mark is no number; pool numbers are not kept", fl.name());
            return false;
        }
    }
    // The mark is set on a copy, not on this object, so the stored root changes through the
    // delivered modification like other repository data. The unique_ptr owns the copy until
    // release hands it to the delivery, and frees it if adding the attribute throws.
    std::unique_ptr<fwk::dtype::Component> change(deepCopy(true));
    change->addAttribute(KEY_POOL_NUMBER_MARK, new fwk::dtype::IntegralValue(static_cast<long long>(counter)));
    env::Trace::traceDebugFormat("%s: pool number mark kept: %s", fl.name(),
                                 env::System::unsignedLongLongToString(counter).c_str());
    fwk::dvapi::UpdateDeliveryIntf::deliverModificationEvent(transaction, change.release());
    return true;
}

// fetch_add returns the value before the increment, so two threads asking at once get different
// numbers. With controller id 2 and counter 5 the text is "2:Pool:5" and the counter becomes 6.
// The number is used up even if the caller then fails to create the pool, so gaps in the numbering
// are normal.
fwk::dtype::OID InternalController::getNewPoolOid() {
    env::FunctionLogger fl("InternalController::getNewPoolOid");
    uint64_t const number = m_PoolCounter.fetch_add(1);
    std::string const text = std::to_string(getControllerId()) + ":Pool:" + std::to_string(number);
    fwk::dtype::OID oid = computl::Util::makeOid(getOID(), text.c_str());
    env::Trace::traceDebugFormat("%s: Pool Counter: %llu", fl.name(), static_cast<unsigned long long>(number));
    env::Trace::traceDebugFormat("%s: OID = %s", fl.name(), oid.toStr(false).c_str());
    return oid;
}

// ---- slots without effect: no family replaces them ----

uint32_t InternalController::setPatrolReadProperties() { return 0; }
// The 0 returned by this group says nothing about the card: no facade is looked up and no command
// is sent.
uint32_t InternalController::runSelfCheckDiagnostic() { return 0; }
uint32_t InternalController::getDriveActionProgress() { return 0; }
uint32_t InternalController::getVolumeOpProgress() { return 0; }
uint32_t InternalController::importForeignVolume() { return 0; }
uint32_t InternalController::deleteForeignVolume() { return 0; }
uint32_t InternalController::resizeArray() { return 0; }
uint32_t InternalController::sendScsiPassthru() { return 0; }
uint32_t InternalController::sendSmpPassthru() { return 0; }
uint32_t InternalController::sendStpPassthru() { return 0; }
uint32_t InternalController::sendDcmdPassthru() { return 0; }

// ---- base forms of the family operations: they refuse ----

uint32_t InternalController::initiateSecurity(std::string&, std::string&, std::string&, std::string&) {
    // __LINE__ and __FILE__ are expanded here, which is why each slot passes them itself. The
    // parameters are unnamed, so no key or pass phrase can get into the trace or the exception.
    refuse("InternalController::initiateSecurity", "InternalController", __LINE__, __FILE__);
}
uint32_t InternalController::disableSecurity() {
    refuse("InternalController::disableSecurity", "InternalController", __LINE__, __FILE__);
}
uint32_t InternalController::breakDriveLock(uint32_t, bool) {
    refuse("InternalController::breakDriveLock", "InternalController", __LINE__, __FILE__);
}
// Leaves by exception, so the started flag and the job id text stay as the caller set them; the
// same holds for the logical-drive form below.
uint32_t InternalController::secureEraseStartPD(uint32_t, uint8_t, uint8_t, uint32_t, bool&, std::string&) {
    refuse("InternalController::secureEraseStartPD", "InternalController", __LINE__, __FILE__);
}
uint32_t InternalController::secureEraseStopPD(uint32_t) {
    refuse("InternalController::secureEraseStopPD", "InternalController", __LINE__, __FILE__);
}
uint32_t InternalController::secureEraseStartLD(uint32_t, uint8_t, uint8_t, uint32_t, int, bool&, std::string&) {
    refuse("InternalController::secureEraseStartLD", "InternalController", __LINE__, __FILE__);
}
uint32_t InternalController::secureEraseStopLD(uint32_t) {
    refuse("InternalController::secureEraseStopLD", "InternalController", __LINE__, __FILE__);
}
// The key id text is not written; a caller learns of the refusal from the exception, not from a
// status or an empty result.
uint32_t InternalController::getSecurityKeyId(uint16_t, std::string&) {
    refuse("InternalController::getSecurityKeyId", "InternalController", __LINE__, __FILE__);
}
uint32_t InternalController::setForeignSecurityKey(std::string const&) {
    refuse("InternalController::setForeignSecurityKey", "InternalController", __LINE__, __FILE__);
}
// Throws before touching the volume or the pool, so neither object nor the repository is changed.
uint32_t InternalController::makeVDSecure(uint32_t, VirtualDisk*, Pool*) {
    refuse("InternalController::makeVDSecure", "InternalController", __LINE__, __FILE__);
}

}  // namespace vxk::dtype
