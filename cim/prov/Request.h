#ifndef CIM_PROV_REQUEST_H
#define CIM_PROV_REQUEST_H

// One CIM operation's scope: the values the request resolves once (Request) and the lifetime of
// the stored objects it looks up (fwk::rep::LifetimeScope), opened together by RequestScope.
//
// The request boundary opens it: the CMPI binding for every request it takes, and ProviderFacade
// for every operation it routes and every method it runs (so a direct call, as in tests and
// tools, gets the same scope). Providers on the kit open it again around their operations; the
// inner scopes share the outer one, so one CIM operation has exactly one Request and one reader
// section, however many providers it passes through.
//
// Threads: a scope and its request belong to the one thread that handles the request; scopes
// nest on that thread and end on it.

#include "fwk/dtype/OID.h"
#include "fwk/dtype/RepositoryObject.h"
#include "fwk/rep/LifetimeScope.h"
#include "fwk/rep/Repository.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <typeindex>
#include <typeinfo>
#include <utility>
#include <vector>

namespace cim::prov::kit {

// Values one request resolves once and reuses: per stored object (as a rule a controller) a few
// texts such as its SAS address, stored objects found by a query (a controller's inventory
// object, found by its SAS address), and the block size the request uses. Opened by RequestScope;
// a provider called by another provider inside the same request shares its Request.
// One thread at a time: a request is handled by one thread.
class Request {
public:
    Request() = default;
    Request(const Request&) = delete;
    Request& operator=(const Request&) = delete;

    // The text filed under (`oid`, `slot`), made by `make()` the first time it is asked for in
    // this request. The reference stays valid until the request ends. `make` may throw; nothing is
    // filed then.
    template <typename Make>
    const std::string& text(const fwk::dtype::OID& oid, int slot, Make&& make) {
        auto const key = std::make_pair(oid, slot);
        auto const found = m_Texts.find(key);
        if (found != m_Texts.end())
            return found->second;
        return m_Texts.emplace(key, make()).first->second;
    }

    // The stored object filed under (`key`, `slot`): found by `find()` the first time it is asked
    // for in this request, later looked up again by its OID, so that it is always the object as
    // the repository holds it now (found anew once it has been deleted). A null answer is not
    // filed. Borrowed: valid until the request ends. `find` may throw; nothing is filed then.
    template <typename Find>
    fwk::dtype::RepositoryObject* object(const std::string& key, int slot, Find&& find) {
        auto const filed = m_Objects.find(std::make_pair(key, slot));
        if (filed != m_Objects.end()) {
            if (fwk::dtype::RepositoryObject* stored = fwk::rep::LifetimeScope::resolve(filed->second))
                return stored;
            m_Objects.erase(filed);
        }
        fwk::dtype::RepositoryObject* found = find();
        if (found != nullptr)
            m_Objects.emplace(std::make_pair(key, slot), found->getOID());
        return found;
    }

    // The `T` worked out from the stored objects for the stored object `oid` (as a rule a
    // controller): made by `make()` the first time it is asked for in this request, the same
    // object afterwards, so that a value every instance of a controller needs is worked out once
    // per request (an enumeration, a get, a method, an association request alike). Made again when
    // a commit has changed the repository since it was made (a method's card command, an event),
    // so that it is never older than the objects it was worked out from. The answer may keep
    // pointers to stored objects `make` looked up: they stay valid for the request. `make` may
    // throw; nothing is kept then.
    template <typename T, typename Make>
    T* shared(const fwk::dtype::OID& oid, Make&& make) {
        Shared& held = m_Shared[std::make_pair(oid, std::type_index(typeid(T)))];
        std::uint64_t const now = fwk::rep::Repository::changeCount();
        if (held.value == nullptr || held.madeAt != now) {
            held.value = std::make_shared<T>(make());
            held.madeAt = now;
        }
        return static_cast<T*>(held.value.get());
    }

    // True while the request answers with object paths only (AssociatorNames, ReferenceNames,
    // EnumerateInstanceNames): the instances it builds on the way show the values stored objects
    // hold, and nothing is read from the card for them (see NamesOnly).
    bool namesOnly() const { return m_NamesOnly; }
    // True while a References request finds the far ends of its root: only their paths go into
    // the association instances it answers, so they are built as names are (see FarEndsAsNames).
    bool farEndsAsNames() const { return m_FarEndsAsNames; }

    // Logical block size in bytes this request uses to turn block counts into bytes; 0 until a
    // provider of the request stored one.
    std::uint32_t blockSize() const { return m_BlockSize; }
    void setBlockSize(std::uint32_t bytes) { m_BlockSize = bytes; }

