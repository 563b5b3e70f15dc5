#ifndef CIM_PROV_PROVIDERKIT_H
#define CIM_PROV_PROVIDERKIT_H

// The provider kit: what a CIM provider is made of, written once. A provider on the kit is a
// class's keys, properties, methods and indications as rows of data, plus small handlers for what
// a row cannot say. The kit owns the frames around them: the read hold, the snapshot, key
// formatting and parsing, the method frame with its exception conversion, and the lifecycle
// indication hooks. A class's own rules (how it parses its keys, how it reads a RAID level,
// signed or unsigned arithmetic) stay in its rows and handlers; the kit does not unify them.
//
// ---- Contract ----
// Ownership: rows are static data of the provider's source, borrowed by the kit for the
//   provider's life (ClassRows itself is copied). A snapshot is a plain value the provider's
//   snapshot() fills; it owns its texts and may borrow repository objects only as the request's
//   look-ups (valid until the request ends, never across requests). Lists returned by
//   all()/byKey() belong to the kit.
// Locks, step by step:
//   instances (getInstance, enumerateInstances, instanceNames): InstanceProvider takes ONE
//     repository read hold; all()/byKey(), snapshot() and every property reader run inside it.
//     A class that reads the card (readsCard()) runs readCard() and its property rows after the
//     hold is released, over the snapshot copied under it.
//   methods, either frame: the handler reads its arguments by its own rules; arguments that do not
//     fit their row's declaration (MethodArguments.h) run it with card changes held back, and the
//     dispatcher answers the declaration's refusal where it held one back or failed with status 1.
//   methods whose handlers find their own targets (PathMethodFrame::run): no hold of the frame's;
//     a handler that looks a stored object up takes its own read hold, copies, and releases it
//     before any card command.
//   methods (MethodFrame::run): (1) the target is resolved and its snapshot copied under one read
//     hold; (2) the hold is released; (3) the handler runs with no repository lock: it may send
//     card commands and open update transactions (through their guard); (4) after a card command
//     it resolves any object it writes again by OID (resolveAgain) instead of using a pointer
//     taken before the command.
//   indications (LifecycleHooks): on the committing thread, inside the distributor's delivery,
//     and only while indications are on; the hooks only read the repository (no card I/O, no
//     transaction, no CIM server up-call). A class that reads the card describes its object there
//     by the rows over its snapshot alone: readCard() does not run, its rows answer "no value"
//     (an instance of such a class that a hook asks for is described so as well). A card command
//     sent there is a contract fault of the card funnel.
// What a row may do: read its snapshot; format texts; answer "no value" (the property is left
//   out). What a row may not do: take a lock, send a card command, write the repository, keep a
//   pointer past the request, or throw for a value that is merely absent.
// Failures: a reader or snapshot() that cannot describe an object throws env::QelaException
//   (QVK_VERIFY); the instance templates convert it as InstanceProvider says. A method handler's
//   exceptions are converted by its row's FailurePolicy, the frame's by the frame's policy.
// Threads: the kit's types keep no state of their own between requests; a Request belongs to the
//   one thread that handles the request.
//
// ---- Writing a provider on the kit (guide) ----
// 1. Define the snapshot: a struct of the values the class shows, filled from one stored object.
// 2. Write the rows top to bottom as the class is described: a KeyCodec for the key property, the
//    key rows, then the property rows (name, CIM type, reader). A reader returns Value() when the
//    property has no value, so the property is left out.
// 3. Derive from RowProvider<Snapshot>, pass the ClassRows, and write the three small handlers:
//    all() (the objects an enumeration lists), byKey() (the objects a parsed key names) and
//    snapshot(); add keySnapshot() when the keys cost less than the whole snapshot (a path
//    listing then reads only them). A class whose instances no stored object stands for makes
//    them in all() and byKey() (MadeObject) and reads them back in snapshot(). A provider with
//    methods adds a MethodFrame and its MethodRows (handlers take a MethodCall over the target's
//    snapshot); a listening provider adds LifecycleHooks with a ListenRow. A class whose instances
//    have no stored object of their own (several ports of one controller) may instead derive from
//    DetailProvider: all() and byKey() build its Details.
// Row names and texts are literals, checked against the class's own texts (DodConstantTable.inc
// for the shared vocabulary): the shared constants are built at start-up in another source and
// must not be read while static rows are built.
// Worked example (the storage configuration capabilities of every controller):
//
//     struct Caps { std::string sas; };
//     const KeyCodec CAPS_KEY{"InstanceID", KeyForm::BEFORE_SUFFIX,
//                             "_Storage_Configuration_Service_Capabilities",
//                             {"Parsing of Object Path Failed", env::TRACE_INFO, EMPTY_LIST,
//                              WITHOUT_PATH, AbsentKey::FAILS}};
//     const PropertyRow<Caps> CAPS_KEYS[] = {
//         {"InstanceID", STRING, [](const Caps& c) -> Value { return CAPS_KEY.format(c.sas); }}};
//     const PropertyRow<Caps> CAPS_PROPS[] = {
//         {"ComputerSystem_Name", STRING, [](const Caps& c) -> Value { return c.sas; }},
//         {"ElementName", STRING, constant("Storage Configuration Capabilities")},
//         {"SupportedStorageElementTypes", UINT16, constantList({"2"})}};
//     const ClassRows<Caps> CAPS_ROWS{"StorageConfigurationCapabilitiesProvider",
//                                     "StorageConfigurationCapabilities", CAPS_KEY, rows(CAPS_KEYS),
//                                     rows(CAPS_PROPS)};
//
//     class StorageConfigurationCapabilitiesProvider : public RowProvider<Caps> {
//         ObjectList all() override;                      // the controller-line controllers
//         ObjectList byKey(const ParsedKey& key) override; // the controller of SAS key.head
//         Caps snapshot(fwk::dtype::RepositoryObject* object, Request& request) override;
//     };
//
// (cim/prov/smi13/dod/blockservices/StorageConfigurationCapabilitiesProvider.cpp is that
// provider.) A provider that needs more than rows and small handlers shows what the kit lacks:
// add it here once.

#include "cim/adap/CimException.h"
#include "cim/adap/CimObjectPath.h"
#include "cim/adap/CimText.h"
#include "cim/adap/CimValue.h"
#include "cim/prov/IndicationProvider.h"
#include "cim/prov/InstanceProvider.h"
#include "cim/prov/KeptValues.h"
#include "cim/prov/MethodArguments.h"
#include "cim/prov/Request.h"
#include "env/FunctionLogger.h"
#include "env/Lasting.h"
#include "env/QelaException.h"
#include "env/Trace.h"
#include "fwk/dtype/Component.h"
#include "fwk/dtype/OID.h"
#include "fwk/dtype/RepositoryObject.h"
#include "fwk/dtype/TopLevelSystem.h"
#include "fwk/rep/ObjectLists.h"
#include "fwk/rep/Repository.h"
#include "fwk/rep/RepositoryQueryIntf.h"

