// The job family's shared work: construction, the refresh pattern, state updates, expiry, the
// method record with its masking of secrets, the firmware progress query, and the job makers the
// controller object calls. The classes' own differences are in DriveJobs.cpp, VolumeJobs.cpp and
// DiagnosticJobs.cpp.

#include "vxk/dtype/JobComponents.h"

#include <algorithm>
#include <cctype>
#include <memory>
#include <string>
#include <vector>

#include "cardlib/records/Endian.h"
#include "env/FunctionLogger.h"
#include "env/Lock.h"
#include "env/QelaException.h"
#include "env/SecureWipe.h"
#include "fwk/rep/DeferredChanges.h"
#include "fwk/rep/LifetimeScope.h"
#include "fwk/rep/Repository.h"
#include "env/System.h"
#include "env/Trace.h"
#include "fwk/dtype/CollectionAttribute.h"
#include "fwk/dtype/IntegralValue.h"
#include "fwk/dtype/StringValue.h"
#include "fwk/dtype/ValueAttribute.h"
#include "fwk/rep/RepositoryQueryIntf.h"
#include "vxk/adap/CardFunnel.h"
#include "vxk/dtype/ComponentUtil.h"
#include "vxk/dtype/Controller.h"
#include "vxk/dtype/InternalControllerSupport.h"
#include "vxk/dtype/PhysicalDrive.h"
#include "vxk/dtype/VirtualDisk.h"