    // The request the calling thread handles: the open RequestScope's; outside any scope, a
    // scratch request of the calling thread, emptied at each such call (so nothing resolved in
    // one call outlives it).
    static Request& current();
    // Whether the calling thread has a RequestScope open.
    static bool inScope();

    // Keeps `object` until the request ends and answers it (borrowed): the made-up objects of
    // the request (MadeObject in ProviderKit.h).
    fwk::dtype::RepositoryObject* keep(std::unique_ptr<fwk::dtype::RepositoryObject> object);

    // The stored objects the request wrote onto in place that a client is answered about (a job's
    // record of the method call that started it): the method puts them on the disk before it
    // answers (persistAnswered). Noted under any hold; kept once each.
    void noteAnswered(const fwk::dtype::OID& oid);
    // Puts what was noted on the disk (fwk::rep::RepositoryManagementIntf::persistNow) and
    // forgets it; nothing when nothing was noted. Called by the method's boundary once the
    // providers have returned, with no read hold open on the thread. Under a read hold (a method
    // called by another one's provider) it keeps what was noted for the boundary outside that
    // hold and traces that it did (WARN). Never throws.
    void persistAnswered();

    // Forgets every filed text and object, the shared values, the block size and the objects kept.
    void clear();

private:
    friend class NamesOnly;
    friend class FarEndsAsNames;
    struct Shared {
        std::shared_ptr<void> value;
        std::uint64_t madeAt = 0;
    };
    std::map<std::pair<fwk::dtype::OID, std::type_index>, Shared> m_Shared;
    bool m_NamesOnly = false;
    bool m_FarEndsAsNames = false;
    std::map<std::pair<fwk::dtype::OID, int>, std::string> m_Texts;
    std::map<std::pair<std::string, int>, fwk::dtype::OID> m_Objects;
    std::uint32_t m_BlockSize = 0;
    std::vector<std::unique_ptr<fwk::dtype::RepositoryObject>> m_Kept;
    std::vector<fwk::dtype::OID> m_Answered;
};

// Opens the calling thread's request scope unless one is open already (then the outer one's
// Request is shared); closes it on destruction. While any scope is open, every stored object the
// thread looks up stays valid (see fwk/rep/LifetimeScope.h): after a card command, find the object
// again with resolve() before writing it. Slots of the request: SLOT_* below, providers add theirs
// from SLOT_PROVIDER on.
class RequestScope {
public:
    RequestScope();
    ~RequestScope();
    RequestScope(const RequestScope&) = delete;
    RequestScope& operator=(const RequestScope&) = delete;

    Request& request() { return *m_Request; }

    // The stored object of `oid` as the repository holds it now, or null once it is deleted.
    static fwk::dtype::RepositoryObject* resolve(const fwk::dtype::OID& oid) {
        return fwk::rep::LifetimeScope::resolve(oid);
    }

private:
    fwk::rep::LifetimeScope m_Lifetime;  // before the request: opened first, closed last
    std::unique_ptr<Request> m_Own;      // null when an outer scope's request is shared
    Request* m_Request;
};

// While one is open, the calling thread's request answers with names only (Request::namesOnly);
// the request's own mode comes back when it closes. Opened (with a request scope, when none is
// open) by the names operations of the association engines around the instances they build to
// find the names.
class NamesOnly {
public:
    NamesOnly() : m_Was(m_Scope.request().m_NamesOnly) { m_Scope.request().m_NamesOnly = true; }
    ~NamesOnly() { m_Scope.request().m_NamesOnly = m_Was; }
    NamesOnly(const NamesOnly&) = delete;
    NamesOnly& operator=(const NamesOnly&) = delete;

private:
    RequestScope m_Scope;
    bool const m_Was;
};

// While one is open, the far ends the association engines find from a root are built as names
// (Request::farEndsAsNames): opened by References, whose answer carries only the ends' paths.
class FarEndsAsNames {
public:
    FarEndsAsNames() : m_Was(m_Scope.request().m_FarEndsAsNames) { m_Scope.request().m_FarEndsAsNames = true; }
    ~FarEndsAsNames() { m_Scope.request().m_FarEndsAsNames = m_Was; }
    FarEndsAsNames(const FarEndsAsNames&) = delete;
    FarEndsAsNames& operator=(const FarEndsAsNames&) = delete;

private:
    RequestScope m_Scope;
    bool const m_Was;
};

inline constexpr int SLOT_SAS_ADDRESS = 0;  // text per controller
inline constexpr int SLOT_INVENTORY = 1;    // object per SAS address: the controller's inventory object
inline constexpr int SLOT_PROVIDER = 16;

} // namespace cim::prov::kit

#endif // CIM_PROV_REQUEST_H