#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>

namespace cim::prov::kit {

using fwk::rep::ObjectList;

// The CIM type codes a class's row tables name, for its rows' file to bring in at once with
// `using namespace cim::prov::kit::types;`.
namespace types {
using cim::adap::BOOLEAN, cim::adap::DATETIME, cim::adap::SINT32, cim::adap::STRING, cim::adap::UINT16,
    cim::adap::UINT32, cim::adap::UINT64, cim::adap::UINT8;
} // namespace types

// ---- The request ----
// Request and RequestScope: cim/prov/Request.h.

// ---- Keys ----

// How a key text splits. Each class names its own form; the forms are kept apart on purpose.
enum class KeyForm {
    WHOLE,             // the whole text is the head; an empty text is refused
    TEXT,              // the whole text is the head, an empty one too (looked up as it is)
    BEFORE_SUFFIX,     // "<head><suffix>": the head ends where the suffix is first found
    SUFFIX_REMOVED,    // the text without the first occurrence of the suffix (what follows it stays)
    AFTER_PREFIX,      // "<prefix>_<head>": the text after the first "_", the whole text without
                       // one (the prefix is not checked; format() writes `suffix` as the prefix)
    AFTER_MARKER,      // "<any><marker><head>": the text after the first `suffix` (the marker),
                       // refused without the marker or with nothing after it; format() writes
                       // marker and head
    FIRST_UNDERSCORE,  // "<head>_<tail>" split at the first "_" ("<SAS>_<n>" of a volume)
    LAST_UNDERSCORE,   // "<head>_<tail>" split at the last "_"
};

// What an absent key property does: refused like a malformed key, fails as reading a null value
// fails (env::QelaException, code 1: the way of classes that read the key without a check), or is
// taken as an empty text.
enum class AbsentKey { REFUSED, FAILS, EMPTY_TEXT };

// A parsed key: its parts as text; the class converts them by its own rule. `scope` is the text
// of the codec's scope property (empty when it has none).
struct ParsedKey {
    std::string head;
    std::string tail;
    // The path the key was read from (RowProvider sets it): a class whose instances are named by
    // more than one key property reads the others there.
    const cim::adap::CimObjectPath* path = nullptr;
    std::string scope{};
};

// A yes-or-no field of a row, of a type of its own so that a row names it (EMPTY_LIST, not
// `false`) and two such fields cannot be swapped. A plain bool still converts to it.
template <typename Tag>
struct RowFlag {
    bool on;
    constexpr RowFlag(bool value) : on(value) {}  // NOLINT: implicit on purpose
    constexpr explicit operator bool() const { return on; }
};

// What a refused key answers: an empty list, or no list (a getInstance then answers "not found"
// either way; the collection operations differ).
using RefusedList = RowFlag<struct RefusedListTag>;
inline constexpr RefusedList EMPTY_LIST{false};
inline constexpr RefusedList NO_LIST{true};
// Whether the refusal's trace ends with " (<path>)".
using PathInTrace = RowFlag<struct PathInTraceTag>;
inline constexpr PathInTrace WITHOUT_PATH{false};
inline constexpr PathInTrace WITH_PATH{true};
// Whether the refusal's trace is the text alone (a text call, no context).
using TraceAlone = RowFlag<struct TraceAloneTag>;
inline constexpr TraceAlone AFTER_CONTEXT{false};
inline constexpr TraceAlone TEXT_ALONE{true};

// What a class answers for a key it refuses (absent, empty, short or malformed): a trace at
// `level` ("<context>: <trace>", none when `trace` is null), then the list `noList` says. A row
// reads: {"Parsing of Object Path Failed", env::TRACE_INFO, EMPTY_LIST, WITHOUT_PATH,
// AbsentKey::FAILS}.
struct KeyRefusal {
    const char* trace;
    env::TraceLevel level;
    RefusedList noList;
    PathInTrace withPath;
    AbsentKey absent;
    TraceAlone bare = AFTER_CONTEXT;
};

// The refusal of a class that traces nothing for a key it refuses and answers an empty list; an
// absent key fails as reading a null value fails, or is taken as an empty text. (With no text
// there is no trace, so no level.)
inline constexpr KeyRefusal SILENT_REFUSAL{nullptr, env::TRACE_OFF, EMPTY_LIST, WITHOUT_PATH, AbsentKey::FAILS};
inline constexpr KeyRefusal SILENT_REFUSAL_ABSENT_AS_EMPTY{nullptr, env::TRACE_OFF, EMPTY_LIST, WITHOUT_PATH,
                                                           AbsentKey::EMPTY_TEXT};

// The key of one class: its property, its text form and its refusal.
struct KeyCodec {
    const char* property;
    KeyForm form;
    const char* suffix;  // BEFORE_SUFFIX, SUFFIX_REMOVED: the fixed text after the head; AFTER_PREFIX:
                         // the prefix; AFTER_MARKER: the marker
    KeyRefusal refusal;
    // A second key property the class narrows by as well (as a rule "SystemName"), read whole
    // into ParsedKey::scope before the key property; a path without it fails as reading a null
    // value fails (code 1). Null: none.
    const char* scope = nullptr;

    // The key text of `head` (and `tail`, for the two-part forms).
    std::string format(const std::string& head, const std::string& tail = std::string()) const;
    // The parts of `text`; nothing when the text does not have the codec's form (an empty text
    // has none but TEXT).
    std::optional<ParsedKey> split(const std::string& text) const;
    // The parts of the path's key property (and its scope); nothing (after the refusal's trace)
    // when the path has no such key or the text does not have the form. Throws env::QelaException
    // code 1 when the key (AbsentKey::FAILS) or the scope is missing.
    std::optional<ParsedKey> parse(const cim::adap::CimObjectPath& path, const char* context) const;
    // The list a refused key answers: empty, or null when the refusal says so.
    ObjectList refused() const;
};

// ---- Properties ----

// What a reader answers: nothing (the property is left out), one text, or a list of texts.
class Value {
public:
    Value() = default;
    Value(std::string text) : m_Text(std::move(text)), m_Present(true) {}  // NOLINT: implicit on purpose
    Value(const char* text) : Value(std::string(text)) {}                 // NOLINT
    Value(std::optional<std::string> text)                                // NOLINT
        : m_Text(text ? std::move(*text) : std::string()), m_Present(text.has_value()) {}
    static Value list(std::vector<std::string> texts);
    // A value built already (an embedded instance): the row's type is not applied to it.
    static Value built(cim::adap::CimValue value);

