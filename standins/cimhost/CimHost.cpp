#include "standins/cimhost/CimHost.h"

#include <dlfcn.h>
#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string_view>
#include <thread>

#include "env/NoDestroy.h"

namespace cimhost {

namespace {

// ---------------------------------------------------------------- per-thread objects

// A per-thread object that the end of its thread frees and the end of the process does not: made
// on the thread's first use and kept under a POSIX key, whose destructor frees it when the thread
// ends. (A C++ thread_local object would also be destroyed by exit(), on the thread that calls it,
// while the provider's threads may still use what that thread made.) Make one per kind of object
// as a function-local static; get() is for any thread.
template <typename T>
class ThreadOwned {
public:
    ThreadOwned() { pthread_key_create(&m_Key, [](void* object) { delete static_cast<T*>(object); }); }
    ThreadOwned(const ThreadOwned&) = delete;
    ThreadOwned& operator=(const ThreadOwned&) = delete;

    // The calling thread's object.
    T& get() {
        void* object = pthread_getspecific(m_Key);
        if (object == nullptr) {
            object = new T();
            pthread_setspecific(m_Key, object);
        }
        return *static_cast<T*>(object);
    }

private:
    pthread_key_t m_Key;
};

// ---------------------------------------------------------------- encapsulated objects

struct Obj {
    virtual ~Obj() = default;
};

// The objects the broker made on this thread, oldest first. As a server frees them: those of a
// request at the request's end, those after a mark at its release, whatever is left with the
// thread. Attaching and detaching a thread frees nothing (a thread of the provider's own, which
// attaches for each indication it delivers and never ends, keeps what it does not release).
std::vector<std::unique_ptr<Obj>>& arena() {
    static ThreadOwned<std::vector<std::unique_ptr<Obj>>> arenas;
    return arenas.get();
}

void clearArena() { arena().clear(); }

// Frees what this thread made since the arena held `mark` objects.
void releaseTo(std::size_t mark) {
    if (arena().size() > mark)
        arena().resize(mark);
}

// The objects one call of the host makes on its thread (a request, the factories, clean-ups),
// freed when it ends; what the thread made before stays.
class CallObjects {
public:
    CallObjects() : m_Mark(arena().size()) {}
    ~CallObjects() { releaseTo(m_Mark); }
    CallObjects(const CallObjects&) = delete;
    CallObjects& operator=(const CallObjects&) = delete;

private:
    std::size_t m_Mark;
};

template <typename T>
T* make() {
    T* p = new T();
    arena().emplace_back(p);
    p->hdl = p;
    return p;
}

CMPIStatus st(int rc) { return CMPIStatus{static_cast<CMPIrc>(rc), nullptr}; }
void setRc(CMPIStatus* rc, int code) {
    if (rc != nullptr)
        *rc = st(code);
}

struct HString : Obj, CMPIString {
    std::string text;
    HString();
};
CMPIStringFT stringFT = {
    CMPICurrentVersion, [](CMPIString*) { return st(0); },
    [](const CMPIString*, CMPIStatus* rc) -> CMPIString* { setRc(rc, 7); return nullptr; },
    [](const CMPIString* s, CMPIStatus* rc) -> const char* {
        setRc(rc, 0);
        return static_cast<const HString*>(s)->text.c_str();
    }};
HString::HString() : CMPIString{nullptr, &stringFT} {}

CMPIString* newString(const std::string& text) {
    HString* s = make<HString>();
    s->text = text;
    return s;
}

// The same from the characters a provider hands over, copied once.
CMPIString* newString(const char* text) {
    HString* s = make<HString>();
    s->text = text;
    return s;
}

const char* chars(const CMPIString* s) {
    return s != nullptr ? static_cast<const HString*>(s)->text.c_str() : "";
}

// A named value list: properties, keys, arguments.
using Named = std::vector<std::pair<std::string, CMPIData>>;

// `where` names the value for the report of a CMPI_null value.
CMPIData copyIn(const CMPIValue* value, CMPIType type, const char* where);

// A provider sets each name once as a rule: the scan compares in place, without a copy of the
// name, and the list keeps the order of first setting.
void put(Named& list, const char* name, const CMPIValue* value, CMPIType type) {
    if (name == nullptr)
        name = "";
    CMPIData const data = copyIn(value, type, name);
    std::size_t const length = std::strlen(name);
    for (auto& entry : list)
        if (entry.first.size() == length && std::memcmp(entry.first.data(), name, length) == 0) {
            entry.second = data;
            return;
        }
    list.emplace_back(std::string(name, length), data);
}

CMPIData at(const Named& list, CMPICount index, CMPIString** name, CMPIStatus* rc) {
    if (index >= list.size()) {
        setRc(rc, CMPI_RC_ERR_NOT_FOUND);
        return CMPIData{0, CMPI_notFound, {}};
    }
    if (name != nullptr)
        *name = newString(list[index].first);
    setRc(rc, 0);
    return list[index].second;
}

CMPIData find(const Named& list, const char* name, CMPIStatus* rc) {
    for (CMPICount i = 0; i < list.size(); ++i)
        if (list[i].first == name)
            return at(list, i, nullptr, rc);
    setRc(rc, CMPI_RC_ERR_NO_SUCH_PROPERTY);
    return CMPIData{0, CMPI_notFound, {}};
}

struct HArray : Obj, CMPIArray {
    CMPIType type = 0;
    std::vector<CMPIData> elements;
    HArray();
};
CMPIArrayFT arrayFT = {
    CMPICurrentVersion, [](CMPIArray*) { return st(0); },
    [](const CMPIArray*, CMPIStatus* rc) -> CMPIArray* { setRc(rc, 7); return nullptr; },
    [](const CMPIArray* a, CMPIStatus* rc) -> CMPICount {
        setRc(rc, 0);
        return static_cast<CMPICount>(static_cast<const HArray*>(a)->elements.size());
    },
    [](const CMPIArray* a, CMPIStatus* rc) -> CMPIType {
        setRc(rc, 0);
        return static_cast<const HArray*>(a)->type;
    },
    [](const CMPIArray* a, CMPICount i, CMPIStatus* rc) -> CMPIData {
        auto const* h = static_cast<const HArray*>(a);
        if (i >= h->elements.size()) {
            setRc(rc, CMPI_RC_ERR_NOT_FOUND);
            return CMPIData{};
        }
        setRc(rc, 0);
        return h->elements[i];
    },
    [](CMPIArray* a, CMPICount i, const CMPIValue* v, CMPIType t) -> CMPIStatus {
        auto* h = static_cast<HArray*>(a);
        if (i >= h->elements.size())
            return st(CMPI_RC_ERR_NOT_FOUND);
        std::string const where = t == CMPI_null ? "array element " + std::to_string(i) : std::string();
        h->elements[i] = copyIn(v, t, where.c_str());
        return st(0);
    }};
HArray::HArray() : CMPIArray{nullptr, &arrayFT} {}

struct HPath : Obj, CMPIObjectPath {
    std::string nameSpace, host, className;
    Named keys;
    HPath();
};

std::string pathText(const HPath* p);

CMPIObjectPathFT pathFT = {
    CMPICurrentVersion, [](CMPIObjectPath*) { return st(0); },
    [](const CMPIObjectPath* p, CMPIStatus* rc) -> CMPIObjectPath* {
        HPath* c = make<HPath>();
        auto const* h = static_cast<const HPath*>(p);
        c->nameSpace = h->nameSpace;
        c->host = h->host;
        c->className = h->className;
        c->keys = h->keys;
        setRc(rc, 0);
        return c;
    },
    [](CMPIObjectPath* p, const char* ns) { static_cast<HPath*>(p)->nameSpace = ns ? ns : ""; return st(0); },
    [](const CMPIObjectPath* p, CMPIStatus* rc) { setRc(rc, 0); return newString(static_cast<const HPath*>(p)->nameSpace); },
    [](CMPIObjectPath* p, const char* hn) { static_cast<HPath*>(p)->host = hn ? hn : ""; return st(0); },
    [](const CMPIObjectPath* p, CMPIStatus* rc) { setRc(rc, 0); return newString(static_cast<const HPath*>(p)->host); },
    [](CMPIObjectPath* p, const char* cn) { static_cast<HPath*>(p)->className = cn ? cn : ""; return st(0); },
    [](const CMPIObjectPath* p, CMPIStatus* rc) { setRc(rc, 0); return newString(static_cast<const HPath*>(p)->className); },
    [](CMPIObjectPath* p, const char* n, const CMPIValue* v, CMPIType t) {
        put(static_cast<HPath*>(p)->keys, n, v, t);
        return st(0);
    },
    [](const CMPIObjectPath* p, const char* n, CMPIStatus* rc) { return find(static_cast<const HPath*>(p)->keys, n, rc); },
    [](const CMPIObjectPath* p, CMPICount i, CMPIString** n, CMPIStatus* rc) { return at(static_cast<const HPath*>(p)->keys, i, n, rc); },
    [](const CMPIObjectPath* p, CMPIStatus* rc) -> CMPICount {
        setRc(rc, 0);
        return static_cast<CMPICount>(static_cast<const HPath*>(p)->keys.size());
    },
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    [](const CMPIObjectPath* p, CMPIStatus* rc) { setRc(rc, 0); return newString(pathText(static_cast<const HPath*>(p))); }};
HPath::HPath() : CMPIObjectPath{nullptr, &pathFT} {}

struct HInstance : Obj, CMPIInstance {
    HPath* path = nullptr;
    Named properties;
    HInstance();
};
CMPIInstanceFT instanceFT = {
    CMPICurrentVersion, [](CMPIInstance*) { return st(0); },
    [](const CMPIInstance*, CMPIStatus* rc) -> CMPIInstance* { setRc(rc, 7); return nullptr; },
    [](const CMPIInstance* i, const char* n, CMPIStatus* rc) { return find(static_cast<const HInstance*>(i)->properties, n, rc); },
    [](const CMPIInstance* i, CMPICount x, CMPIString** n, CMPIStatus* rc) { return at(static_cast<const HInstance*>(i)->properties, x, n, rc); },
    [](const CMPIInstance* i, CMPIStatus* rc) -> CMPICount {
        setRc(rc, 0);
        return static_cast<CMPICount>(static_cast<const HInstance*>(i)->properties.size());
    },
    [](const CMPIInstance* i, const char* n, const CMPIValue* v, CMPIType t) {
        put(const_cast<HInstance*>(static_cast<const HInstance*>(i))->properties, n, v, t);
        return st(0);
    },
    [](const CMPIInstance* i, CMPIStatus* rc) -> CMPIObjectPath* {
        setRc(rc, 0);
        return static_cast<const HInstance*>(i)->path;
    },
    [](CMPIInstance*, const char**, const char**) { return st(0); },
    [](CMPIInstance* i, const CMPIObjectPath* p) {
        static_cast<HInstance*>(i)->path = const_cast<HPath*>(static_cast<const HPath*>(p));
        return st(0);
    }};
HInstance::HInstance() : CMPIInstance{nullptr, &instanceFT} {}

struct HArgs : Obj, CMPIArgs {
    Named args;
    HArgs();
};
CMPIArgsFT argsFT = {
    CMPICurrentVersion, [](CMPIArgs*) { return st(0); },
    [](const CMPIArgs*, CMPIStatus* rc) -> CMPIArgs* { setRc(rc, 7); return nullptr; },
    [](const CMPIArgs* a, const char* n, const CMPIValue* v, CMPIType t) {
        put(const_cast<HArgs*>(static_cast<const HArgs*>(a))->args, n, v, t);
        return st(0);
    },
    [](const CMPIArgs* a, const char* n, CMPIStatus* rc) { return find(static_cast<const HArgs*>(a)->args, n, rc); },
    [](const CMPIArgs* a, CMPICount i, CMPIString** n, CMPIStatus* rc) { return at(static_cast<const HArgs*>(a)->args, i, n, rc); },
    [](const CMPIArgs* a, CMPIStatus* rc) -> CMPICount {
        setRc(rc, 0);
        return static_cast<CMPICount>(static_cast<const HArgs*>(a)->args.size());
    }};
HArgs::HArgs() : CMPIArgs{nullptr, &argsFT} {}

struct HDateTime : Obj, CMPIDateTime {
    std::string text;
    HDateTime();
};
CMPIDateTimeFT dateTimeFT = {
    CMPICurrentVersion, [](CMPIDateTime*) { return st(0); },
    [](const CMPIDateTime*, CMPIStatus* rc) -> CMPIDateTime* { setRc(rc, 7); return nullptr; },
    [](const CMPIDateTime*, CMPIStatus* rc) -> CMPIUint64 { setRc(rc, 7); return 0; },
    [](const CMPIDateTime* d, CMPIStatus* rc) { setRc(rc, 0); return newString(static_cast<const HDateTime*>(d)->text); },
    [](const CMPIDateTime* d, CMPIStatus* rc) -> CMPIBoolean {
        setRc(rc, 0);
        std::string const& t = static_cast<const HDateTime*>(d)->text;
        return t.size() == 25 && t[21] == ':';
    }};
HDateTime::HDateTime() : CMPIDateTime{nullptr, &dateTimeFT} {}

struct HSelectExp : Obj, CMPISelectExp {
    std::string query;
    HSelectExp();
};
CMPISelectExpFT selectExpFT = {
    CMPICurrentVersion, [](CMPISelectExp*) { return st(0); },
    [](const CMPISelectExp*, CMPIStatus* rc) -> CMPISelectExp* { setRc(rc, 7); return nullptr; },
    [](const CMPISelectExp*, const CMPIInstance*, CMPIStatus* rc) -> CMPIBoolean { setRc(rc, 0); return 1; },
    [](const CMPISelectExp* s, CMPIStatus* rc) { setRc(rc, 0); return newString(static_cast<const HSelectExp*>(s)->query); },
    nullptr, nullptr, nullptr};
HSelectExp::HSelectExp() : CMPISelectExp{nullptr, &selectExpFT} {}

struct HEnumeration : Obj, CMPIEnumeration {
    std::vector<CMPIData> items;
    mutable std::size_t next = 0;
    HEnumeration();
};
CMPIEnumerationFT enumerationFT = {
    CMPICurrentVersion, [](CMPIEnumeration*) { return st(0); },
    [](const CMPIEnumeration*, CMPIStatus* rc) -> CMPIEnumeration* { setRc(rc, 7); return nullptr; },
    [](const CMPIEnumeration* e, CMPIStatus* rc) -> CMPIData {
        auto const* h = static_cast<const HEnumeration*>(e);
        if (h->next >= h->items.size()) {
            setRc(rc, CMPI_RC_ERR_NOT_FOUND);
            return CMPIData{};
        }
        setRc(rc, 0);
        return h->items[h->next++];
    },
    [](const CMPIEnumeration* e, CMPIStatus* rc) -> CMPIBoolean {
        setRc(rc, 0);
        auto const* h = static_cast<const HEnumeration*>(e);
        return h->next < h->items.size();
    },
    [](const CMPIEnumeration*, CMPIStatus* rc) -> CMPIArray* { setRc(rc, 7); return nullptr; }};
HEnumeration::HEnumeration() : CMPIEnumeration{nullptr, &enumerationFT} {}

struct HResult : Obj, CMPIResult {
    std::vector<CMPIData> items;
    bool done = false;
    HResult();
};
CMPIResultFT resultFT = {
    CMPICurrentVersion, [](CMPIResult*) { return st(0); },
    [](const CMPIResult*, CMPIStatus* rc) -> CMPIResult* { setRc(rc, 7); return nullptr; },
    [](const CMPIResult* r, const CMPIValue* v, CMPIType t) {
        const_cast<HResult*>(static_cast<const HResult*>(r))->items.push_back(copyIn(v, t, "returned data"));
        return st(0);
    },
    [](const CMPIResult* r, const CMPIInstance* i) {
        CMPIData d{CMPI_instance, CMPI_goodValue, {}};
        d.value.inst = const_cast<CMPIInstance*>(i);
        const_cast<HResult*>(static_cast<const HResult*>(r))->items.push_back(d);
        return st(0);
    },
    [](const CMPIResult* r, const CMPIObjectPath* p) {
        CMPIData d{CMPI_ref, CMPI_goodValue, {}};
        d.value.ref = const_cast<CMPIObjectPath*>(p);
        const_cast<HResult*>(static_cast<const HResult*>(r))->items.push_back(d);
        return st(0);
    },
    [](const CMPIResult* r) {
        const_cast<HResult*>(static_cast<const HResult*>(r))->done = true;
        return st(0);
    },
    [](const CMPIResult*, const CMPIError*) { return st(7); }};
HResult::HResult() : CMPIResult{nullptr, &resultFT} {}

// One entry of a context. Its value is the context's own, never an object of a thread: a context
// prepared for another thread outlives the request that prepared it.
struct HContextEntry {
    std::string name;
    CMPIData data{};
    std::unique_ptr<HString> text;  // the value of a string entry (data points at it)
};

struct HContext : Obj, CMPIContext {
    std::vector<HContextEntry> entries;
    // Set by the detach of a thread attached with it: the context is consumed, and attaching
    // with it again is refused (a server has freed it by then).
    bool consumed = false;
    HContext();
    // Adds `name` or replaces its value; chars and strings are copied into the context.
    void set(const char* name, const CMPIValue* value, CMPIType type);
};
CMPIContextFT contextFT = {
    CMPICurrentVersion, [](CMPIContext*) { return st(0); },
    [](const CMPIContext*, CMPIStatus* rc) -> CMPIContext* { setRc(rc, 7); return nullptr; },
    [](const CMPIContext* c, const char* name, CMPIStatus* rc) {
        for (HContextEntry const& entry : static_cast<const HContext*>(c)->entries)
            if (name != nullptr && entry.name == name) {
                setRc(rc, 0);
                return entry.data;
            }
        setRc(rc, CMPI_RC_ERR_NO_SUCH_PROPERTY);
        return CMPIData{0, CMPI_notFound, {}};
    },
    // The name comes as a new string object of the calling thread, as a server makes it: it stays
    // with the thread until a release or the end of its request frees it.
    [](const CMPIContext* c, CMPICount index, CMPIString** name, CMPIStatus* rc) {
        auto const& entries = static_cast<const HContext*>(c)->entries;
        if (index >= entries.size()) {
            setRc(rc, CMPI_RC_ERR_NOT_FOUND);
            return CMPIData{0, CMPI_notFound, {}};
        }
        if (name != nullptr)
            *name = newString(entries[index].name);
        setRc(rc, 0);
        return entries[index].data;
    },
    [](const CMPIContext* c, CMPIStatus* rc) -> CMPICount {
        setRc(rc, 0);
        return static_cast<CMPICount>(static_cast<const HContext*>(c)->entries.size());
    },
    [](const CMPIContext* c, const char* name, const CMPIValue* value, const CMPIType type) {
        if (name == nullptr)
            return st(CMPI_RC_ERR_INVALID_PARAMETER);
        const_cast<HContext*>(static_cast<const HContext*>(c))->set(name, value, type);
        return st(0);
    }};
HContext::HContext() : CMPIContext{nullptr, &contextFT} {}

void HContext::set(const char* name, const CMPIValue* value, CMPIType type) {
    auto entry = std::find_if(entries.begin(), entries.end(), [&](HContextEntry const& e) { return e.name == name; });
    if (entry == entries.end()) {
        entries.emplace_back();
        entry = std::prev(entries.end());
        entry->name = name;
    }
    entry->text.reset();
    entry->data = CMPIData{type, CMPI_goodValue, {}};
    if (value == nullptr) {
        entry->data.state = CMPI_nullValue;
        return;
    }
    entry->data.value = *value;
    if (type == CMPI_chars || type == CMPI_string) {
        entry->text = std::make_unique<HString>();
        entry->text->hdl = entry->text.get();
        entry->text->text = type == CMPI_chars ? (value->chars != nullptr ? value->chars : "")
                                                : std::string(chars(value->string));
        entry->data.type = CMPI_string;
        entry->data.value.string = entry->text.get();
    }
}

// The first value of type CMPI_null the provider handed over during this thread's request, named,
// or empty. A CIM server cannot write such a value: the request fails (Impl::run).
std::string& nullHandedOver() {
    static ThreadOwned<std::string> names;
    return names.get();
}

// A value handed in by the provider, kept as the host's own copy where it points to memory the
// provider owns (chars); encapsulated objects are the host's already.
CMPIData copyIn(const CMPIValue* value, CMPIType type, const char* where) {
    CMPIData data{type, CMPI_goodValue, {}};
    if (type == CMPI_null && nullHandedOver().empty())
        nullHandedOver() = *where == '\0' ? "a value" : where;
    if (value == nullptr || type == CMPI_null) {
        data.state = CMPI_nullValue;
        return data;
    }
    data.value = *value;
    if (type == CMPI_chars) {
        data.type = CMPI_string;
        data.value.string = newString(value->chars != nullptr ? value->chars : "");
    }
    return data;
}

// The texts are appended to one growing answer: an instance of some forty properties is rendered
// without a string per property or a copy of its property list.
void appendDataText(std::string& out, const CMPIData& d);
void appendInstanceText(std::string& out, const HInstance* i);

// Name-ordered view of a named value list (names are unique: put replaces).
std::vector<const Named::value_type*> byName(const Named& list) {
    std::vector<const Named::value_type*> sorted;
    sorted.reserve(list.size());
    for (auto const& entry : list)
        sorted.push_back(&entry);
    std::sort(sorted.begin(), sorted.end(), [](auto const* a, auto const* b) { return a->first < b->first; });
    return sorted;
}

void appendPathText(std::string& text, const HPath* p) {
    text += p->nameSpace;
    text += ':';
    text += p->className;
    char sep = '.';
    for (auto const* k : byName(p->keys)) {
        text += sep;
        text += k->first;
        text += "=\"";
        std::size_t const valueAt = text.size();
        appendDataText(text, k->second);
        if (text.find_first_of("\"\\", valueAt) != std::string::npos) {
            std::string const value = text.substr(valueAt);
            text.resize(valueAt);
            for (char c : value) {
                if (c == '"' || c == '\\')
                    text += '\\';
                text += c;
            }
        }
        text += '"';
        sep = ',';
    }
}

std::string pathText(const HPath* p) {
    std::string text;
    appendPathText(text, p);
    return text;
}

void appendInstanceText(std::string& text, const HInstance* i) {
    if (i->path != nullptr)
        appendPathText(text, i->path);
    else
        text += "(no path)";
    for (auto const* p : byName(i->properties)) {
        text += "\n  ";
        text += p->first;
        text += " = ";
        appendDataText(text, p->second);
    }
}

std::string instanceText(const HInstance* i) {
    std::string text;
    text.reserve(64 + 48 * i->properties.size());
    appendInstanceText(text, i);
    return text;
}

std::string lower(std::string s) {
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// ---------------------------------------------------------------- command-line texts

bool isNameChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_'; }

// A bare key value: a number or a boolean; a text must be quoted.
bool isBareValue(const std::string& value) {
    std::string const l = lower(value);
    if (l == "true" || l == "false")
        return true;
    std::size_t i = value.size() > 0 && (value[0] == '-' || value[0] == '+') ? 1 : 0;
    bool digits = false;
    bool dot = false;
    for (; i < value.size(); ++i) {
        if (std::isdigit(static_cast<unsigned char>(value[i])) != 0)
            digits = true;
        else if (value[i] == '.' && !dot)
            dot = true;
        else
            return false;
    }
    return digits;
}

struct ParsedPath {
    std::string nameSpace;
    std::string className;
    std::vector<std::pair<std::string, std::string>> keys;
};

// "[namespace:]Class[.key=value,...]": a value is a quoted text (backslash escapes '"' and '\')
// or a bare number or boolean.
ParsedPath parsePathText(const std::string& text) {
    ParsedPath p;
    std::size_t i = 0;
    std::string::size_type const colon = text.find(':');
    std::string::size_type const firstQuote = text.find('"');
    if (colon != std::string::npos && (firstQuote == std::string::npos || colon < firstQuote)) {
        p.nameSpace = text.substr(0, colon);
        i = colon + 1;
    }
    std::size_t const classAt = i;
    while (i < text.size() && isNameChar(text[i]))
        ++i;
    p.className = text.substr(classAt, i - classAt);
    if (p.className.empty())
        throw InputError(text, classAt, "a class name is due");
    if (i == text.size())
        return p;
    if (text[i] != '.')
        throw InputError(text, i, "'.' and the keys, or the end, are due after the class name");
    ++i;
    for (;;) {
        std::size_t const nameAt = i;
        while (i < text.size() && isNameChar(text[i]))
            ++i;
        std::string const name = text.substr(nameAt, i - nameAt);
        if (name.empty())
            throw InputError(text, nameAt, nameAt == text.size() ? "a key is due after the ',' or '.'"
                                                                 : "a key name is due");
        if (i == text.size() || text[i] != '=')
            throw InputError(text, i, "'=' is due after the key name");
        ++i;
        std::string value;
        if (i < text.size() && text[i] == '"') {
            std::size_t const open = i++;
            bool closed = false;
            while (i < text.size()) {
                char const c = text[i++];
                if (c == '"') {
                    closed = true;
                    break;
                }
                if (c == '\\' && i < text.size())
                    value += text[i++];
                else
                    value += c;
            }
            if (!closed)
                throw InputError(text, open, "the quote opened here is not closed");
        } else {
            std::size_t const valueAt = i;
            while (i < text.size() && text[i] != ',')
                ++i;
            value = text.substr(valueAt, i - valueAt);
            if (!isBareValue(value))
                throw InputError(text, valueAt, value.empty() ? "a value is due"
                                                              : "a text value must be quoted");
        }
        p.keys.emplace_back(name, value);
        if (i == text.size())
            return p;
        if (text[i] != ',')
            throw InputError(text, i, "',' or the end is due after a value");
        ++i;
    }
}

// The host's path object of a checked text (keys are texts, as a server hands them).
HPath* toPath(const ParsedPath& parsed) {
    HPath* p = make<HPath>();
    p->nameSpace = parsed.nameSpace;
    p->className = parsed.className;
    for (auto const& key : parsed.keys) {
        CMPIValue v{};
        v.string = newString(key.second);
        put(p->keys, key.first.c_str(), &v, CMPI_string);
    }
    return p;
}

HPath* parsePath(const std::string& text) { return toPath(parsePathText(text)); }

// The CMPI type of an argument's type word (one of uint8 .. sint64, boolean, real32, real64,
// char16, datetime, ref, instance, null; anything else is a string). The table is never destroyed, as
// typeWord's: a request may still run while the process ends.
CMPIType typeOf(const std::string& word) {
    static const env::NoDestroy<std::map<std::string, CMPIType>> types{
        {"uint8", CMPI_uint8},     {"uint16", CMPI_uint16},   {"uint32", CMPI_uint32},
        {"uint64", CMPI_uint64},   {"sint8", CMPI_sint8},     {"sint16", CMPI_sint16},
        {"sint32", CMPI_sint32},   {"sint64", CMPI_sint64},   {"boolean", CMPI_boolean},
        {"real32", CMPI_real32},   {"real64", CMPI_real64},   {"char16", CMPI_char16},
        {"datetime", CMPI_dateTime}, {"ref", CMPI_ref},       {"instance", CMPI_instance},
        {"null", CMPI_null}};
    auto const found = types->find(word);
    return found != types->end() ? found->second : static_cast<CMPIType>(CMPI_string);
}

// One value of the given (non-array) type from its text.
CMPIData scalarValue(CMPIType type, const std::string& value) {
    CMPIData d{type, CMPI_goodValue, {}};
    CMPIValue& v = d.value;
    auto const u = std::strtoull(value.c_str(), nullptr, 10);
    auto const s = std::strtoll(value.c_str(), nullptr, 10);
    switch (type) {
    case CMPI_uint8: v.uint8 = static_cast<CMPIUint8>(u); break;
    case CMPI_uint16: v.uint16 = static_cast<CMPIUint16>(u); break;
    case CMPI_uint32: v.uint32 = static_cast<CMPIUint32>(u); break;
    case CMPI_uint64: v.uint64 = u; break;
    case CMPI_sint8: v.sint8 = static_cast<CMPISint8>(s); break;
    case CMPI_sint16: v.sint16 = static_cast<CMPISint16>(s); break;
    case CMPI_sint32: v.sint32 = static_cast<CMPISint32>(s); break;
    case CMPI_sint64: v.sint64 = s; break;
    case CMPI_boolean: v.boolean = lower(value) == "true"; break;
    case CMPI_real32: v.real32 = std::strtof(value.c_str(), nullptr); break;
    case CMPI_real64: v.real64 = std::strtod(value.c_str(), nullptr); break;
    case CMPI_char16: v.char16 = value.empty() ? 0 : static_cast<CMPIChar16>(value[0]); break;
    case CMPI_dateTime: {
        HDateTime* dt = make<HDateTime>();
        dt->text = value;
        v.dateTime = dt;
        break;
    }
    case CMPI_ref: v.ref = parsePath(value); break;
    case CMPI_instance: {
        // An embedded instance of the class the path names, with its keys as its properties.
        HInstance* i = make<HInstance>();
        i->path = parsePath(value);
        i->properties = i->path->keys;
        v.inst = i;
        break;
    }
    case CMPI_null: d.state = CMPI_nullValue; break;
    default: v.string = newString(value); break;
    }
    return d;
}

const char* const ARGUMENT_TYPES[] = {"string", "uint8",  "uint16", "uint32",  "uint64", "sint8",
                                      "sint16", "sint32", "sint64", "boolean", "real32", "real64",
                                      "char16", "datetime", "ref",  "instance", "null"};
constexpr std::string_view ARRAY_MARK = "[]";

// The whole of `value` as an integer within [low, high].
bool integerIn(const std::string& value, long double low, long double high) {
    if (value.empty() || std::isspace(static_cast<unsigned char>(value[0])) != 0)
        return false;
    char* end = nullptr;
    errno = 0;
    long double number = 0;
    if (low < 0) {
        long long const n = std::strtoll(value.c_str(), &end, 10);
        number = static_cast<long double>(n);
    } else {
        if (value[0] == '-')
            return false;
        unsigned long long const n = std::strtoull(value.c_str(), &end, 10);
        number = static_cast<long double>(n);
    }
    return errno == 0 && end != nullptr && *end == '\0' && number >= low && number <= high;
}

// Throws InputError (at `at` in `text`) unless `value` is one value of the scalar `type`.
void checkValue(const std::string& text, std::size_t at, const std::string& type, const std::string& value) {
    struct Range {
        const char* type;
        long double low, high;
    } const ranges[] = {
        {"uint8", 0, 255}, {"uint16", 0, 65535}, {"uint32", 0, 4294967295.0L},
        {"uint64", 0, 18446744073709551615.0L}, {"sint8", -128, 127}, {"sint16", -32768, 32767},
        {"sint32", -2147483648.0L, 2147483647.0L},
        {"sint64", -9223372036854775808.0L, 9223372036854775807.0L},
    };
    for (Range const& r : ranges)
        if (type == r.type && !integerIn(value, r.low, r.high))
            throw InputError(text, at, "'" + value + "' is no " + type + " value");
    if (type == "boolean" && lower(value) != "true" && lower(value) != "false")
        throw InputError(text, at, "a boolean is true or false");
    if (type == "real32" || type == "real64") {
        char* end = nullptr;
        std::strtod(value.c_str(), &end);
        if (value.empty() || end == nullptr || *end != '\0')
            throw InputError(text, at, "'" + value + "' is no " + type + " value");
    }
    if (type == "char16" && value.size() != 1)
        throw InputError(text, at, "a char16 value is one character");
    if (type == "datetime" && (value.size() != 25 || (value[21] != '+' && value[21] != '-' && value[21] != ':')))
        throw InputError(text, at, "a datetime is 25 characters, e.g. 20240101120000.000000+000");
    if (type == "ref" || type == "instance") {
        try {
            parsePathText(value);
        } catch (InputError const& e) {
            throw InputError(text, at + e.position(), e.reason());
        }
    }
    if (type == "null" && !value.empty())
        throw InputError(text, at, "a null argument has no value");
}

// "name=value", "name:type=value" or "name:type[]=v1|v2|...", checked: a name, a known type and
// values of that type. Answers the name and the type word (lower case, "[]" kept).
std::pair<std::string, std::string> parseArgumentText(const std::string& text) {
    std::string::size_type const eq = text.find('=');
    if (eq == std::string::npos)
        throw InputError(text, text.size(), "an argument is name=value or name:type=value: '=' is due");
    std::string head = text.substr(0, eq);
    std::string const value = text.substr(eq + 1);
    std::string word = "string";
    std::string::size_type const colon = head.find(':');
    if (colon != std::string::npos) {
        word = lower(head.substr(colon + 1));
        head = head.substr(0, colon);
    }
    bool const isArray = word.size() > ARRAY_MARK.size() &&
                         word.compare(word.size() - ARRAY_MARK.size(), ARRAY_MARK.size(), ARRAY_MARK) == 0;
    std::string const type = isArray ? word.substr(0, word.size() - ARRAY_MARK.size()) : word;
    if (std::find(std::begin(ARGUMENT_TYPES), std::end(ARGUMENT_TYPES), type) == std::end(ARGUMENT_TYPES)) {
        std::string known;
        for (const char* t : ARGUMENT_TYPES)
            known += std::string(known.empty() ? "" : ", ") + t;
        throw InputError(text, colon + 1, "unknown type '" + word + "' (one of " + known + ", each also as an array: type[])");
    }
    if (head.empty() || !std::all_of(head.begin(), head.end(), isNameChar))
        throw InputError(text, 0, "an argument name (letters, digits, '_') is due");
    if (!isArray) {
        checkValue(text, eq + 1, type, value);
    } else if (!value.empty()) {
        std::string::size_type from = 0;
        for (;;) {
            std::string::size_type const bar = value.find('|', from);
            checkValue(text, eq + 1 + from, type, value.substr(from, bar - from));
            if (bar == std::string::npos)
                break;
            from = bar + 1;
        }
    }
    return {head, word};
}

// A checked "name=value", "name:type=value" or "name:type[]=v1|v2|..." into a name and typed data.
// An array's elements are the texts between the "|" signs, each read as one value of the type;
// "name:type[]=" is an array with no elements.
std::pair<std::string, CMPIData> parseArgument(const std::string& text) {
    auto const [name, word] = parseArgumentText(text);
    std::string const value = text.substr(text.find('=') + 1);
    bool const isArray = word.size() > ARRAY_MARK.size() &&
                         word.compare(word.size() - ARRAY_MARK.size(), ARRAY_MARK.size(), ARRAY_MARK) == 0;
    if (!isArray)
        return {name, scalarValue(typeOf(word), value)};
    CMPIType const elementType = typeOf(word.substr(0, word.size() - ARRAY_MARK.size()));
    HArray* array = make<HArray>();
    array->type = elementType;
    if (!value.empty()) {
        std::string::size_type from = 0;
        for (;;) {
            std::string::size_type const bar = value.find('|', from);
            array->elements.push_back(scalarValue(elementType, value.substr(from, bar - from)));
            if (bar == std::string::npos)
                break;
            from = bar + 1;
        }
    }
    CMPIData d{static_cast<CMPIType>(elementType | CMPI_ARRAY), CMPI_goodValue, {}};
    d.value.array = array;
    return {name, d};
}

} // namespace

// ---------------------------------------------------------------- text of values

namespace {

template <typename Number>
void appendNumber(std::string& out, Number n) {
    char buf[24];
    auto const end = std::to_chars(buf, buf + sizeof buf, n).ptr;
    out.append(buf, static_cast<std::size_t>(end - buf));
}

void appendDataText(std::string& out, const CMPIData& d) {
    if ((d.state & CMPI_nullValue) != 0) {
        out += "NULL";
        return;
    }
    if ((d.type & CMPI_ARRAY) != 0) {
        auto const* a = static_cast<const HArray*>(d.value.array);
        out += '{';
        if (a != nullptr)
            for (std::size_t i = 0; i < a->elements.size(); ++i) {
                if (i > 0)
                    out += ',';
                appendDataText(out, a->elements[i]);
            }
        out += '}';
        return;
    }
    char buf[64];
    switch (d.type) {
    case CMPI_boolean: out += d.value.boolean ? "true" : "false"; return;
    case CMPI_char16: appendNumber(out, static_cast<unsigned>(d.value.char16)); return;
    case CMPI_real32: std::snprintf(buf, sizeof buf, "%g", static_cast<double>(d.value.real32)); out += buf; return;
    case CMPI_real64: std::snprintf(buf, sizeof buf, "%g", d.value.real64); out += buf; return;
    case CMPI_uint8: appendNumber(out, static_cast<unsigned>(d.value.uint8)); return;
    case CMPI_uint16: appendNumber(out, static_cast<unsigned>(d.value.uint16)); return;
    case CMPI_uint32: appendNumber(out, d.value.uint32); return;
    case CMPI_uint64: appendNumber(out, d.value.uint64); return;
    case CMPI_sint8: appendNumber(out, static_cast<int>(d.value.sint8)); return;
    case CMPI_sint16: appendNumber(out, static_cast<int>(d.value.sint16)); return;
    case CMPI_sint32: appendNumber(out, d.value.sint32); return;
    case CMPI_sint64: appendNumber(out, d.value.sint64); return;
    case CMPI_string: out += chars(d.value.string); return;
    case CMPI_chars: out += d.value.chars != nullptr ? d.value.chars : ""; return;
    case CMPI_dateTime:
        if (d.value.dateTime != nullptr)
            out += static_cast<const HDateTime*>(d.value.dateTime)->text;
        return;
    case CMPI_ref:
        if (d.value.ref != nullptr)
            appendPathText(out, static_cast<const HPath*>(d.value.ref));
        return;
    case CMPI_instance:
        if (d.value.inst != nullptr) {
            out += "instance of ";
            appendInstanceText(out, static_cast<const HInstance*>(d.value.inst));
        }
        return;
    case CMPI_null: out += "NULL"; return;
    default: out += '?'; return;
    }
}

} // namespace

std::string dataText(const CMPIData& d) {
    std::string text;
    appendDataText(text, d);
    return text;
}

// ---------------------------------------------------------------- the host

// The type word of `type` (as typeOf reads it; arrays end in "[]").
std::string typeWord(CMPIType type) {
    static const env::NoDestroy<std::map<CMPIType, std::string>> words{
        {CMPI_uint8, "uint8"},     {CMPI_uint16, "uint16"},   {CMPI_uint32, "uint32"},   {CMPI_uint64, "uint64"},
        {CMPI_sint8, "sint8"},     {CMPI_sint16, "sint16"},   {CMPI_sint32, "sint32"},   {CMPI_sint64, "sint64"},
        {CMPI_boolean, "boolean"}, {CMPI_real32, "real32"},   {CMPI_real64, "real64"},   {CMPI_char16, "char16"},
        {CMPI_dateTime, "datetime"}, {CMPI_ref, "ref"},       {CMPI_string, "string"},   {CMPI_instance, "instance"},
        {CMPI_null, "null"}};
    bool const array = (type & CMPI_ARRAY) != 0;
    auto const found = words->find(static_cast<CMPIType>(type & ~CMPI_ARRAY));
    return (found != words->end() ? found->second : std::to_string(type)) + (array ? "[]" : "");
}

// Answer::keyTypes of one item: its path (may be null) and its instance (null for a path).
std::string keyTypesText(const HPath* path, const HInstance* instance) {
    std::string text;
    if (path == nullptr)
        return text;
    for (auto const* key : byName(path->keys)) {
        if (!text.empty())
            text += ';';
        text += key->first + "=" + typeWord(key->second.type);
        if (instance == nullptr)
            continue;
        auto const property = std::find_if(instance->properties.begin(), instance->properties.end(),
                                            [&](auto const& p) { return p.first == key->first; });
        text += "/" + (property == instance->properties.end() ? std::string("-") : typeWord(property->second.type));
    }
    return text;
}

struct Host::Impl {
    ProviderEntries entries;
    CMPIBroker broker{};
    CMPIInstanceMI* instanceMI = nullptr;
    CMPIMethodMI* methodMI = nullptr;
    CMPIAssociationMI* associationMI = nullptr;
    CMPIIndicationMI* indicationMI = nullptr;
    std::map<std::string, std::string> superOf;  // lower-case class -> lower-case superclass
    // The registration: lower-case namespace (no leading '/') -> lower-case classes served there.
    std::map<std::string, std::set<std::string>> registered;