namespace vxk::dtype {

namespace {

// supportPointInTimeProgress of the Controller object: selects the remaining-time formula.
// A state of 6 or less is not final: a vanished element ends it.
constexpr long long JOB_LAST_LIVE_STATE = 6;
// What recordAccepted answers for a job the repository no longer holds.
constexpr uint32_t STATUS_JOB_GONE = 1;

// The text that holds the element's number: the whole text, or after its last "_".
std::string jobDigitsOf(std::string const& element, bool afterLastUnderscore) {
    // With afterLastUnderscore set, "3_12" gives "12"; without it the text comes back whole as
    // "3_12". A text that ends in "_" gives an empty string, and the callers take an empty result
    // as "no element", so they test for it before they convert to a number.
    std::string::size_type const last = afterLastUnderscore ? element.rfind('_') : std::string::npos;
    return last == std::string::npos ? element : element.substr(last + 1);
}

// The key of element `number` of `type` (a volume, a drive, a controller) among a system's jobs.
std::string jobElementKey(std::type_info const& type, int number) {
    // The number stands last, right after the colon, and volumeTargetOf relies on that to cut it
    // off again. The type name is whatever the running program's type_info yields, so a key has
    // meaning for comparison inside the process, not as a stored or displayed text.
    return std::string(type.name()) + ":" + std::to_string(number);
}

// Parameter names whose values are secrets: security keys, key identifiers, pass phrases.
bool jobIsSecretName(std::string name) {
    // The parameter is a copy, so lowering it in place leaves the caller's string alone. The
    // lambda takes unsigned char because std::tolower is undefined for negative char values.
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
    // The words are searched anywhere in the name, so "SecurityKey" and "keyId" both count. A
    // harmless name that happens to contain "key" is masked as well; the test errs towards hiding.
    return name.find("key") != std::string::npos || name.find("passphrase") != std::string::npos ||
           name.find("password") != std::string::npos;
}

// A new collection of the parameters with every secret's value masked; the handed collection is
// freed and the secrets' texts in it wiped first.
fwk::dtype::CollectionAttribute* jobMaskedParameters(fwk::dtype::CollectionAttribute* params) {
    // Ownership passes here: the handed collection is deleted on return, so a caller must not
    // touch it afterwards. A null collection is allowed and yields a new empty one, which means
    // the callers get a non-null result to store.
    std::unique_ptr<fwk::dtype::CollectionAttribute> handed(params);
    auto* out = new fwk::dtype::CollectionAttribute();
    if (!handed) return out;
    fwk::dtype::CollectionIterator it(*handed);
    while (it.hasNext()) {
        fwk::dtype::Attribute* element = it.next();
        if (element == nullptr) continue;
        auto* value = dynamic_cast<fwk::dtype::ValueAttribute*>(element);
        if (value != nullptr && value->getKind() == fwk::dtype::ValueAttribute::KIND_STRING) {
            std::string text = value->getStrValue(false);
            // The split is at the first "=", so a secret that itself contains "=" is hidden whole:
            // "SecurityKey=a=b" becomes "SecurityKey=********". A string without "=" has no name
            // to judge and is copied as it stands.
            std::string::size_type const equals = text.find('=');
            if (equals != std::string::npos && jobIsSecretName(text.substr(0, equals))) {
                std::string const masked = text.substr(0, equals + 1) + StorageJobComponent::MASKED_VALUE;
                // The masked text has to be built before this wipe, since it takes the name part
                // from the same string.
                env::secureWipe(text);
                // The element's own buffer is wiped in place, before the collection that holds it
                // is freed. The test keeps a null pointer or an empty buffer away from the wipe.
                if (value->getStrPointer() != nullptr && value->getStrLen() > 0)
                    env::secureWipe(value->getStrPointer(), static_cast<std::size_t>(value->getStrLen()));
                out->addElement(computl::Util::makeStringValue(masked.c_str()));
                continue;
            }
            // The copy below is made from the element and not from this local string, so wiping it
            // loses nothing.
            env::secureWipe(text);
        }
        out->addElement(element->deepCopy());
    }
    return out;
}

}  // namespace

// The mask has a fixed length, so the stored record does not show how long the secret was.
char const* const StorageJobComponent::MASKED_VALUE = "********";

// Gives code outside this file the very test the method record uses, so that both agree on which
// names are secret.
bool StorageJobComponent::isSecretParameterName(std::string const& name) { return jobIsSecretName(name); }

// The job keeps the address of the traits and not a copy, so the traits must outlive it. Nearly
// every method reads them for its keys and its choices.
StorageJobComponent::StorageJobComponent(JobTraits const& traits) : JobComponent(), m_Traits(&traits) {}

StorageJobComponent::StorageJobComponent(JobTraits const& traits, fwk::dtype::OID oid,
                                         fwk::dtype::TopLevelSystem* system)
    : JobComponent(oid, system), m_Traits(&traits) {}

// Gives a new job its starting attributes. With oneClockRead the start time and the last state
// change are the same second; without it the clock is read twice and the second value may be
// later. The attributes that a job class may lack are added only when their key in the traits is
// not negative.
void StorageJobComponent::fill(std::string const& element, unsigned int jobNumber, bool oneClockRead) {
    std::string const context = contextFor("constructor");
    addAttribute(KEY_AFFECTED_ELEMENT, computl::Util::makeStringValue(element.c_str()));
    addAttribute(KEY_JOB_STATE, new fwk::dtype::IntegralValue(STATE_RUNNING));
    addAttribute(KEY_PERCENT_COMPLETE, new fwk::dtype::IntegralValue(0LL));
    // Zero stands for "not stamped yet": refresh looks for it to decide whether a stopped job
    // still needs its completion time, and commitChange tests it again when the change is applied.
    addAttribute(KEY_COMPLETION_TIME, new fwk::dtype::IntegralValue(0LL));
    if (m_Traits->remainingTimeKey >= 0)
        addAttribute(m_Traits->remainingTimeKey, new fwk::dtype::IntegralValue(0LL));
    addAttribute(KEY_JOB_ID, computl::Util::makeStringValue(std::to_string(jobNumber).c_str()));
    addAttribute(m_Traits->errorCodeKey, new fwk::dtype::IntegralValue(0LL));
    InternalController& ctrl = controller(context.c_str(), "Dynamic cast failed on InternalController");
    // firmwareNow does not report a failed read, so the start time may be 0 when the card's clock
    // could not be read.
    uint32_t const start = firmwareNow(ctrl);
    addAttribute(KEY_START_TIME, new fwk::dtype::IntegralValue(static_cast<long long>(start)));
    uint32_t const changed = oneClockRead ? start : firmwareNow(ctrl);
    addAttribute(m_Traits->lastStateChangeKey, new fwk::dtype::IntegralValue(static_cast<long long>(changed)));
    // A job on a volume keeps which volume it was made for: the one the repository holds on its
    // target id now.
    if (elementType(element) == &typeid(VirtualDisk) && !jobDigitsOf(element, m_Traits->element == JobElement::FOREGROUND).empty()) {
        // The target id alone names a slot, so the volume found there now is asked for its
        // identity. When no volume is held, or its identity is empty, this step adds no identity
        // attribute, and volumeIdentity answers an empty string for a job without one.
        ctrl::ObjectList held = ctrl::objectsWithInt(getTopLevelSystem(),
                                                     elementNumber(element, m_Traits->element == JobElement::FOREGROUND),
                                                     VirtualDisk::KEY_TARGET_ID, typeid(VirtualDisk));
        std::string const identity = held->empty() ? std::string() : VirtualDisk::identityOf(*held->front());
        if (!identity.empty()) setVolumeIdentity(identity);
    }
    // Empty placeholders make the four attributes of the method record present from the start;
    // updateMethodParamInfo replaces them later. A negative methodNameKey marks a class without
    // such a record.
    if (m_Traits->methodNameKey >= 0) {
        addAttribute(m_Traits->methodNameKey, computl::Util::makeStringValue(""));
        addAttribute(m_Traits->inParamKey, new fwk::dtype::CollectionAttribute());
        addAttribute(m_Traits->outParamKey, new fwk::dtype::CollectionAttribute());
        addAttribute(m_Traits->returnCodeKey, computl::Util::makeStringValue(""));
    }
}

InternalController& StorageJobComponent::controller(char const* context, char const* message) {
    // The job must belong to a system that is an InternalController. The check stands before the
    // dereference, and the caller's context and message go into it so that a failure names the
    // operation that needed the controller.
    auto* ctrl = dynamic_cast<InternalController*>(getTopLevelSystem());
    QVK_VERIFY(ctrl != nullptr, context, message);
    return *ctrl;
}

uint32_t StorageJobComponent::firmwareNow(InternalController& controller) {
    // The status of the read is dropped and the result starts at 0. That is good enough for
    // stamping a time; code that must tell a failed read from a real time, such as isExpired, asks
    // the controller itself.
    uint32_t seconds = 0;
    controller.getFirmwareTimeSeconds(seconds);
    return seconds;
}

std::string StorageJobComponent::affectedElement() { return getValueAttributeStr(KEY_AFFECTED_ELEMENT); }

long long StorageJobComponent::jobState() { return getValueAttributeInt(KEY_JOB_STATE); }

bool StorageJobComponent::holds(int key, std::function<bool(fwk::dtype::ValueAttribute const&)> const& equal) {
    // Looked at under the object's mutex without handing the attribute out, so that an attribute
    // no reader asked for is freed, not retired, when it is replaced.
    env::Lock lock(&m_Mutex);
    // A missing key, a null entry and an attribute that is no ValueAttribute all answer false, so
    // setInt and setText then write a fresh value. The equal callback runs while the object's
    // mutex is held.
    auto it = m_Attributes.find(key);
    if (it == m_Attributes.end() || it->second == nullptr) return false;
    auto const* value = dynamic_cast<fwk::dtype::ValueAttribute const*>(it->second);
    return value != nullptr && equal(*value);
}

void StorageJobComponent::setInt(int key, long long value) {
    // A value that is already there is left alone, so a poll that sees the same percentage again
    // replaces no attribute. The kind is tested before the value, so an attribute of another kind
    // counts as different and is replaced by an integer.
    if (holds(key, [&](fwk::dtype::ValueAttribute const& held) {
            return held.getKind() == fwk::dtype::ValueAttribute::KIND_INTEGER && held.getIntValue() == value;
        }))
        return;
    addAttribute(key, new fwk::dtype::IntegralValue(value));
}

void StorageJobComponent::setText(int key, std::string const& text) {
    if (holds(key, [&](fwk::dtype::ValueAttribute const& held) {
            return held.getKind() == fwk::dtype::ValueAttribute::KIND_STRING && held.getStrValue(false) == text;
        }))
        return;
    addAttribute(key, computl::Util::makeStringValue(text.c_str()));
}

int StorageJobComponent::elementNumber(std::string const& element, bool afterLastUnderscore) {
    // An empty text is not singled out here. Callers that may meet a vanished element test
    // jobDigitsOf for empty first, as refresh, elementStored and elementKey do.
    return env::System::stringToInt(jobDigitsOf(element, afterLastUnderscore));
}

std::string StorageJobComponent::contextFor(char const* operation) const {
    return std::string(m_Traits->className) + "::" + operation;
}

float StorageJobComponent::percentOf(uint16_t word) {
    // The firmware word runs over the full 16-bit range: 0 is 0 percent, 65535 is 100, and 32768
    // gives about 50.0008. The polling methods cut the fraction off before they store it, so that
    // last one is kept as 50.
    return static_cast<float>(word) / 65535.0f * 100.0f;
}

// Tells whether a finished job has outlived its time. The time is measured from the job's start
// and not from its completion, so a job that ran longer than the delay counts as expired as soon
// as its state is final.
bool StorageJobComponent::isExpired() {
    std::string const context = contextFor("isExpired");
    env::FunctionLogger fl(context);
    if (jobState() <= JOB_LAST_LIVE_STATE) return false;
    long long const start = getValueAttributeInt(KEY_START_TIME);
    unsigned long long delay = fwk::dtype::TIME_BEFORE_REMOVAL;
    // A delay of 300000 becomes 300 here, while a value of 999 or less is taken as it stands.
    if (delay > 999) delay /= 1000;  // the delay is kept in milliseconds; firmware time counts seconds
    InternalController& ctrl = controller(fl.name(), "InternalController is NULL");
    // A clock that cannot be read (no card, a command that failed) tells no time: the job stays.
    uint32_t seconds = 0;
    // firmwareNow would turn a failed read into 0, and 0 minus the start time, taken as unsigned,
    // is huge: the job would expire at once. That is why the status is checked here directly.
    if (ctrl.getFirmwareTimeSeconds(seconds) != 0) return false;
    long long const now = seconds;
    // The difference is compared as unsigned. With a start of 1000 and a clock that now says 990,
    // the difference of -10 wraps to a very large number, so a clock that went back expires the
    // job.
    if (static_cast<unsigned long long>(now - start) >= delay) {
        env::Trace::traceDebugFormat("%s: job time expired", fl.name());
        return true;
    }
    return false;
}

char const* StorageJobComponent::getAttributeName(int key) {
    // A linear search through the class's own table; a key that is not in it answers null.
    for (int i = 0; i < m_Traits->rows; ++i)
        if (m_Traits->table[i].id == key) return m_Traits->table[i].name;
    return nullptr;
}

fwk::dtype::Attribute* StorageJobComponent::getAttributeByName(char const* name) {
    int const id = attributeIdOf(m_Traits->table, m_Traits->rows, name);
    // An unknown name comes back as a negative id and must stop here, before it is used as an
    // attribute key.
    return id < 0 ? nullptr : getAttribute(id);
}

// Writes the new state straight into this object, with the card's clock for the times.
// stateChangeAt applies the same rules to a separate change object with a time the caller
// supplies; a change to the rules here has to be made there too.
void StorageJobComponent::updateJobComponent(long long state, int percent) {
    std::string const context = contextFor("updateJobComponent");
    env::FunctionLogger fl(context);
    setInt(KEY_JOB_STATE, state);
    InternalController& ctrl = controller(fl.name(), "Dynamic cast fail");
    setInt(m_Traits->lastStateChangeKey, firmwareNow(ctrl));
    // A negative percent means "leave the stored percentage as it is".
    if (percent >= 0) setInt(KEY_PERCENT_COMPLETE, percent);
    // A suspended job counts as open only for the classes whose traits say so. For the others,
    // suspension stamps a completion time just as an end does.
    bool const stillOpen = state == STATE_RUNNING || (m_Traits->suspendKeepsCompletion && state == STATE_SUSPENDED);
    // This is a second clock read, so the completion time may be slightly later than the last
    // state change written above.
    if (!stillOpen) setInt(KEY_COMPLETION_TIME, firmwareNow(ctrl));
}

void StorageJobComponent::updateMethodParamInfo(std::string methodName, fwk::dtype::CollectionAttribute* inParams,
                                                fwk::dtype::CollectionAttribute* outParams, std::string returnCode) {
    env::FunctionLogger fl(contextFor("updateMethodParamInfo"));
    // Both collections are masked before the class is checked, because this method owns them in
    // either case: the handed ones are wiped and freed even when nothing is recorded. The callers
    // must not use the pointers again.
    fwk::dtype::CollectionAttribute* in = jobMaskedParameters(inParams);
    fwk::dtype::CollectionAttribute* out = jobMaskedParameters(outParams);
    if (m_Traits->methodNameKey < 0) {
        // The background initialisation records no method call.
        delete in;
        delete out;
        return;
    }
    // From here the masked copies are handed to the job's attributes, replacing the placeholders
    // fill put there.
    addAttribute(m_Traits->methodNameKey, computl::Util::makeStringValue(methodName.c_str()));
    addAttribute(m_Traits->inParamKey, in);
    addAttribute(m_Traits->outParamKey, out);
    addAttribute(m_Traits->returnCodeKey, computl::Util::makeStringValue(returnCode.c_str()));
}

void StorageJobComponent::setErrorCode(int code) { setInt(m_Traits->errorCodeKey, code); }

// Builds the state change without touching this object or reading the card. The caller gives the
// second, so the state change and the completion carry the same time, and it is left to the caller
// to commit the result.
std::unique_ptr<StorageJobComponent> StorageJobComponent::stateChangeAt(long long state, int percent,
                                                                        uint32_t seconds) {
    std::unique_ptr<StorageJobComponent> change = changeCarrier();
    change->setInt(KEY_JOB_STATE, state);
    change->setInt(m_Traits->lastStateChangeKey, seconds);
    if (percent >= 0) change->setInt(KEY_PERCENT_COMPLETE, percent);
    bool const stillOpen = state == STATE_RUNNING || (m_Traits->suspendKeepsCompletion && state == STATE_SUSPENDED);
    if (!stillOpen) change->setInt(KEY_COMPLETION_TIME, seconds);
    return change;
}

std::unique_ptr<StorageJobComponent> StorageJobComponent::killedWithVolumesAt(uint32_t seconds) {
    // The -1 leaves the percentage out of the change, so a killed job keeps the progress it had
    // reached.
    return endedWithVolumeAt(STATE_KILLED, -1, seconds);
}

std::unique_ptr<StorageJobComponent> StorageJobComponent::endedWithVolumeAt(long long state, int percent,
                                                                            uint32_t seconds) {
    std::unique_ptr<StorageJobComponent> change = stateChangeAt(state, percent, seconds);
    // The element's text is read from this job and not from the change. Only a job on a volume has
    // it replaced; for a drive or controller job the result is a plain state change.
    std::string const element = affectedElement();
    if (elementType(element) == &typeid(VirtualDisk))
        change->setText(KEY_AFFECTED_ELEMENT, vanishedElement(element));
    return change;
}

std::string StorageJobComponent::volumeIdentity() {
    // A job without an identity gives null here, which the cast passes on; that case and an
    // attribute of another kind both answer an empty string.
    auto* value = dynamic_cast<fwk::dtype::ValueAttribute*>(getAttribute(KEY_VOLUME_IDENTITY));
    return value == nullptr || value->getKind() != fwk::dtype::ValueAttribute::KIND_STRING ? std::string()
                                                                                            : value->getStrValue(false);
}

int StorageJobComponent::identityTarget(std::string const& identity) {
    // The target id is the run of digits before the first ":" or "#": "12:abc" and "12#abc" both
    // give 12. A text without a separator, one that starts with a separator, and one such as
    // "1a:abc" give -1, so no partial number is ever taken for a target.
    std::string::size_type const end = identity.find_first_of(":#");
    if (end == std::string::npos || end == 0) return -1;
    for (std::string::size_type i = 0; i < end; ++i)
        if (identity[i] < '0' || identity[i] > '9') return -1;
    return env::System::stringToInt(identity.substr(0, end));
}

void StorageJobComponent::setVolumeIdentity(std::string const& identity) {
    addAttribute(KEY_VOLUME_IDENTITY, computl::Util::makeStringValue(identity.c_str()));
}

// Makes a change that replaces the element's text and leaves state and times out. A null result
// means the job is not on a volume and there is nothing to commit.
std::unique_ptr<StorageJobComponent> StorageJobComponent::volumeVanished() {
    std::string const element = affectedElement();
    if (elementType(element) != &typeid(VirtualDisk)) return nullptr;
    std::unique_ptr<StorageJobComponent> change = changeCarrier();
    change->setText(KEY_AFFECTED_ELEMENT, vanishedElement(element));
    return change;
}

bool StorageJobComponent::holdsElement(std::string const& element, std::type_info const& type) {
    // The key follows the job's traits and not the type argument, so the two have to fit each
    // other. Volumes are searched with the drives' key, which the assertion below keeps valid.
    int const key = m_Traits->element == JobElement::CONTROLLER ? Controller::KEY_CONTROLLER_ID
                                                                : PhysicalDrive::KEY_DEVICE_ID;
    static_assert(PhysicalDrive::KEY_DEVICE_ID == VirtualDisk::KEY_TARGET_ID, "drives and volumes are found by key 0");
    bool const foreground = m_Traits->element == JobElement::FOREGROUND;
    ctrl::ObjectList found = ctrl::objectsWithInt(getTopLevelSystem(), elementNumber(element, foreground), key, type);
    return !found->empty();
}

bool StorageJobComponent::elementStored() {
    std::string const element = affectedElement();
    // An element whose number is gone can no longer be found, so the search is not tried.
    if (jobDigitsOf(element, m_Traits->element == JobElement::FOREGROUND).empty()) return false;
    std::type_info const* type = elementType(element);
    // Without a type there is nothing to search the repository for. Answering true keeps such a
    // job from being taken as one whose element has vanished.
    if (type == nullptr) return true;
    // A named local, so that it stays in force while holdsElement searches.
    fwk::rep::Repository::StoredValuesOnly values;
    return holdsElement(element, *type);
}

// Turns the job's element text into a key that compares equal across job classes. A foreground job
// on "1_5" and another volume job on "5" both get the volume key with number 5. A vanished element
// or one without a type gives an empty key.
std::string StorageJobComponent::elementKey() {
    std::string const element = JobComponent::elementKey();
    bool const foreground = m_Traits->element == JobElement::FOREGROUND;
    if (jobDigitsOf(element, foreground).empty()) return std::string();
    std::type_info const* type = elementType(element);
    return type == nullptr ? std::string() : jobElementKey(*type, elementNumber(element, foreground));
}

// Builds the same form as elementKey, so a volume known only by its target id can be matched with
// the jobs on it.
std::string StorageJobComponent::volumeKey(int targetId) { return jobElementKey(typeid(VirtualDisk), targetId); }

int StorageJobComponent::volumeTargetOf(std::string const& key) {
    // The key for number 0 serves as a pattern: without its last character it is the class name
    // and the colon, which is the prefix a volume key must have.
    std::string const head = jobElementKey(typeid(VirtualDisk), 0);  // "<class>:0"
    std::size_t const digits = head.size() - 1;
    // One to three digits must follow the prefix. A key ending in ":5" gives 5; one ending in ":"
    // or ":1234", or a drive's key, gives -1. The length is tested before the digits are read, and
    // the limit of three keeps std::stoi within range.
    if (key.size() <= digits || key.size() > digits + 3 || key.compare(0, digits, head, 0, digits) != 0 ||
        !std::all_of(key.begin() + digits, key.end(), [](unsigned char c) { return std::isdigit(c) != 0; }))
        return -1;
    return std::stoi(key.substr(digits));
}

std::string StorageJobComponent::driveKey(int deviceId) { return jobElementKey(typeid(PhysicalDrive), deviceId); }

// Lists the keys under which a job on this element may be known. The text alone tells neither the
// kind of element nor whether the number follows an underscore, so both readings are tried for
// volume, drive and controller. For "5" both readings agree, and the result is the text itself
// plus three keys; seven is the most there can be.
std::vector<std::string> StorageJobComponent::activeKeysFor(std::string const& element) {
    std::vector<std::string> keys;
    if (element.empty()) return keys;
    keys.push_back(element);
    std::type_info const* const kinds[] = {&typeid(VirtualDisk), &typeid(PhysicalDrive), &typeid(Controller)};
    for (bool const afterLastUnderscore : {false, true}) {
        if (jobDigitsOf(element, afterLastUnderscore).empty()) continue;
        int const number = elementNumber(element, afterLastUnderscore);
        for (std::type_info const* kind : kinds) {
            std::string key = jobElementKey(*kind, number);
            if (std::find(keys.begin(), keys.end(), key) == keys.end()) keys.push_back(std::move(key));
        }
    }
    return keys;
}

uint32_t StorageJobComponent::stateOnCard(int& state) {
    // -1 means "state not known". It also remains, with status 0, for a class that keeps the base
    // progressQuery, since that one sets nothing.
    state = -1;
    float percent = 0;
    unsigned int remaining = 0;
    uint32_t const status = progressQuery(state, percent, remaining);
    // A query that failed part way may have written a state already; it is taken back so that no
    // caller acts on it.
    if (status != 0) state = -1;
    return status;
}

// Records on the job what the card has just accepted, such as a new state. A refused command
// writes nothing and its status goes back unchanged.
uint32_t StorageJobComponent::recordAccepted(uint32_t status, long long state, char const* context,
                                             char const* castMessage) {
    if (status != 0) return status;
    // The card command may have taken a while: the job is written only while the repository still
    // holds it (the request's lifetime scope kept this object readable, not current).
    if (fwk::rep::LifetimeScope::resolve(getOID()) != this) {
        env::Trace::traceErrorFormat("%s - the job was deleted during the request", context);
        return STATUS_JOB_GONE;
    }
    InternalController& ctrl = controller(context, castMessage);
    // One clock read serves both times, so completion and last state change cannot differ.
    long long const now = firmwareNow(ctrl);
    std::unique_ptr<StorageJobComponent> change = changeCarrier();
    change->addAttribute(KEY_COMPLETION_TIME, new fwk::dtype::IntegralValue(now));
    change->addAttribute(KEY_JOB_STATE, new fwk::dtype::IntegralValue(state));
    change->addAttribute(m_Traits->lastStateChangeKey, new fwk::dtype::IntegralValue(now));
    // The state read here is the condition for the commit: if the stored job has moved to another
    // state by then, this change does not apply.
    commitChange(std::move(change), jobState());
    return status;
}

std::unique_ptr<StorageJobComponent> StorageJobComponent::changeCarrier() {
    // The change is an object of the job's own class under the same OID, made by returnDeepCopy.
    // The caller owns it until it is handed to commitChange.
    auto* carrier = dynamic_cast<StorageJobComponent*>(returnDeepCopy(getOID(), true, getTopLevelSystem()));
    QVK_VERIFY(carrier != nullptr, contextFor("changeCarrier").c_str(), "the job's class makes no change carrier");
    return std::unique_ptr<StorageJobComponent>(carrier);
}

void StorageJobComponent::commitChange(std::unique_ptr<StorageJobComponent> change, long long fromState,
                                       bool unstampedOnly) {
    // The condition captures its values by copy, because it may run after this method has
    // returned. It looks at the stored object at that moment: if an end event has already moved
    // the job out of fromState, a late change from a refresh must not overwrite that end.
    fwk::rep::DeferredChanges::commitSoon(std::move(change), [fromState, unstampedOnly](fwk::dtype::RepositoryObject& stored) {
        fwk::dtype::ValueAttribute* state = stored.getValueAttributePermissive(KEY_JOB_STATE);
        if (state == nullptr || state->getIntValue() != fromState) return false;
        if (!unstampedOnly) return true;
        fwk::dtype::ValueAttribute* completed = stored.getValueAttributePermissive(KEY_COMPLETION_TIME);
        // A missing completion time counts as unstamped, the same as 0. A time that was stamped in
        // the meantime makes the condition fail, so the first stamp stays.
        return completed == nullptr || completed->getIntValue() == 0;
    });
}

bool StorageJobComponent::elementGone(char const* context) {
    // Looks at the element's text and not at the repository: the text is empty once a refresh or a
    // vanished volume has cleared it. Callers use this before they address the card by number.
    bool const gone = jobDigitsOf(affectedElement(), m_Traits->element == JobElement::FOREGROUND).empty();
    if (gone) env::Trace::traceDebugFormat("%s - the job's element is gone; nothing to address", context);
    return gone;
}

long long StorageJobComponent::pointInTimeOf(InternalController& controller, char const* context) {
    // The attribute lives on the Controller object, so that object is looked up by the
    // controller's id. It has to be in the repository already; an empty result is treated as an
    // error and not as "unsupported".
    ctrl::ObjectList found = ctrl::objectsWithInt(nullptr, controller.getControllerId(), Controller::KEY_CONTROLLER_ID,
                                                  typeid(Controller));
    QVK_VERIFY(!found->empty(), context, "Controller List is NULL");
    auto* inventory = dynamic_cast<Controller*>(found->front());
    QVK_VERIFY(inventory != nullptr, context, "Controller Object is NULL");
    return inventory->getValueAttributeInt(ctrlattr::SUPPORT_POINT_IN_TIME_PROGRESS);
}

// Asks the card for the progress of one volume or drive and decodes it. The source says which
// record to request, which bit marks activity and where the two progress words lie. A non-zero
// status leaves state, percent and remaining as the caller set them.
uint32_t StorageJobComponent::queryProgress(char const* context, ProgressSource const& source, int id, int& state,
                                            float& percent, unsigned int* remaining) {
    InternalController& ctrl = controller(context, "Dynamic cast fail");
    // Both records are copied into this one buffer, so the decoding below exists once.
    uint8_t bytes[sizeof(_QV_LD_PROGRESS)] = {};
    static_assert(sizeof(_QV_LD_PROGRESS) >= sizeof(_QV_PD_PROGRESS), "one buffer holds either record");
    if (source.record == ProgressSource::LD) {
        _QV_LD_PROGRESS record{};
        uint32_t const status = ctrl.getLDJobStatus(static_cast<uint32_t>(id), record);
        if (status != 0) {
            env::Trace::traceErrorFormat("%s -  getLDJobStatus Failed!", context);
            return status;
        }
        std::copy(record.data, record.data + sizeof record.data, bytes);
    } else {
        _QV_PD_PROGRESS record{};
        uint32_t const status = ctrl.getPDJobStatus(static_cast<uint32_t>(id), record);
        if (status != 0) {
            env::Trace::traceErrorFormat("%s -  getPDJobStatus Failed!", context);
            return status;
        }
        std::copy(record.data, record.data + sizeof record.data, bytes);
    }
    // This comes before the activity test, so the Controller object is needed even when the card
    // reports no activity.
    long long const pointInTime = pointInTimeOf(ctrl, context);
    // No activity is a successful answer: the status is 0 and the state says so, while percent and
    // remaining keep the caller's values.
    if ((bytes[0] & source.activeBit) == 0) {
        state = static_cast<int>(STATE_NO_ACTIVITY);
        return 0;
    }
    state = static_cast<int>(STATE_RUNNING);
    // Two little-endian 16-bit words stand side by side. The first is the progress; the second,
    // two bytes further on, goes into the remaining-time calculation, which is skipped when the
    // caller passes no place for it.
    percent = percentOf(qvLe16(bytes, source.pairOffset));
    if (remaining != nullptr)
        *remaining = CalculateRemTime(percent, qvLe16(bytes, source.pairOffset + 2u), static_cast<int>(pointInTime));
    return 0;
}

// The default for classes without a query: it reports success and leaves the caller's values
// untouched.
uint32_t StorageJobComponent::progressQuery(int&, float&, unsigned int&) { return 0; }

void StorageJobComponent::pollRunning(InternalController&, char const* context) {
    int state = 0;
    float percent = 0;
    unsigned int remaining = 0;
    if (progressQuery(state, percent, remaining) != 0) {
        env::Trace::traceErrorFormat("%s -  getJobStatus Failed!", context);
        return;
    }
    if (state != STATE_RUNNING) {
        // The firmware's end event ends the job; a refresh never moves it out of running.
        env::Trace::traceDebugFormat("%s -  Job is not running", context);
        return;
    }
    // The cast cuts the fraction, so 99.9 is stored as 99 and a running job does not show 100 too
    // early. The key -1 tells writeRunningProgress to leave the remaining time out.
    writeRunningProgress(static_cast<long long>(percent), writesRemainingTime() ? m_Traits->remainingTimeKey : -1,
                         remaining);
}

void StorageJobComponent::writeRunningProgress(long long percent, int remainingKey, long long remaining) {
    // The card query took time, and the job may have ended meanwhile. The state is therefore read
    // again under this lock, which is held until the values are written; otherwise old progress
    // could land on a finished job.
    fwk::rep::RepositoryReadLock hold;
    if (jobState() != STATE_RUNNING) return;
    setInt(KEY_PERCENT_COMPLETE, percent);
    if (remainingKey >= 0) setInt(remainingKey, remaining);
}

// Like pollRunning, but a reported state other than running does not stop the write. The stored
// state still decides, through writeRunningProgress. Values the query did not set are written as
// the zeros they start with.
void StorageJobComponent::pollIgnoringReportedState(char const* context) {
    int state = 0;
    float percent = 0;
    unsigned int remaining = 0;
    if (progressQuery(state, percent, remaining) != 0) {
        env::Trace::traceErrorFormat("%s -  getJobStatus Failed!", context);
        return;
    }
    writeRunningProgress(static_cast<long long>(percent), m_Traits->remainingTimeKey, remaining);
}

std::type_info const* StorageJobComponent::elementType(std::string const&) {
    // The default branch covers the foreground jobs as well as the plain volume jobs. This version
    // never answers null, but the callers handle null as "no type to look for".
    switch (m_Traits->element) {
    case JobElement::DRIVE:
        return &typeid(PhysicalDrive);
    case JobElement::CONTROLLER:
        return &typeid(Controller);
    default:
        return &typeid(VirtualDisk);
    }
}

// The empty text is what refresh, elementGone and elementStored recognise as a vanished element.
std::string StorageJobComponent::vanishedElement(std::string const&) { return std::string(); }

// Brings the job up to date in a fixed order: first whether its element still exists, then
// progress if the job runs, then a missing completion time if it has stopped. Progress is written
// directly into the object, while changes of state, element or completion time go through
// commitChange, conditional on the state read here.
fwk::dtype::RepositoryObject* StorageJobComponent::refresh() {
    std::string const context = contextFor("refresh");
    env::FunctionLogger fl(context);
    // The job's card reads (progress, clock) are reported as the refresh's.
    adap::CardFunnel::Caller const caller(fl.name());
    // Done before the early returns below, so the counter learns this job's number even when its
    // element has vanished.
    updateJobCounter(env::System::stringToInt(getValueAttributeStr(KEY_JOB_ID)));
    InternalController& ctrl = controller(fl.name(), m_Traits->refreshCastMessage);
    // The format strings passed in must contain exactly one "%s", which is filled with the
    // operation's name. The traits choose the trace level.
    auto trace = [&](char const* format) {
        if (m_Traits->elementTracesAtError)
            env::Trace::traceErrorFormat(format, fl.name());
        else
            env::Trace::traceDebugFormat(format, fl.name());
    };
    // What earlier refreshes replaced goes once no reader can hold it, on every path out.
    struct Reclaim {
        StorageJobComponent* job;
        ~Reclaim() { job->reclaimRetiredAttributes(); }
    } reclaim{this};

    std::string const element = affectedElement();
    bool const foreground = m_Traits->element == JobElement::FOREGROUND;
    // Once the element's text has been cleared, later refreshes end here, so the job is not killed
    // or stamped a second time.
    if (jobDigitsOf(element, foreground).empty()) {
        trace("%s -  AffectedElement is NULL!");
        return this;
    }
    long long const state = jobState();
    std::type_info const* type = elementType(element);
    if (type == nullptr) return this;
    if (!holdsElement(element, *type)) {
        // A controller no discovery read holds none of its elements in the repository: that tells
        // nothing of the card, and the job stays as stored.
        if (!ctrl.readFromCard()) return this;
        trace("%s -  Invalid AffectedElement. Setting it to NULL...");
        std::unique_ptr<StorageJobComponent> change = changeCarrier();
        change->addAttribute(KEY_AFFECTED_ELEMENT, computl::Util::makeStringValue(vanishedElement(element).c_str()));
        // A job that had already finished loses only its element; its final state and its times
        // stay. A job in a live state is killed, with the time put in one of two attributes as the
        // traits say.
        if (state <= JOB_LAST_LIVE_STATE) {
            change->addAttribute(KEY_JOB_STATE, new fwk::dtype::IntegralValue(STATE_KILLED));
            change->addAttribute(m_Traits->vanishStampsCompletion ? KEY_COMPLETION_TIME : m_Traits->lastStateChangeKey,
                                 new fwk::dtype::IntegralValue(static_cast<long long>(firmwareNow(ctrl))));
        }
        commitChange(std::move(change), state);
        return this;
    }
    if (!m_Traits->pollsProgress) return this;
    if (state == STATE_RUNNING) {
        // For a running job the refresh updates progress and nothing else, so its completion time
        // stays untouched on this path.
        pollRunning(ctrl, fl.name());
    } else if (m_Traits->notStartedTrace && state < STATE_RUNNING) {
        env::Trace::traceErrorFormat("%s -  Job is not started", fl.name());
    } else if (getValueAttributeInt(KEY_COMPLETION_TIME) == 0) {
        // A job that stopped (or, for the rebuild, was suspended) gets its completion time once.
        std::unique_ptr<StorageJobComponent> change = changeCarrier();
        change->addAttribute(KEY_COMPLETION_TIME, new fwk::dtype::IntegralValue(static_cast<long long>(firmwareNow(ctrl))));
        // The last argument makes the commit apply only while the completion time is still
        // unstamped, so two refreshes that both saw 0 cannot stamp it twice.
        commitChange(std::move(change), state, true);
    }
    return this;
}

// ---- the makers the controller object calls ----

fwk::dtype::JobComponent* makeDriveActionJob(InternalController::DriveJobKind kind, fwk::dtype::OID oid,
                                             uint32_t number, uint16_t deviceId, fwk::dtype::TopLevelSystem* system) {
    // Every kind other than REBUILD becomes a foreground initialisation, marked as one on a drive,
    // since that class also serves volumes.
    if (kind == InternalController::DriveJobKind::REBUILD)
        return new PdRebuildJobComponent(oid, number, deviceId, system);
    return new ForegroundInitializationJobComponent(oid, number, deviceId, system,
                                                    ForegroundInitializationJobComponent::KIND_DRIVE);
}

fwk::dtype::JobComponent* makeVolumeOperationJob(InternalController::VolumeJobKind, fwk::dtype::OID oid,
                                                 uint32_t number, uint16_t targetId,
                                                 fwk::dtype::TopLevelSystem* system) {
    // The one volume job a volume operation of the controller object starts: the new volume's
    // fast initialisation.
    return new LdInitializationJobComponent(oid, number, targetId, system);
}

fwk::dtype::JobComponent* makeFacadeOperationJob(adap::VexKitFacade::JobRequest const& request) {
    using Kind = adap::VexKitFacade::JobKind;
    // The switch has no default, and a kind it does not list falls through to the null below,
    // which the caller must expect. The request's text is passed on to those classes whose
    // constructors take it here.
    switch (request.kind) {
    case Kind::CHECK_CONSISTENCY:
        return new CheckConsistencyJobComponent(request.oid, request.number, request.id, request.system, request.text);
    case Kind::SELF_CHECK:
        return new SelfCheckJobComponent(request.oid, request.number, request.id, request.system, request.text);
    case Kind::PATROL_READ:
        return new BadBlockScanJobComponent(request.oid, request.number, request.id, request.system);
    case Kind::FULL_INITIALIZATION:
        return new ForegroundInitializationJobComponent(request.oid, request.number, request.id, request.system,
                                                        request.text);
    case Kind::FAST_INITIALIZATION:
        return new LdInitializationJobComponent(request.oid, request.number, request.id, request.system);
    case Kind::DRIVE_DIAGNOSTIC:
        return new DiskDefaultDiagnosticJobComponent(request.oid, request.number, request.id, request.system,
                                                     request.text);
    }
    return nullptr;
}

namespace {

// A job's integral attribute, when it holds one.
bool jobNumberAt(fwk::dtype::RepositoryObject& job, int key, long long& value) {
    // On false the caller's value is left as it was. A missing attribute and one of another kind
    // are treated alike.
    auto* held = dynamic_cast<fwk::dtype::ValueAttribute*>(job.getAttribute(key));
    if (held == nullptr || held->getKind() != fwk::dtype::ValueAttribute::KIND_INTEGER)
        return false;
    value = held->getIntValue();
    return true;
}

bool isStorageJob(fwk::dtype::RepositoryObject& object) { return dynamic_cast<StorageJobComponent*>(&object) != nullptr; }

fwk::rep::RepositoryObjectList* jobsOfSystem(fwk::dtype::TopLevelSystem* system) {
    return fwk::rep::RepositoryQueryIntf::getJobs(system);
}

// A finished job may go, and so may a stored job still shown running whose element is gone (a
// volume deleted by another tool, a drive pulled): nothing ends it any more but a refresh, which
// would kill it. A running job whose element is there is the one the controller runs on it: it
// stays, and counts (countsWhileRunning), so that the bound holds once it has finished.
bool mayGoJob(fwk::dtype::RepositoryObject& job) {
    long long state = 0;
    // A job whose state cannot be read is kept, because nothing shows that it has ended.
    if (!jobNumberAt(job, StorageJobComponent::KEY_JOB_STATE, state)) return false;
    if (state >= StorageJobComponent::STATE_COMPLETED) return true;
    auto* storage = dynamic_cast<StorageJobComponent*>(&job);
    // The job a transaction makes is judged by its state alone: its element may be made with it.
    return storage != nullptr && fwk::rep::RepositoryQueryIntf::getInstance(job.getOID(), false) == &job &&
           !storage->elementStored();
}

bool countsWhileRunning(fwk::dtype::RepositoryObject&) { return true; }

// A finished job's time to live, in the controller's seconds.
constexpr unsigned long long FINISHED_JOB_SECONDS = fwk::dtype::TIME_BEFORE_REMOVAL / 1000;

// As isExpired, with the new job's start as the controller's clock (no card read inside the
// transaction): TIME_BEFORE_REMOVAL in seconds since the finished job's start, the difference taken
// unsigned, so that a clock that went back expires it at once.
bool isExpiredAtStartOf(fwk::dtype::RepositoryObject& job, fwk::dtype::RepositoryObject& made) {
    long long start = 0;
    long long now = 0;
    // If either start time is missing there is no age to compute, and the job is not taken as
    // expired.
    if (!jobNumberAt(job, StorageJobComponent::KEY_START_TIME, start) ||
        !jobNumberAt(made, StorageJobComponent::KEY_START_TIME, now))
        return false;
    return static_cast<unsigned long long>(now - start) >= FINISHED_JOB_SECONDS;
}

}  // namespace

// A finished job may go and expires as isExpiredAtStartOf says: the repository's census of the
// jobs finds those that go.
fwk::rep::KeepRule const StorageJobComponent::KEEP_RULE{"jobs",           MAX_FINISHED_JOBS,      &isStorageJob,
                                                        &jobsOfSystem,    &mayGoJob,              &isExpiredAtStartOf,
                                                        &countsWhileRunning, FINISHED_JOB_SECONDS};

// Hands the three makers to the controller object and the facade, which can then create jobs
// through function pointers without naming the job classes. It has to run before the first
// operation that is meant to start a job through them.
void installJobFactories() {
    InternalController::setDriveJobFactory(&makeDriveActionJob);
    InternalController::setVolumeJobFactory(&makeVolumeOperationJob);
    adap::VexKitFacade::setJobFactory(&makeFacadeOperationJob);
}

}  // namespace vxk::dtype