    bool present() const { return m_Present; }
    // The CIM value of `type`: scalar for one text, an array for a list; an empty list is the null
    // value (as a list that never had a value added). The second form takes the texts over.
    cim::adap::CimValue toCim(cim::adap::CimValueType type) const&;
    cim::adap::CimValue toCim(cim::adap::CimValueType type) &&;

private:
    std::string m_Text;                // one text (a value is read for every property shown)
    std::vector<std::string> m_Texts;  // a list's
    bool m_Present = false;
    bool m_List = false;
    std::optional<cim::adap::CimValue> m_Built;
};

// What reads one property from a snapshot: a function pointer or a lambda over plain values. A
// reader is trivially copied and never needs destroying, so that a class's static table of rows
// has no destructor for exit() to run while a request still reads it; what it keeps is limited to
// values of the same kind (pointers, numbers, member pointers, other such lambdas) of at most
// READER_STATE bytes, checked where the reader is made. A text or list a reader answers that is
// not a literal is kept for the process's life (constant(), constantList() do it; a class's own
// helper uses env::lasting).
inline constexpr std::size_t READER_STATE = 32;

template <typename Snapshot>
class Reader {
public:
    // `read(snapshot)` gives the value (a Value, or anything a Value is made from).
    template <typename Read, typename = std::enable_if_t<!std::is_same_v<std::decay_t<Read>, Reader> &&
                                                         std::is_invocable_v<const Read&, const Snapshot&>>>
    Reader(Read read) noexcept : m_Read(&readWith<Read>) {  // NOLINT: implicit on purpose
        static_assert(std::is_trivially_copyable_v<Read> && std::is_trivially_destructible_v<Read>,
                      "a reader keeps plain values only: keep a text or a list through env::lasting");
        static_assert(sizeof(Read) <= READER_STATE && alignof(Read) <= alignof(std::max_align_t),
                      "a reader keeps at most READER_STATE bytes");
        ::new (static_cast<void*>(m_State)) Read(read);
    }

    Value operator()(const Snapshot& snapshot) const { return m_Read(m_State, snapshot); }

private:
    template <typename Read>
    static Value readWith(const unsigned char* state, const Snapshot& snapshot) {
        return (*std::launder(reinterpret_cast<const Read*>(state)))(snapshot);
    }

    Value (*m_Read)(const unsigned char* state, const Snapshot& snapshot);
    alignas(std::max_align_t) unsigned char m_State[READER_STATE];
};

// One property: its name, CIM type and reader.
template <typename Snapshot>
struct PropertyRow {
    const char* name;
    cim::adap::CimValueType type;
    Reader<Snapshot> read;
};
static_assert(std::is_trivially_copyable_v<PropertyRow<int>> && std::is_trivially_destructible_v<PropertyRow<int>>,
              "a static table of rows must have no destructor for exit() to run");

// The CIM boolean text of `value` ("TRUE" or "FALSE").
inline Value boolean(bool value) { return value ? cim::adap::BOOLEAN_TRUE : cim::adap::BOOLEAN_FALSE; }

// A reader that answers `text` whatever the snapshot (a literal, or a text kept for the process's
// life); and one that answers a constant list (kept so too).
inline auto constant(const char* text) {
    return [text](const auto&) -> Value { return text; };
}
inline auto constant(const std::string& text) {
    return [kept = &env::lasting(text)](const auto&) -> Value { return *kept; };
}
inline auto constantList(std::initializer_list<const char*> texts) {
    return [kept = &env::lasting(std::vector<std::string>(texts.begin(), texts.end()))](const auto&) -> Value {
        return Value::list(*kept);
    };
}
// A reader of a text member of the snapshot, shown as it is (an empty text too).
template <typename Snapshot>
auto text(std::string Snapshot::*member) {
    return [member](const Snapshot& s) -> Value { return s.*member; };
}
// A reader of a text member of the snapshot that leaves the property out when the text is empty
// (a class whose rule leaves a value empty shows no property rather than ""); and one that answers
// the text as a one-element list.
template <typename Snapshot>
auto textOf(std::string Snapshot::*member) {
    return [member](const Snapshot& s) -> Value { return (s.*member).empty() ? Value() : Value(s.*member); };
}
template <typename Snapshot>
auto oneElementOf(std::string Snapshot::*member) {
    return [member](const Snapshot& s) -> Value {
        return (s.*member).empty() ? Value() : Value::list({s.*member});
    };
}

// Rows and rows(): cim/prov/MethodArguments.h.

// Adds the present values of `rows` read from `snapshot` to `properties`, in row order; a name
// already in the map keeps its first value.
template <typename Snapshot>
void addProperties(cim::adap::CimPropertyMap& properties, Rows<PropertyRow<Snapshot>> rows,
                   const Snapshot& snapshot) {
    properties.reserve(properties.size() + rows.count);
    for (PropertyRow<Snapshot> const& row : rows) {
        Value value = row.read(snapshot);
        if (value.present())
            properties.emplace(row.name, std::move(value).toCim(row.type));
    }
}

// ---- Made-up objects ----

// An instance that no stored object stands for (an extent of an array, a hole of a pool, a port
// of a controller) is a made-up object: all()/byKey() draw its snapshot from the stored objects
// under the read hold and the request keeps it until it ends; snapshot() reads it back. A
// made-up object whose snapshot could not be drawn carries that failure instead: reading it
// raises the failure again, so an enumeration that skips unfillable objects leaves out exactly
// the instances of the stored object that could not be described (ERROR trace), while a get
// (byKey, which draws without catching) still fails.
template <typename Snapshot>
class MadeObject : public fwk::dtype::Component {
public:
    explicit MadeObject(Snapshot values) : m_Values(std::move(values)) {}
    explicit MadeObject(std::exception_ptr failure) : m_Failure(std::move(failure)) {}

    // The snapshot; the failure of an object that has none is raised again.
    const Snapshot& values() const {
        if (m_Failure)
            std::rethrow_exception(m_Failure);
        return *m_Values;
    }

private:
    std::optional<Snapshot> m_Values;
    std::exception_ptr m_Failure;
};

// True while the calling thread builds an indication through LifecycleHooks (see the contract).
bool buildingIndication();

// Everything the kit needs to know of a class.
template <typename Snapshot>
struct ClassRows {
    const char* providerName;  // "StorageConfigurationCapabilitiesProvider": prefix of trace names
    const char* classWord;     // the class after "<vendor>_"
    const KeyCodec& key;
    Rows<PropertyRow<Snapshot>> keys;
    Rows<PropertyRow<Snapshot>> properties;
};

// "<vendor>_<classWord>".
std::string creationClassName(const char* classWord);
// "<provider>::<operation>", the function-logger name of a step.
std::string stepName(const char* providerName, const char* operation);

// An instance provider whose instances are rows over a snapshot of one stored object. The kit
// writes getMappedObjectList (all() without a path, the key codec and byKey() with one, whose first
// object is kept only when it answers to every key the path names: the key rule of
// InstanceProvider, for every caller of the look-up) and the
// two populate hooks (keySnapshot() then the key rows, snapshot() then the other rows, or, for a
// class that reads the card, the other rows once readCard() completed the snapshot outside the
// read hold, and in an indication the other rows over the snapshot alone); the concrete provider
// writes the three handlers. Instance operations run inside a
// RequestScope.
template <typename Snapshot>
class RowProvider : public InstanceProvider {
public:
    // The rows are copied (their arrays and key codec stay borrowed).
    RowProvider(ProviderFacade* dispatcher, ClassRows<Snapshot> rows) : InstanceProvider(dispatcher), m_Rows(rows) {}