    std::mutex mutex;  // guards the members below
    std::condition_variable delivered;
    std::vector<std::string> indications;
    bool holdDeliveries = false;  // deliveries wait while set (a server whose up-call blocks)
    int deliveriesHeld = 0;       // deliveries waiting for holdDeliveries to clear
    bool holdUpcalls = false;     // a provider's instance up-calls wait while set
    int upcallsHeld = 0;          // up-calls waiting for holdUpcalls to clear

    // An instance up-call of the provider: waits while the up-calls are held.
    void upcallHold() {
        std::unique_lock<std::mutex> lock(mutex);
        ++upcallsHeld;
        delivered.notify_all();
        delivered.wait(lock, [this]() { return !holdUpcalls; });
        --upcallsHeld;
    }
    // The least time an indication up-call takes (setDeliveryCost), in microseconds; read by
    // every delivery without the mutex.
    std::atomic<std::int64_t> deliveryCostUs{0};
    std::vector<std::unique_ptr<HContext>> prepared;  // contexts prepared for other threads
    int attaches = 0;
    int attachesRefused = 0;  // attaches with a consumed context
    // Objects the thread of the last indication delivery held when the indication reached the
    // server, the indication's own included.
    std::size_t deliveringThreadObjects = 0;
    HContext requestContext;  // the context of the host's own requests