    std::string getCreationClassName() override { return creationClassName(m_Rows.classWord); }

    std::unique_ptr<fwk::rep::RepositoryObjectList> getMappedObjectList(
        const cim::adap::CimObjectPath* path) override {
        env::FunctionLogger fl(stepName(m_Rows.providerName, "getMappedObjectList"));
        if (path == nullptr)
            return all();
        // Whoever resolves a path through the kit (an instance request, a method's target or
        // argument, an association's end) gets the object only when it answers to every key the
        // path names, in the provider's namespace.
        return this->namedOnly(foundByKey(*path, fl.name()), *path);
    }
    // The kit's look-up applies the key rule itself.
    std::unique_ptr<fwk::rep::RepositoryObjectList> objectsNamedBy(const cim::adap::CimObjectPath& path) override {
        return getMappedObjectList(&path);
    }
    // The key codec and byKey() alone: the objects the class's key names, without the key rule.
    std::unique_ptr<fwk::rep::RepositoryObjectList> objectsFoundBy(const cim::adap::CimObjectPath& path) override {
        env::FunctionLogger fl(stepName(m_Rows.providerName, "getMappedObjectList"));
        return foundByKey(path, fl.name());
    }
    // An enumeration within one system lists allOf() that system (all() when it is gone).
    std::unique_ptr<fwk::rep::RepositoryObjectList> getMappedObjectListOfSystem(const fwk::dtype::OID& system) override {
        auto* owner = dynamic_cast<fwk::dtype::TopLevelSystem*>(fwk::rep::RepositoryQueryIntf::getInstance(system, false));
        return owner != nullptr ? allOf(owner) : all();
    }
    void populateKeyAttributes(cim::adap::CimPropertyMap& properties,
                               fwk::dtype::RepositoryObject* object) override {
        addProperties(properties, m_Rows.keys, keySnapshot(object, Request::current()));
    }
    // A class that reads the card shows here only what its snapshot alone says, and only where
    // nothing may ask the card: in an indication, and in a request that answers with names only
    // (what an association pairs by is stored, never read from the card).
    void populateNonKeyAttributes(cim::adap::CimPropertyMap& properties,
                                  fwk::dtype::RepositoryObject* object) override {
        if (!readsCard() || buildingIndication() || Request::current().namesOnly())
            addProperties(properties, m_Rows.properties, snapshot(object, Request::current()));
    }
    // In an enumeration that hands each instance on as it is made: the snapshot taken under the
    // read hold, its rows added once the hold is released, when the instance is made (a class
    // that reads the card keeps its deferred step and shows its rows there).
    DeferredProperties populateNonKeyAttributesAsMade(cim::adap::CimPropertyMap& properties,
                                                      fwk::dtype::RepositoryObject* object) override {
        if (readsCard() || buildingIndication() || Request::current().namesOnly()) {
            populateNonKeyAttributes(properties, object);
            return DeferredProperties();
        }
        return [this, view = snapshot(object, Request::current())](cim::adap::CimPropertyMap& made) {
            addProperties(made, m_Rows.properties, view);
        };
    }
    // A class that keeps its instances (keepsInstances): the template's build (the listing, and
    // each object's keys and rows as the populate hooks add them), made once under the read hold
    // and kept until a commit; none for a class that reads the card, nor while the thread builds an
    // indication.
    std::shared_ptr<const KeptListing> keptListing(const KeptBuild& build) override {
        if (!keepsInstances() || readsCard() || buildingIndication())
            return nullptr;
        return m_Kept.get(0, build);
    }
    // The objects related by `property`: the class's own look-up (relatedBy), else, for a class
    // whose key names only what it lists, the objects the values name as keys (namedByKeys); null
    // when it has neither.
    std::unique_ptr<fwk::rep::RepositoryObjectList> getMappedObjectListRelatedBy(
        const std::string& property, const std::vector<std::string>& values, const fwk::dtype::OID& system) override {
        ObjectList own = relatedBy(property, values, system);
        if (own == nullptr && keysNameListedObjectsOnly())
            return namedByKeys(property, values);
        return own;
    }
    // The objects of every system related by `property`: the class's own look-up
    // (relatedInEverySystemBy); null when it has none.
    std::unique_ptr<fwk::rep::RepositoryObjectList> getMappedObjectListOfEverySystemRelatedBy(
        const std::string& property, const std::vector<std::string>& values) override {
        return relatedInEverySystemBy(property, values);
    }
    // A class that reads the card: the snapshot taken under the read hold, completed by readCard()
    // once the hold is released, then the rows. While the thread builds an indication (a hook that
    // asks for an instance of this class) the rows were added over the snapshot alone, and the card
    // is not asked.
    DeferredProperties deferNonKeyAttributes(fwk::dtype::RepositoryObject* object) override {
        if (!readsCard() || buildingIndication())
            return DeferredProperties();
        return [this, view = snapshot(object, Request::current())](cim::adap::CimPropertyMap& properties) mutable {
            readCard(view);
            addProperties(properties, m_Rows.properties, view);
        };
    }

    std::unique_ptr<cim::adap::CimInstance> getInstance(const cim::adap::CimObjectPath& path) override {
        RequestScope scope;
        return InstanceProvider::getInstance(path);
    }
    // Final: the enumeration that hands each instance on as it is made is this one's.
    std::unique_ptr<cim::adap::CimInstances> enumerateInstances(const cim::adap::CimObjectPath& path) final {
        RequestScope scope;
        return InstanceProvider::enumerateInstances(path);
    }
    bool enumerateInstancesInto(const cim::adap::CimObjectPath& path, const cim::adap::CimInstanceSink& sink) final {
        RequestScope scope;
        return enumerateInstancesAsMade(path, sink);
    }
    std::unique_ptr<cim::adap::CimInstanceNames> instanceNames(const cim::adap::CimObjectPath& path) override {
        RequestScope scope;
        return InstanceProvider::instanceNames(path);
    }

protected:
    // The objects an enumeration lists (under the read hold).
    virtual ObjectList all() = 0;
    // The objects an enumeration within `system` lists (under the read hold): all(), of which the
    // template keeps those of the system and those that name none. A class that makes its objects
    // (MadeObject) makes here only those of the system.
    virtual ObjectList allOf(fwk::dtype::TopLevelSystem* system) {
        (void)system;
        return all();
    }
    // The objects a parsed key names, the first being the instance (under the read hold).
    virtual ObjectList byKey(const ParsedKey& key) = 0;
    // The class's own look-up of the objects of `system` (or that name none) whose instances may
    // hold one of `values` in `property` (under the read hold): through the repository's indexes
    // or the stored objects of one other, never by describing the system's every object. More
    // than hold a value is allowed, fewer is not. Null (the default): the class has none for the
    // property.
    virtual ObjectList relatedBy(const std::string& property, const std::vector<std::string>& values,
                                 const fwk::dtype::OID& system) {
        (void)property;
        (void)values;
        (void)system;
        return nullptr;
    }
    // relatedBy over every system at once, in the order all() lists the objects (a part of its
    // list). Null (the default): the class has none for the property.
    virtual ObjectList relatedInEverySystemBy(const std::string& property, const std::vector<std::string>& values) {
        (void)property;
        (void)values;
        return nullptr;
    }
    // The values of `object` the rows read (under the read hold). Throws env::QelaException when
    // the object cannot be described.
    virtual Snapshot snapshot(fwk::dtype::RepositoryObject* object, Request& request) = 0;
    // The values the key rows read; snapshot() unless a class's snapshot costs more than its keys
    // (a path listing then never builds the rest).
    virtual Snapshot keySnapshot(fwk::dtype::RepositoryObject* object, Request& request) {
        return snapshot(object, request);
    }
    // True for a class whose properties show values read from the card (not stored): its rows
    // then read a snapshot that readCard() completed after the read hold was released, so that no
    // card command is sent under the repository's locks. Path listings never read the card.
    virtual bool readsCard() const { return false; }
    // Completes `snapshot` with the card's values; runs with no repository lock held and must not
    // reach the stored object (only what snapshot() copied). Throws as snapshot() does.
    virtual void readCard(Snapshot& snapshot) { (void)snapshot; }
    // True for a class whose keys and rows show the stored objects' values alone (nothing read
    // from the card, no clock, nothing of the request, no volatile object, which a look-up
    // refreshes without a commit), over a listing of stored objects only (never made-up ones). An
    // enumeration of every object that hands each instance on as it is made then keeps its answer
    // until a commit, and hands out the kept one while no commit has landed (KeptValues). That
    // enumeration is a request of its own, of this class alone: what a snapshot leaves in the
    // request for another class (a block size) is read by none there.
    virtual bool keepsInstances() const { return false; }

    const ClassRows<Snapshot>& classRows() const { return m_Rows; }

    // True for a class whose key names only what its listing lists (byKey as strict as all()): an
    // association's far ends of the class are then found as the root's values name them as keys.
    virtual bool keysNameListedObjectsOnly() const { return false; }
    // For the key property, the objects byKey() names for each of `values` (each once; a value
    // without the key's form names none); null for another property or a key with a scope.
    ObjectList namedByKeys(const std::string& property, const std::vector<std::string>& values) {
        if (m_Rows.key.scope != nullptr || cim::adap::toLowerAscii(property) != cim::adap::toLowerAscii(m_Rows.key.property))
            return nullptr;
        auto found = std::make_unique<fwk::rep::RepositoryObjectList>();
        for (std::string const& value : values) {
            std::optional<ParsedKey> key = m_Rows.key.split(value);
            if (!key)
                continue;
            cim::adap::CimObjectPath const path(std::string(), std::string(), getCreationClassName(),
                                                {{m_Rows.key.property, cim::adap::CimValue(value, cim::adap::STRING)}});
            key->path = &path;
            ObjectList const named = byKey(*key);
            if (named == nullptr)
                continue;
            for (fwk::dtype::RepositoryObject* object : *named) {
                bool seen = false;
                for (fwk::dtype::RepositoryObject* kept : *found)
                    seen = seen || kept == object;
                if (!seen)
                    found->push_back(object);
            }
        }
        return found;
    }

    // A made-up object of `values`, kept by `request`.
    static fwk::dtype::RepositoryObject* made(Snapshot values, Request& request) {
        return request.keep(std::make_unique<MadeObject<Snapshot>>(std::move(values)));
    }
    // Appends to `list` the made-up objects of the snapshots `describe()` draws from one stored
    // object (a std::vector<Snapshot>: none, one or many). When it throws env::QelaException, one
    // object that carries the failure takes their place.
    template <typename Describe>
    static void addMade(fwk::rep::RepositoryObjectList& list, Request& request, Describe&& describe) {
        std::vector<Snapshot> drawn;
        try {
            drawn = describe();
        } catch (const env::QelaException&) {
            list.push_back(request.keep(std::make_unique<MadeObject<Snapshot>>(std::current_exception())));
            return;
        }
        for (Snapshot& values : drawn)
            list.push_back(made(std::move(values), request));
    }
    // The snapshot of a made-up object of this class (or its failure, raised again); another
    // object fails the check `message` under `context`.
    static const Snapshot& madeValues(fwk::dtype::RepositoryObject* object, const char* context,
                                      const char* message) {
        auto* made = dynamic_cast<MadeObject<Snapshot>*>(object);
        QVK_VERIFY(made != nullptr, context, message);
        return made->values();
    }

private:
    // What byKey() names for the key the codec reads of `path` (under the read hold): the codec's
    // refusal for a key it cannot read, an empty list for a path without a key the look-up reads.
    // `step` names the look-up in its traces.
    ObjectList foundByKey(const cim::adap::CimObjectPath& path, const char* step) {
        try {
            std::optional<ParsedKey> key = m_Rows.key.parse(path, step);
            if (!key)
                return m_Rows.key.refused();
            key->path = &path;
            return byKey(*key);
        } catch (const cim::adap::CimException&) {
            throw;
        } catch (const env::QelaException& e) {
            // A path that leaves out a key the look-up reads names no object: the class's own read
            // of the missing key fails as reading no value fails.
            std::string const missing = cim::adap::CimValue::isNoValueRead(e) ? missingKey(path) : std::string();
            if (missing.empty())
                throw;
            env::Trace::traceInfoFormat("%s: the path has no key %s: it names no object (%s)", step,
                                        missing.c_str(), e.getErrorString().c_str());
            return std::make_unique<fwk::rep::RepositoryObjectList>();
        }
    }
    // The first key property of the class that `path` does not give (absent or without value),
    // or "" when it gives them all.
    std::string missingKey(const cim::adap::CimObjectPath& path) const {
        for (PropertyRow<Snapshot> const& row : m_Rows.keys)
            if (path.getKey(row.name).isNul())
                return row.name;
        return std::string();
    }