    // The five terminating calls of a server's stop thread, their statuses as Host::stop tells them.
    std::string stopCalls();

    // Runs one request: a fresh result, the call, the answer in text, then the request's objects
    // freed.
    template <typename Call>
    Answer run(Call&& call) {
        Answer answer;
        nullHandedOver().clear();
        {
            CallObjects const objects;
            HResult* result = make<HResult>();
            CMPIStatus const status = call(result);
            answer.rc = status.rc;
            answer.message = status.msg != nullptr ? chars(status.msg) : "";
            answer.done = result->done;
            if (!nullHandedOver().empty()) {
                answer.rc = CMPI_RC_ERR_FAILED;
                answer.message = "the provider handed over a value of type CMPI_null (type code 0), "
                                 "which a CIM server cannot write: " + nullHandedOver();
                nullHandedOver().clear();
            }
            for (auto const& item : result->items) {
                auto const* instance = item.type == CMPI_instance ? static_cast<const HInstance*>(item.value.inst) : nullptr;
                auto const* path = instance != nullptr ? instance->path
                                   : item.type == CMPI_ref ? static_cast<const HPath*>(item.value.ref)
                                                           : nullptr;
                answer.items.push_back(instance != nullptr ? instanceText(instance) : dataText(item));
                answer.keyTypes.push_back(keyTypesText(path, instance));
            }
        }
        return answer;
    }