    const ClassRows<Snapshot> m_Rows;
    KeptValues<int, KeptListing> m_Kept;  // one listing, filed under 0
};

// ---- Made-up objects ----

// An element with no stored object of its own (a port, an endpoint, a collection): made up for
// one request as a Detail that carries the element's snapshot. It has no OID, no system and no
// attributes, and is never put into the repository. Immutable once built.
template <typename Snapshot>
class Detail final : public fwk::dtype::RepositoryObject {
public:
    explicit Detail(Snapshot value) : m_Value(std::move(value)) {}
    fwk::dtype::TopLevelSystem* getTopLevelSystem() override { return nullptr; }
    const Snapshot& value() const { return m_Value; }

private:
    const Snapshot m_Value;
};

// A RowProvider whose instances are Details: all() and byKey() build them from the stored objects
// they stand for (usually several per stored object) and append them with add(); the rows read
// their snapshots; do_cleanup frees them when the request ends. A stored object handed to the
// populate hooks (a lifecycle hook describing the object an event names) is described by
// describe(). Threads: as RowProvider.
template <typename Snapshot>
class DetailProvider : public RowProvider<Snapshot> {
public:
    // `notDetail`: the check message of an object that is neither a Detail nor describable.
    DetailProvider(ProviderFacade* dispatcher, ClassRows<Snapshot> rows, const char* notDetail)
        : RowProvider<Snapshot>(dispatcher, rows), m_NotDetail(notDetail) {}

    // Frees the Details of `list`; stored objects in it stay the repository's.
    void do_cleanup(fwk::rep::RepositoryObjectList* list) override { freeDetails(list); }

protected:
    // Appends a Detail of `value` to `list`, which the request owns from then on.
    static void add(fwk::rep::RepositoryObjectList& list, Snapshot value) {
        auto detail = std::make_unique<Detail<Snapshot>>(std::move(value));
        list.push_back(detail.get());
        detail.release();
    }
    // Appends a Detail of each of `values`, in their order.
    static void add(fwk::rep::RepositoryObjectList& list, std::vector<Snapshot> values) {
        for (Snapshot& value : values)
            add(list, std::move(value));
    }
    // A new list (owned by the caller, Details freed by do_cleanup) of the Details `make` builds
    // from each of `sources`: make(source, snapshots) appends the snapshots of one source. In the
    // collection operations of a provider that skips unfillable objects, a source `make` cannot
    // describe (env::QelaException) loses all its Details, with the template's ERROR trace, and the
    // others are kept; otherwise the failure passes on, and the Details made so far are freed.
    template <typename Make>
    ObjectList detailsOf(const fwk::rep::RepositoryObjectList& sources, Make&& make) const {
        std::string const step = stepName(this->classRows().providerName, "getMappedObjectList");
        auto list = std::make_unique<fwk::rep::RepositoryObjectList>();
        try {
            for (fwk::dtype::RepositoryObject* source : sources) {
                std::vector<Snapshot> snapshots;
                if (this->fillOrSkip(step.c_str(), source, [&]() { make(source, snapshots); }))
                    add(*list, std::move(snapshots));
            }
        } catch (...) {
            freeDetails(list.get());
            throw;
        }
        return list;
    }
    Snapshot snapshot(fwk::dtype::RepositoryObject* object, Request& request) final {
        if (auto* detail = dynamic_cast<Detail<Snapshot>*>(object))
            return detail->value();
        return describe(object, request);
    }
    // The instance a stored object stands for; the base fails the check `notDetail`.
    virtual Snapshot describe(fwk::dtype::RepositoryObject*, Request&) {
        std::string const step = stepName(this->classRows().providerName, "snapshot");
        QVK_VERIFY(false, step.c_str(), m_NotDetail);
        return Snapshot{};
    }

private:
    static void freeDetails(fwk::rep::RepositoryObjectList* list) {
        if (list == nullptr)
            return;
        for (fwk::dtype::RepositoryObject*& object : *list) {
            delete dynamic_cast<Detail<Snapshot>*>(object);
            object = nullptr;
        }
    }

    const char* m_NotDetail;
};

// A class of a family whose classes differ only by data: the family's provider built over one
// row of the family's traits (a constant of static storage), as in
// `using TargetSASPortProvider = kit::TraitsClass<TargetPortProvider, TARGET_SAS_PORT>;`.
template <typename Family, const auto& Traits>
class TraitsClass : public Family {
public:
    explicit TraitsClass(ProviderFacade* dispatcher) : Family(dispatcher, Traits) {}
};

// ---- Methods ----

// `policy` with one field changed (the builder's step).
template <typename Policy, typename T, typename V>
constexpr Policy withField(Policy policy, T Policy::*field, V value) {
    policy.*field = value;
    return policy;
}

// How a step answers an exception. A step that `catches` traces each of the three kinds of
// exception at its level ("<step>: caught CimException: <text>", "... QelaException: <text>",
// "... unexpected exception"); then a CimException or env::QelaException is answered with
// `answer` (a UINT32 return code) when set, else re-thrown as a CimException of the step keeping
// its code and message; anything else is re-thrown as CimException code 1 `otherText` when set,
// else passed on untraced to the frame around the step. A step that does not catch passes every
// failure on untouched (PASS_ON). With `keepCause` an env::QelaException re-thrown becomes a
// CimException that keeps the cause's own context, file and line instead of the step's. With
// `oneText` a step that catches says nothing of the cause: every exception, whatever its kind, is
// traced as that one text (a text call at cimLevel, no function name) and answered with `answer`.
// With `traceCaught` the class traces a failure its own way: the function runs inside the catch
// of every exception (it may re-throw to look at it) and the step answers `answer`; a failure the
// class does not answer, the function re-throws (it then leaves the step untouched).
// A policy is written as a sentence from catching(), each field by name:
//     catching().cimAt(env::TRACE_ERROR).qelaAt(env::TRACE_DEBUG).otherAt(env::TRACE_DEBUG)
//         .otherAs("Failed")
// (the fields a sentence leaves out keep the values of catching(): levels OFF, no answer, no texts,
// the step's own context).
struct FailurePolicy {
    bool catches;
    env::TraceLevel cimLevel;
    env::TraceLevel qelaLevel;
    env::TraceLevel otherLevel;
    const char* answer;
    const char* otherText;
    bool keepCause;
    const char* oneText = nullptr;
    void (*traceCaught)(const char* step) = nullptr;

    // The level a CimException, an env::QelaException and any other exception is traced at.
    constexpr FailurePolicy cimAt(env::TraceLevel level) const {
        return withField(*this, &FailurePolicy::cimLevel, level);
    }
    constexpr FailurePolicy qelaAt(env::TraceLevel level) const {
        return withField(*this, &FailurePolicy::qelaLevel, level);
    }
    constexpr FailurePolicy otherAt(env::TraceLevel level) const {
        return withField(*this, &FailurePolicy::otherLevel, level);
    }
    // The return code a CimException or env::QelaException is answered with.
    constexpr FailurePolicy answering(const char* code) const {
        return withField(*this, &FailurePolicy::answer, code);
    }
    // The message of the code 1 CimException any other exception is re-thrown as.
    constexpr FailurePolicy otherAs(const char* text) const {
        return withField(*this, &FailurePolicy::otherText, text);
    }
    constexpr FailurePolicy keepingCause() const {
        return withField(*this, &FailurePolicy::keepCause, true);
    }
    constexpr FailurePolicy asOneText(const char* text) const {
        return withField(*this, &FailurePolicy::oneText, text);
    }
    constexpr FailurePolicy tracedBy(void (*trace)(const char* step)) const {
        return withField(*this, &FailurePolicy::traceCaught, trace);
    }
};
// The start of every policy that catches.
constexpr FailurePolicy catching() {
    return FailurePolicy{true, env::TRACE_OFF, env::TRACE_OFF, env::TRACE_OFF, nullptr, nullptr, false};
}
inline constexpr FailurePolicy PASS_ON{false, env::TRACE_OFF, env::TRACE_OFF, env::TRACE_OFF, nullptr, nullptr, false};
// A step that raises every failure as a CimException: a CimException or env::QelaException is
// traced at ERROR and raised again keeping its code and texts (and its cause's context, file and
// line), anything else is traced at ERROR and raised as code 1 "Unexpected system exception".
inline constexpr FailurePolicy RAISE_AS_CIM = catching()
                                                  .cimAt(env::TRACE_ERROR)
                                                  .qelaAt(env::TRACE_ERROR)
                                                  .otherAt(env::TRACE_ERROR)
                                                  .otherAs("Unexpected system exception")
                                                  .keepingCause();

// The conversion of a step that raises every failure as a CimException, for a class whose rules
// trace a caught CimException their own way: it is traced at ERROR by `cimFormat` (the step's name,
// then the exception's text) and raised again as it was caught; any other env::QelaException is
// traced at ERROR "<step>: caught QelaException: <text>" and raised as a CimException keeping its
// code and texts (its context, file and line too); anything else is traced at ERROR "<step>:
// caught unexpected exception" and raised as CimException code 1 "Unexpected system exception".
// To be called inside a catch: it always throws.
[[noreturn]] void raiseCaughtAsCim(const char* step, const char* cimFormat);
// raiseCaughtAsCim for rules that treat every env::QelaException alike, a CimException among them:
// each is traced "<step>: caught QelaException: <text>".
[[noreturn]] void raiseCaughtQelaAsCim(const char* step);
// A step that raises every failure as a CimException, traced as raiseCaughtQelaAsCim says.
inline constexpr FailurePolicy RAISE_QELA_AS_CIM = catching().tracedBy(&raiseCaughtQelaAsCim);

// Runs `body` under `policy` for the step `name`.
cim::adap::CimValue runStep(const char* name, const FailurePolicy& policy,
                            const std::function<cim::adap::CimValue()>& body);

// One call of a method: the target's snapshot (copied under the read hold, which is released
// now), the arguments, and the step name for traces.
template <typename Target>
struct MethodCall {
    const Target& target;
    const cim::adap::CimPropertyMap& inArgs;
    cim::adap::CimPropertyMap& outArgs;
    const char* name;  // "<provider>::<method step>"
    const cim::adap::CimObjectPath* path = nullptr;  // the request's path (set by the frame)
    const char* method = nullptr;                    // the method name as the client wrote it (set by the frame)
};

// One method of a class: its lower-case name, the step name its traces carry, how its failures
// are answered, its handler (a member of the provider P) and the arguments it takes (the net under
// its own rules: cim/prov/MethodArguments.h). In a MethodFrame a last
// row without name takes every other method name, for a class whose rules look at the target and
// the arguments before they refuse an unknown method (its handler answers the refusal itself; its
// arguments are not checked).
template <typename P, typename Target>
struct MethodRow {
    const char* name;
    const char* step;
    FailurePolicy failure;
    cim::adap::CimValue (P::*handler)(MethodCall<Target>& call);
    Arguments arguments;
};

// The most named methods one class declares in one table.
inline constexpr std::size_t MAX_METHODS = 16;

// The signatures of the named rows of a method table, in row order, held in place: a frame of
// static storage then has no destructor for exit() to run. Throws env::QelaException (QVK_VERIFY)
// for a table of more than MAX_METHODS named rows.
class MethodSignatures {
public:
    template <typename Row>
    explicit MethodSignatures(Rows<Row> methods) {
        for (Row const& row : methods) {
            if (row.name == nullptr)
                continue;
            QVK_VERIFY(m_Count < MAX_METHODS, "MethodSignatures", "a method table has more rows than MAX_METHODS");
            m_Signatures[m_Count++] = MethodSignature{row.name, row.arguments};
        }
    }

    // A view of the signatures, valid for this object's life.
    Rows<MethodSignature> rows() const { return Rows<MethodSignature>{m_Signatures, m_Count}; }

private:
    MethodSignature m_Signatures[MAX_METHODS] = {};
    std::size_t m_Count = 0;
};

// What the method frame of a class answers on its own.
struct MethodFrameRows {
    const char* step;           // "StorageVolumeProvider::executeMethod"
    const char* targetMissing;  // ERROR "<step> - Method: <method>, <targetMissing>"
    const char* missingAnswer;  // return code when the path names no target
    const char* unknownAnswer;  // return code of a method the class has not ("<step> - Unsupported method - <m>")
    FailurePolicy failure;      // the frame's own conversion
    const char* entered = nullptr;  // when set: DEBUG "<entered><method name>" before anything else
    bool quietUnknown = false;      // a method the class has not is answered without a trace
};

// A UINT32 method return value.
cim::adap::CimValue returnCode(const std::string& code);

// The required in-parameter `name`: null (traced "<step>: Parameter <name> not found" or "...
// is Null" at DEBUG) when absent or null.
const cim::adap::CimValue* requiredParameter(const cim::adap::CimPropertyMap& inArgs, const char* name,
                                             const char* step);

// The extrinsic-method frame of provider P over target snapshots `Target`. P offers, publicly,
// `Target target(fwk::dtype::RepositoryObject* object, Request& request)` (run under the read
// hold; throws env::QelaException when the object cannot be a target) and the handlers its rows
// name.
//   1. under one read hold: P::objectsNamedBy(path) (the key rule: an object of other keys is no
//      target), the first object's target(object);
//   2. the hold released, the row whose name is the lower-cased method name runs its handler
//      under its row's FailurePolicy, the whole under the frame's policy.
// A path that names nothing answers missingAnswer before the method name is looked at.
template <typename P, typename Target>
class MethodFrame {
public:
    MethodFrame(const MethodFrameRows& frame, Rows<MethodRow<P, Target>> methods)
        : m_Frame(frame), m_Methods(methods), m_Signatures(methods) {}

    // What the rows' methods take (a view of the frame's own copy, valid for the frame's life).
    Rows<MethodSignature> signatures() const { return m_Signatures.rows(); }