    // A server's answer for a class its registration does not file in the namespace: status 5
    // with the class name. Empty while the namespace has no class filed (the provider answers).
    // With `anyPrefix` (an association or result class a request filters by) a filed class of the
    // same name under another schema prefix counts too, as CIM_SystemDevice stands for the
    // filed QVK_SystemDevice, its subclass.
    std::string unserved(const std::string& nameSpace, const char* className, bool anyPrefix) const {
        if (className == nullptr || registered.empty())
            return std::string();
        auto const ns = registered.find(registrationNamespace(nameSpace));
        if (ns == registered.end() || ns->second.count(lower(className)) != 0)
            return std::string();
        if (anyPrefix)
            for (std::string const& filed : ns->second)
                if (withoutPrefix(filed) == withoutPrefix(lower(className)))
                    return std::string();
        return className;
    }
    static std::string withoutPrefix(const std::string& className) {
        std::string::size_type const underscore = className.find('_');
        return underscore == std::string::npos ? className : className.substr(underscore + 1);
    }
    static std::string registrationNamespace(const std::string& nameSpace) {
        std::string ns = lower(nameSpace);
        if (!ns.empty() && ns[0] == '/')
            ns.erase(0, 1);
        return ns;
    }
    // Runs `call` unless the path's class or one of `more` (association or result classes a
    // request filters by; null or empty entries skipped) is unserved.
    template <typename Call>
    Answer runServed(const std::string& path, std::initializer_list<const char*> more, Call&& call) {
        ParsedPath const parsed = parsePathText(path);
        std::string refused = unserved(parsed.nameSpace, parsed.className.c_str(), false);
        for (const char* other : more)
            if (refused.empty() && other != nullptr && *other != '\0')
                refused = unserved(parsed.nameSpace, other, true);
        if (!refused.empty()) {
            Answer a;
            a.rc = CMPI_RC_ERR_INVALID_CLASS;
            a.message = refused;
            return a;
        }
        return run(std::forward<Call>(call));
    }
};

namespace {

Host::Impl* implOf(const CMPIBroker* b) { return static_cast<Host::Impl*>(b->hdl); }

CMPIEnumeration* enumerationOf(HResult* result) {
    HEnumeration* e = make<HEnumeration>();
    e->items = result->items;
    return e;
}

CMPIBrokerFT brokerFT = {
    0, CMPICurrentVersion, "qvk-cimhost",
    // prepareAttachThread: a clone of `ctx`, read entry by entry through its function table as a
    // server clones one, so that each entry's name is a new string object of the calling thread
    // (freed with its other objects, never by the clone, which copies what it keeps).
    [](const CMPIBroker* b, const CMPIContext* ctx) -> CMPIContext* {
        Host::Impl* h = implOf(b);
        auto clone = std::make_unique<HContext>();
        clone->hdl = clone.get();
        CMPICount const count = ctx != nullptr ? ctx->ft->getEntryCount(ctx, nullptr) : 0;
        for (CMPICount i = 0; i < count; ++i) {
            CMPIString* name = nullptr;
            CMPIData const data = ctx->ft->getEntryAt(ctx, i, &name, nullptr);
            if (name != nullptr)
                clone->set(chars(name), (data.state & CMPI_nullValue) != 0 ? nullptr : &data.value, data.type);
        }
        std::lock_guard<std::mutex> lock(h->mutex);
        h->prepared.push_back(std::move(clone));
        HContext* c = h->prepared.back().get();
        // Contexts are consumed one per delivery: keep a bounded history.
        if (h->prepared.size() > 64)
            h->prepared.erase(h->prepared.begin());
        return c;
    },
    // attachThread: refused with a context a detach has consumed
    [](const CMPIBroker* b, const CMPIContext* ctx) {
        Host::Impl* h = implOf(b);
        std::lock_guard<std::mutex> lock(h->mutex);
        if (ctx != nullptr && static_cast<const HContext*>(ctx)->consumed) {
            ++h->attachesRefused;
            return st(CMPI_RC_ERR_INVALID_HANDLE);
        }
        ++h->attaches;
        return st(0);
    },
    // detachThread: consumes the context and frees no object of the thread
    [](const CMPIBroker* b, const CMPIContext* ctx) {
        Host::Impl* h = implOf(b);
        std::lock_guard<std::mutex> lock(h->mutex);
        if (ctx != nullptr)
            const_cast<HContext*>(static_cast<const HContext*>(ctx))->consumed = true;
        return st(0);
    },
    // deliverIndication
    [](const CMPIBroker* b, const CMPIContext*, const char* ns, const CMPIInstance* ind) {
        Host::Impl* h = implOf(b);
        std::chrono::microseconds const cost(h->deliveryCostUs.load());
        auto const taken = std::chrono::steady_clock::now() + cost;
        std::string text = std::string(ns != nullptr ? ns : "") + " " +
                           instanceText(static_cast<const HInstance*>(ind));
        std::size_t const held = arena().size();
        // The server's own work on the indication (a slow server's), without the mutex, so that
        // requests and the provider's other threads go on meanwhile.
        if (cost.count() > 0)
            std::this_thread::sleep_until(taken);
        {
            std::unique_lock<std::mutex> lock(h->mutex);
            h->deliveringThreadObjects = held;
            ++h->deliveriesHeld;
            h->delivered.notify_all();
            h->delivered.wait(lock, [h]() { return !h->holdDeliveries; });
            --h->deliveriesHeld;
            h->indications.push_back(std::move(text));
        }
        h->delivered.notify_all();
        return st(0);
    },
    // enumerateInstanceNames
    [](const CMPIBroker* b, const CMPIContext* c, const CMPIObjectPath* op, CMPIStatus* rc) -> CMPIEnumeration* {
        Host::Impl* h = implOf(b);
        h->upcallHold();
        HResult* r = make<HResult>();
        CMPIStatus const s = h->instanceMI->ft->enumerateInstanceNames(h->instanceMI, c, r, op);
        if (rc) *rc = s;
        return s.rc == 0 ? enumerationOf(r) : nullptr;
    },
    // getInstance
    [](const CMPIBroker* b, const CMPIContext* c, const CMPIObjectPath* op, const char** props, CMPIStatus* rc) -> CMPIInstance* {
        Host::Impl* h = implOf(b);
        h->upcallHold();
        HResult* r = make<HResult>();
        CMPIStatus const s = h->instanceMI->ft->getInstance(h->instanceMI, c, r, op, props);
        if (rc) *rc = s;
        return s.rc == 0 && !r->items.empty() ? r->items.front().value.inst : nullptr;
    },
    nullptr, nullptr, nullptr, nullptr,
    // enumerateInstances
    [](const CMPIBroker* b, const CMPIContext* c, const CMPIObjectPath* op, const char** props, CMPIStatus* rc) -> CMPIEnumeration* {
        Host::Impl* h = implOf(b);
        h->upcallHold();
        HResult* r = make<HResult>();
        CMPIStatus const s = h->instanceMI->ft->enumerateInstances(h->instanceMI, c, r, op, props);
        if (rc) *rc = s;
        return s.rc == 0 ? enumerationOf(r) : nullptr;
    },
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};

// A mark: where the thread's objects stood; it is the first object its release frees.
struct HMark : Obj {
    std::size_t at = 0;
};

// The memory functions: mark and release, the two a provider calls around what it makes on a
// thread of its own; the single-object allocations and frees are not offered.
CMPIBrokerMemFT brokerMemFT = {
    CMPICurrentVersion,
    [](const CMPIBroker*, CMPIStatus* rc) -> CMPIGcStat* {
        std::size_t const at = arena().size();
        auto* mark = new HMark();
        mark->at = at;
        arena().emplace_back(mark);
        setRc(rc, 0);
        return reinterpret_cast<CMPIGcStat*>(mark);
    },
    [](const CMPIBroker*, const CMPIGcStat* gc) -> CMPIStatus {
        if (gc == nullptr)
            return st(CMPI_RC_ERR_INVALID_PARAMETER);
        releaseTo(reinterpret_cast<const HMark*>(gc)->at);
        return st(0);
    },
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};

CMPIBrokerEncFT brokerEncFT = {
    CMPICurrentVersion,
    [](const CMPIBroker*, const CMPIObjectPath* op, CMPIStatus* rc) -> CMPIInstance* {
        HInstance* i = make<HInstance>();
        i->path = static_cast<HPath*>(op->ft->clone(op, nullptr));
        setRc(rc, 0);
        return i;
    },
    [](const CMPIBroker*, const char* ns, const char* cn, CMPIStatus* rc) -> CMPIObjectPath* {
        HPath* p = make<HPath>();
        p->nameSpace = ns != nullptr ? ns : "";
        p->className = cn != nullptr ? cn : "";
        setRc(rc, 0);
        return p;
    },
    [](const CMPIBroker*, CMPIStatus* rc) -> CMPIArgs* { setRc(rc, 0); return make<HArgs>(); },
    [](const CMPIBroker*, const char* text, CMPIStatus* rc) -> CMPIString* {
        setRc(rc, 0);
        return newString(text != nullptr ? text : "");
    },
    [](const CMPIBroker*, CMPICount max, CMPIType type, CMPIStatus* rc) -> CMPIArray* {
        HArray* a = make<HArray>();
        a->type = type;
        a->elements.assign(max, CMPIData{type, CMPI_nullValue, {}});
        setRc(rc, 0);
        return a;
    },
    [](const CMPIBroker*, CMPIStatus* rc) -> CMPIDateTime* { setRc(rc, 7); return nullptr; },
    [](const CMPIBroker*, CMPIUint64, CMPIBoolean, CMPIStatus* rc) -> CMPIDateTime* { setRc(rc, 7); return nullptr; },
    [](const CMPIBroker*, const char* text, CMPIStatus* rc) -> CMPIDateTime* {
        HDateTime* d = make<HDateTime>();
        d->text = text != nullptr ? text : "";
        setRc(rc, 0);
        return d;
    },
    nullptr,
    // classPathIsA over the host's class table
    [](const CMPIBroker* b, const CMPIObjectPath* op, const char* type, CMPIStatus* rc) -> CMPIBoolean {
        Host::Impl* h = implOf(b);
        std::string cls = lower(static_cast<const HPath*>(op)->className);
        std::string const want = lower(type != nullptr ? type : "");
        setRc(rc, 0);
        for (int depth = 0; depth < 64 && !cls.empty(); ++depth) {
            if (cls == want)
                return 1;
            auto const it = h->superOf.find(cls);
            if (it == h->superOf.end())
                break;
            cls = it->second;
        }
        return 0;
    },
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};

} // namespace

InputError::InputError(std::string text, std::size_t position, std::string reason)
    : std::invalid_argument(reason), m_Text(std::move(text)), m_Position(position),
      m_Reason(std::move(reason)) {}

std::string InputError::describe(const std::string& what) const {
    return what + " at character " + std::to_string(m_Position + 1) + ": " + m_Reason + "\n  " + m_Text +
           "\n  " + std::string(m_Position, ' ') + "^";
}

void checkPath(const std::string& text) { parsePathText(text); }

void checkArgument(const std::string& text) { parseArgumentText(text); }

ProviderEntries Host::load(const std::string& path, const std::string& name) {
    void* lib = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (lib == nullptr)
        throw std::runtime_error(std::string("cannot load ") + path + ": " + ::dlerror());
    auto sym = [&](const char* family) {
        void* f = ::dlsym(lib, (name + "_Create_" + family).c_str());
        if (f == nullptr)
            throw std::runtime_error(name + "_Create_" + family + " not found in " + path);
        return f;
    };
    ProviderEntries e;
    e.instance = reinterpret_cast<CMPIInstanceMIFactory>(sym("InstanceMI"));
    e.method = reinterpret_cast<CMPIMethodMIFactory>(sym("MethodMI"));
    e.association = reinterpret_cast<CMPIAssociationMIFactory>(sym("AssociationMI"));
    e.indication = reinterpret_cast<CMPIIndicationMIFactory>(sym("IndicationMI"));
    return e;
}

Host::Host(ProviderEntries entries, Memory memory) : m_Impl(new Impl()) {
    m_Impl->entries = entries;
    m_Impl->broker = CMPIBroker{m_Impl.get(), &brokerFT, &brokerEncFT, nullptr,
                                memory == Memory::OFFERED ? &brokerMemFT : nullptr};
    HContext& context = m_Impl->requestContext;
    context.hdl = &context;
    // What a server's request context carries, whatever the request: its invocation flags (none),
    // the principal it runs for (the host runs every request for one of its own) and the
    // client's languages.
    CMPIValue flags{};
    flags.uint32 = 0;
    context.set("CMPIInvocationFlags", &flags, CMPI_uint32);
    CMPIValue text{};
    text.chars = const_cast<char*>("cimhost");
    context.set("CMPIPrincipal", &text, CMPI_chars);
    text.chars = const_cast<char*>("en");
    context.set("CMPIAcceptLanguage", &text, CMPI_chars);
}

Host::~Host() { clearArena(); }

Answer Host::createMIs() {
    Impl& h = *m_Impl;
    Answer a;
    CallObjects const objects;
    CMPIStatus rc{CMPI_RC_OK, nullptr};
    auto check = [&]() {
        if (rc.rc != 0 && a.rc == 0) {
            a.rc = rc.rc;
            a.message = rc.msg != nullptr ? chars(rc.msg) : "";
        }
    };
    // A provider's factories hand back the same MI each time: kept as the first handed it, so that
    // factories called while another thread cleans up write nothing that thread reads.
    auto keep = [](auto*& held, auto* made) {
        if (held == nullptr)
            held = made;
    };
    keep(h.instanceMI, h.entries.instance(&h.broker, &h.requestContext, &rc));
    check();
    keep(h.methodMI, h.entries.method(&h.broker, &h.requestContext, &rc));
    check();
    keep(h.associationMI, h.entries.association(&h.broker, &h.requestContext, &rc));
    check();
    keep(h.indicationMI, h.entries.indication(&h.broker, &h.requestContext, &rc));
    check();
    return a;
}

std::string Host::cleanupAll(bool terminating, const std::function<void()>& afterFirst) {
    Impl& h = *m_Impl;
    CMPIContext* c = &h.requestContext;
    CMPIBoolean const t = terminating ? 1 : 0;
    CallObjects const objects;
    std::string out;
    out += std::to_string(h.instanceMI->ft->cleanup(h.instanceMI, c, t).rc);
    if (afterFirst)
        afterFirst();
    out += " " + std::to_string(h.methodMI->ft->cleanup(h.methodMI, c, t).rc);
    out += " " + std::to_string(h.associationMI->ft->cleanup(h.associationMI, c, t).rc);
    out += " " + std::to_string(h.indicationMI->ft->cleanup(h.indicationMI, c, t).rc);
    return out;
}

std::string Host::Impl::stopCalls() {
    CallObjects const objects;
    CMPIContext* c = &requestContext;
    // A server calls only the MIs it has: one whose factory has not returned yet is passed over.
    auto call = [](const auto* mi, auto&& made) { return mi != nullptr ? std::to_string(made().rc) : std::string("-"); };
    std::string out = call(instanceMI, [&]() { return instanceMI->ft->cleanup(instanceMI, c, 1); });
    out += " " + call(associationMI, [&]() { return associationMI->ft->cleanup(associationMI, c, 1); });
    out += " " + call(methodMI, [&]() { return methodMI->ft->cleanup(methodMI, c, 1); });
    out += " " + call(indicationMI, [&]() { return indicationMI->ft->disableIndications(indicationMI, c); });
    out += " " + call(indicationMI, [&]() { return indicationMI->ft->cleanup(indicationMI, c, 1); });
    return out;
}

std::string Host::stopCalls() { return m_Impl->stopCalls(); }

namespace {

// The process's end as a server's stop threads meet it: the first thread that has made its calls
// ends it (`atProcessEnd`, as exit() would run), and the process is gone EXIT_TIME after that
// thread got there. A thread whose calls end before then would have been inside exit() beside the
// first; one whose calls end later finds no process (in a real server it never returns).
class ProcessEnd {
public:
    using Clock = std::chrono::steady_clock;
    explicit ProcessEnd(std::function<void()> atProcessEnd) : m_AtProcessEnd(std::move(atProcessEnd)) {}
    // A stop thread's calls have ended: counted when the process still lives; the first runs
    // `atProcessEnd`.
    void reached() {
        Clock::time_point const now = Clock::now();
        bool first = false;
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            if (!m_Reached) {
                m_Reached = true;
                m_First = now;
                first = true;
            }
            if (now - m_First <= Host::EXIT_TIME)
                ++m_Ends;
        }
        if (!first)
            return;
        if (m_AtProcessEnd)
            m_AtProcessEnd();
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Ended = true;
        m_EndedSignal.notify_all();
    }
    // Waits up to `interval` for the first thread to have ended the process; true when it has.
    bool waitEnded(std::chrono::milliseconds interval) {
        std::unique_lock<std::mutex> lock(m_Mutex);
        return m_EndedSignal.wait_for(lock, interval, [&]() { return m_Ended; });
    }
    int ends() {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_Ends;
    }

private:
    std::function<void()> m_AtProcessEnd;
    std::mutex m_Mutex;  // guards the members below
    std::condition_variable m_EndedSignal;
    bool m_Reached = false;
    bool m_Ended = false;  // atProcessEnd has returned
    Clock::time_point m_First;
    int m_Ends = 0;
};

// One stop thread's slot: its statuses and the wall time of its calls. Made before its thread
// starts and never moved.
struct StopSlot {
    std::string statuses;
    std::chrono::steady_clock::duration time{};
};

Host::ServerStop collect(const std::vector<std::unique_ptr<StopSlot>>& slots, ProcessEnd& end) {
    Host::ServerStop stop;
    for (auto const& slot : slots) {
        stop.statuses.push_back(slot->statuses);
        stop.callTimes.push_back(std::chrono::duration_cast<std::chrono::nanoseconds>(slot->time));
    }
    stop.processEnds = end.ends();
    return stop;
}

} // namespace

Host::ServerStop Host::stop(int threads, const std::function<void()>& atProcessEnd) {
    Impl& h = *m_Impl;
    ProcessEnd end(atProcessEnd);
    std::vector<std::unique_ptr<StopSlot>> slots;
    for (int i = 0; i < threads; ++i)
        slots.push_back(std::make_unique<StopSlot>());
    // The threads begin their calls together, as the signals that start them come within a
    // moment of each other.
    std::mutex startMutex;
    std::condition_variable started;
    int waiting = threads;
    std::vector<std::thread> stoppers;
    for (auto& owned : slots) {
        StopSlot* slot = owned.get();
        stoppers.emplace_back([&, slot]() {
            {
                std::unique_lock<std::mutex> lock(startMutex);
                if (--waiting == 0)
                    started.notify_all();
                else
                    started.wait(lock, [&]() { return waiting == 0; });
            }
            auto const begin = std::chrono::steady_clock::now();
            slot->statuses = h.stopCalls();
            slot->time = std::chrono::steady_clock::now() - begin;
            end.reached();
        });
    }
    for (std::thread& t : stoppers)
        t.join();
    return collect(slots, end);
}

Host::ServerStop Host::stopAsServer(std::chrono::milliseconds resend, const std::function<void()>& atProcessEnd) {
    Impl& h = *m_Impl;
    ProcessEnd end(atProcessEnd);
    std::vector<std::unique_ptr<StopSlot>> slots;
    std::vector<std::thread> stoppers;
    for (;;) {
        slots.push_back(std::make_unique<StopSlot>());
        StopSlot* slot = slots.back().get();
        stoppers.emplace_back([&, slot]() {
            auto const begin = std::chrono::steady_clock::now();
            slot->statuses = h.stopCalls();
            slot->time = std::chrono::steady_clock::now() - begin;
            end.reached();
        });
        if (end.waitEnded(resend))
            break;
    }
    for (std::thread& t : stoppers)
        t.join();
    return collect(slots, end);
}

void Host::addClass(const std::string& className, const std::string& superClass) {
    m_Impl->superOf[lower(className)] = lower(superClass);
}

void Host::registerClass(const std::string& nameSpace, const std::string& className) {
    m_Impl->registered[Impl::registrationNamespace(nameSpace)].insert(lower(className));
}

bool Host::loadRegistration(const std::string& file) {
    std::ifstream in(file);
    if (!in)
        return false;
    std::string line;
    while (std::getline(in, line)) {
        line = line.substr(0, line.find('#'));
        std::istringstream words(line);
        std::string nameSpace;
        std::string className;
        if (words >> nameSpace >> className)
            registerClass(nameSpace, className);
    }
    return true;
}

namespace {
struct PropertyList {
    std::vector<const char*> pointers;
    PropertyList(const std::vector<std::string>& names, bool withList) {
        if (!withList)
            return;
        for (auto const& n : names)
            pointers.push_back(n.c_str());
        pointers.push_back(nullptr);
    }
    const char** get() { return pointers.empty() ? nullptr : pointers.data(); }
};
} // namespace

Answer Host::enumerateInstances(const std::string& path, const std::vector<std::string>& props,
                                bool withList) {
    Impl& h = *m_Impl;
    PropertyList list(props, withList);
    return h.runServed(path, {}, [&](HResult* r) {
        return h.instanceMI->ft->enumerateInstances(h.instanceMI, &h.requestContext, r, parsePath(path), list.get());
    });
}

Answer Host::enumerateInstanceNames(const std::string& path) {
    Impl& h = *m_Impl;
    return h.runServed(path, {}, [&](HResult* r) {
        return h.instanceMI->ft->enumerateInstanceNames(h.instanceMI, &h.requestContext, r, parsePath(path));
    });
}

Answer Host::getInstance(const std::string& path, const std::vector<std::string>& props, bool withList) {
    Impl& h = *m_Impl;
    PropertyList list(props, withList);
    return h.runServed(path, {}, [&](HResult* r) {
        return h.instanceMI->ft->getInstance(h.instanceMI, &h.requestContext, r, parsePath(path), list.get());
    });
}

Answer Host::deleteInstance(const std::string& path) {
    Impl& h = *m_Impl;
    return h.runServed(path, {}, [&](HResult* r) {
        return h.instanceMI->ft->deleteInstance(h.instanceMI, &h.requestContext, r, parsePath(path));
    });
}

namespace {
HInstance* instanceFrom(const std::string& path, const std::vector<std::string>& arguments) {
    HInstance* i = make<HInstance>();
    i->path = parsePath(path);
    for (auto const& a : arguments) {
        auto const arg = parseArgument(a);
        i->properties.emplace_back(arg.first, arg.second);
    }
    return i;
}
} // namespace

Answer Host::modifyInstance(const std::string& path, const std::vector<std::string>& arguments) {
    Impl& h = *m_Impl;
    for (auto const& text : arguments)
        checkArgument(text);
    return h.runServed(path, {}, [&](HResult* r) {
        return h.instanceMI->ft->modifyInstance(h.instanceMI, &h.requestContext, r, parsePath(path),
                                                instanceFrom(path, arguments), nullptr);
    });
}

Answer Host::createInstance(const std::string& path, const std::vector<std::string>& arguments) {
    Impl& h = *m_Impl;
    for (auto const& text : arguments)
        checkArgument(text);
    return h.runServed(path, {}, [&](HResult* r) {
        return h.instanceMI->ft->createInstance(h.instanceMI, &h.requestContext, r, parsePath(path),
                                                instanceFrom(path, arguments));
    });
}

Answer Host::invokeMethod(const std::string& path, const std::string& method,
                          const std::vector<std::string>& arguments) {
    Impl& h = *m_Impl;
    for (auto const& text : arguments)
        checkArgument(text);
    std::vector<std::string> outs;
    Answer a = h.runServed(path, {}, [&](HResult* r) {
        HArgs* in = make<HArgs>();
        for (auto const& text : arguments) {
            auto const arg = parseArgument(text);
            in->args.emplace_back(arg.first, arg.second);
        }
        HArgs* out = make<HArgs>();
        CMPIStatus const s = h.methodMI->ft->invokeMethod(h.methodMI, &h.requestContext, r,
                                                          parsePath(path), method.c_str(), in, out);
        for (auto const& o : out->args)
            outs.push_back("out " + o.first + " = " + dataText(o.second));
        return s;
    });
    for (auto& item : a.items)
        item = "return = " + item;
    a.items.insert(a.items.end(), outs.begin(), outs.end());
    return a;
}

Answer Host::associators(const std::string& path, const char* assocClass, const char* resultClass,
                         const char* role, const char* resultRole) {
    Impl& h = *m_Impl;
    return h.runServed(path, {assocClass}, [&](HResult* r) {
        return h.associationMI->ft->associators(h.associationMI, &h.requestContext, r, parsePath(path),
                                                assocClass, resultClass, role, resultRole, nullptr);
    });
}

Answer Host::associatorNames(const std::string& path, const char* assocClass,
                             const char* resultClass, const char* role, const char* resultRole) {
    Impl& h = *m_Impl;
    return h.runServed(path, {assocClass}, [&](HResult* r) {
        return h.associationMI->ft->associatorNames(h.associationMI, &h.requestContext, r,
                                                    parsePath(path), assocClass, resultClass, role,
                                                    resultRole);
    });
}

Answer Host::references(const std::string& path, const char* resultClass, const char* role) {
    Impl& h = *m_Impl;
    return h.runServed(path, {resultClass}, [&](HResult* r) {
        return h.associationMI->ft->references(h.associationMI, &h.requestContext, r, parsePath(path),
                                               resultClass, role, nullptr);
    });
}

Answer Host::referenceNames(const std::string& path, const char* resultClass, const char* role) {
    Impl& h = *m_Impl;
    return h.runServed(path, {resultClass}, [&](HResult* r) {
        return h.associationMI->ft->referenceNames(h.associationMI, &h.requestContext, r,
                                                   parsePath(path), resultClass, role);
    });
}

Answer Host::execQuery(const std::string& path, const std::string& query) {
    Impl& h = *m_Impl;
    return h.runServed(path, {}, [&](HResult* r) {
        return h.instanceMI->ft->execQuery(h.instanceMI, &h.requestContext, r, parsePath(path),
                                           query.c_str(), "WQL");
    });
}

Answer Host::activateFilter(const std::string& classPath) {
    Impl& h = *m_Impl;
    // Indication classes are not in the registration of instance classes: the filter goes to
    // the provider's indication side as it is (a malformed path still throws InputError).
    checkPath(classPath);
    return h.run([&](HResult*) {
        HSelectExp* filter = make<HSelectExp>();
        filter->query = "SELECT * FROM CIM_InstIndication";
        HPath* p = parsePath(classPath);
        CMPIStatus s = h.indicationMI->ft->authorizeFilter(h.indicationMI, &h.requestContext, filter,
                                                           p->className.c_str(), p, "cimhost");
        if (s.rc == 0)
            s = h.indicationMI->ft->mustPoll(h.indicationMI, &h.requestContext, filter,
                                             p->className.c_str(), p);
        if (s.rc == 0)
            s = h.indicationMI->ft->activateFilter(h.indicationMI, &h.requestContext, filter,
                                                   p->className.c_str(), p, 1);
        return s;
    });
}

Answer Host::enableIndications() {
    Impl& h = *m_Impl;
    return h.run([&](HResult*) {
        return h.indicationMI->ft->enableIndications(h.indicationMI, &h.requestContext);
    });
}

Answer Host::disableIndications() {
    Impl& h = *m_Impl;
    return h.run([&](HResult*) {
        return h.indicationMI->ft->disableIndications(h.indicationMI, &h.requestContext);
    });
}

std::vector<std::string> Host::indications() {
    std::lock_guard<std::mutex> lock(m_Impl->mutex);
    return m_Impl->indications;
}

void Host::forgetIndications() {
    std::lock_guard<std::mutex> lock(m_Impl->mutex);
    std::vector<std::string>().swap(m_Impl->indications);
}

bool Host::waitForIndications(std::size_t count, int milliseconds) {
    std::unique_lock<std::mutex> lock(m_Impl->mutex);
    return m_Impl->delivered.wait_for(lock, std::chrono::milliseconds(milliseconds),
                                      [&]() { return m_Impl->indications.size() >= count; });
}

void Host::holdDeliveries(bool hold) {
    {
        std::lock_guard<std::mutex> lock(m_Impl->mutex);
        m_Impl->holdDeliveries = hold;
    }
    m_Impl->delivered.notify_all();
}

void Host::holdUpcalls(bool hold) {
    {
        std::lock_guard<std::mutex> lock(m_Impl->mutex);
        m_Impl->holdUpcalls = hold;
    }
    m_Impl->delivered.notify_all();
}

bool Host::waitForHeldUpcall(int milliseconds) {
    std::unique_lock<std::mutex> lock(m_Impl->mutex);
    return m_Impl->delivered.wait_for(lock, std::chrono::milliseconds(milliseconds),
                                      [&]() { return m_Impl->upcallsHeld > 0; });
}

void Host::setDeliveryCost(std::chrono::microseconds cost) {
    m_Impl->deliveryCostUs.store(cost.count() > 0 ? static_cast<std::int64_t>(cost.count()) : 0);
}

bool Host::waitForHeldDelivery(int milliseconds) {
    std::unique_lock<std::mutex> lock(m_Impl->mutex);
    return m_Impl->delivered.wait_for(lock, std::chrono::milliseconds(milliseconds),
                                      [&]() { return m_Impl->deliveriesHeld > 0; });
}

const CMPIBroker* Host::broker() { return &m_Impl->broker; }

void Host::freeThreadObjects() { clearArena(); }

std::size_t Host::threadObjectsForTesting() { return arena().size(); }

std::size_t Host::deliveringThreadObjectsForTesting() {
    std::lock_guard<std::mutex> lock(m_Impl->mutex);
    return m_Impl->deliveringThreadObjects;
}

int Host::attachCount() {
    std::lock_guard<std::mutex> lock(m_Impl->mutex);
    return m_Impl->attaches;
}

int Host::refusedAttachCount() {
    std::lock_guard<std::mutex> lock(m_Impl->mutex);
    return m_Impl->attachesRefused;
}

} // namespace cimhost