    cim::adap::CimValue run(P& provider, const cim::adap::CimObjectPath& path, const std::string& methodName,
                            const cim::adap::CimPropertyMap& inArgs, cim::adap::CimPropertyMap& outArgs) const {
        env::FunctionLogger fl(m_Frame.step);
        if (m_Frame.entered != nullptr)
            env::Trace::traceDebugFormat("%s%s", m_Frame.entered, methodName.c_str());
        RequestScope scope;
        return runStep(fl.name(), m_Frame.failure, [&]() -> cim::adap::CimValue {
            std::optional<Target> target;
            {
                fwk::rep::RepositoryReadLock hold;
                // A provider of made-up objects frees them however target() ends.
                MappedObjects const named = provider.namedObjectsOf(path);
                if (!named.empty())
                    target.emplace(provider.target(named.front(), scope.request()));
            }
            if (!target) {
                env::Trace::traceErrorFormat("%s - Method: %s, %s", fl.name(), methodName.c_str(),
                                             m_Frame.targetMissing);
                return returnCode(m_Frame.missingAnswer);
            }
            std::string const lower = cim::adap::toLowerAscii(methodName);
            for (MethodRow<P, Target> const& row : m_Methods) {
                if (row.name != nullptr && lower != row.name)
                    continue;
                env::FunctionLogger step(row.step);
                MethodCall<Target> call{*target, inArgs, outArgs, step.name(), &path, methodName.c_str()};
                return runStep(step.name(), row.failure, [&]() { return (provider.*row.handler)(call); });
            }
            if (!m_Frame.quietUnknown)
                env::Trace::traceErrorFormat("%s - Unsupported method - %s", fl.name(), methodName.c_str());
            return returnCode(m_Frame.unknownAnswer);
        });
    }

private:
    const MethodFrameRows& m_Frame;
    Rows<MethodRow<P, Target>> m_Methods;
    const MethodSignatures m_Signatures;
};

// What a frame of methods that find their own targets answers on its own.
struct PathFrameRows {
    const char* step;           // "EventLogProvider::executeMethod"
    const char* unknownTrace;   // ERROR "<step>: <unknownTrace>" for a method the class has not (null: none)
    const char* unknownAnswer;  // its return code
    FailurePolicy failure;      // the frame's own conversion
};

// The extrinsic-method frame of provider P whose methods find their targets themselves (by an
// identifier parameter, or by the path's key at the step the class's rules say): each handler
// gets the request's path as its target. The row whose name is the lower-cased method name runs
// under its row's FailurePolicy, the whole under the frame's; a name without a row answers
// unknownAnswer without looking at the path or the arguments.
template <typename P>
class PathMethodFrame {
public:
    using Row = MethodRow<P, cim::adap::CimObjectPath>;
    PathMethodFrame(const PathFrameRows& frame, Rows<Row> methods)
        : m_Frame(frame), m_Methods(methods), m_Signatures(methods) {}

    // What the rows' methods take (a view of the frame's own copy, valid for the frame's life).
    Rows<MethodSignature> signatures() const { return m_Signatures.rows(); }

    cim::adap::CimValue run(P& provider, const cim::adap::CimObjectPath& path, const std::string& methodName,
                            const cim::adap::CimPropertyMap& inArgs, cim::adap::CimPropertyMap& outArgs) const {
        env::FunctionLogger fl(m_Frame.step);
        RequestScope scope;
        return runStep(fl.name(), m_Frame.failure, [&]() -> cim::adap::CimValue {
            std::string const lower = cim::adap::toLowerAscii(methodName);
            for (Row const& row : m_Methods) {
                if (lower != row.name)
                    continue;
                env::FunctionLogger step(row.step);
                MethodCall<cim::adap::CimObjectPath> call{path, inArgs, outArgs, step.name()};
                return runStep(step.name(), row.failure, [&]() { return (provider.*row.handler)(call); });
            }
            if (m_Frame.unknownTrace != nullptr)
                env::Trace::traceErrorFormat("%s: %s", fl.name(), m_Frame.unknownTrace);
            return returnCode(m_Frame.unknownAnswer);
        });
    }

private:
    const PathFrameRows& m_Frame;
    Rows<Row> m_Methods;
    const MethodSignatures m_Signatures;
};

// The stored object of `oid` as T, looked up again (after a card command, before writing): null
// when it is gone or of another type. Takes and releases its own read hold.
template <typename T>
T* resolveAgain(const fwk::dtype::OID& oid) {
    fwk::rep::RepositoryReadLock hold;
    return dynamic_cast<T*>(fwk::rep::RepositoryQueryIntf::getInstance(oid, true));
}

// ---- Indications ----

// A further repository class a listening provider listens to, with its registration text.
struct ListenedType {
    const std::type_info* type;
    std::string description;
};

// What a listening provider listens to and says about its objects.
struct ListenRow {
    const char* providerName;           // prefix of the hooks' trace names
    const std::type_info* type;         // the repository class listened to (null: none, no registration)
    std::string description;            // given at registration
    // The identifying text of an indication about `object` (as a rule its controller's SAS
    // address); `step` names the calling step for the checks' messages.
    std::function<std::string(fwk::dtype::RepositoryObject* object, const char* step)> idText;
    // Whether `object` is one of the class's instances (empty: all objects of `type` are).
    std::function<bool(fwk::dtype::RepositoryObject* object)> concerns;
    // DEBUG trace "<step> - <skipped>" when an event's object is not one of them (null: none).
    const char* skipped;
    // The other classes listened to, registered after `type` in this order (an object of any of
    // them is handed to the hooks as it is; concerns() and the populate hooks tell them apart).
    std::vector<ListenedType> moreTypes = {};
    // When set, an object whose key hook fills no key raises nothing, after a WARN with this text
    // (the class's own way of saying it cannot name the object).
    const char* noKeys = nullptr;
};

// The default lifecycle hooks of a listening instance provider: an indication describes the
// object by the provider's own populate hooks (keys, the path on the local host and the
// dispatcher's namespace, the other properties over the stored values alone, as the contract says) and carries the row's
// idText; a change describes the previous version the same way. An object the row's concerns()
// refuses raises nothing. Derive a provider from its instance base and LifecycleHooks, handing
// both to it.
class LifecycleHooks : public IndicationProvider {
public:
    // `instances` is the provider itself (its instance side), borrowed for the provider's life;
    // the row is copied.
    LifecycleHooks(InstanceProvider& instances, ListenRow row) : m_Instances(instances), m_Row(std::move(row)) {}

    void registerAsListener() override;
    void populateIndicationEvent(fwk::dtype::OID oid, cim::adap::CimObjectPath& path,
                                 cim::adap::CimPropertyMap& properties, std::string& idText) override;
    void populateIndicationChangeEvent(fwk::dtype::RepositoryObject* previous,
                                       cim::adap::CimPropertyMap& properties) override;

private:
    InstanceProvider& m_Instances;
    const ListenRow m_Row;
};

} // namespace cim::prov::kit

#endif // CIM_PROV_PROVIDERKIT_H
