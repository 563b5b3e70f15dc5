/*
 * Serves fixed instances from in-memory tables to the association tests and counts the listings
 * they ask for. A test fills the tables through addEnd, and the provider rows at the end of the
 * code say how each provider is built. An EndProvider turns its class name into a lower-case word,
 * finds the stored instances under that word and hands out copies that carry the request's host
 * and namespace. The two association providers store no instances themselves: each gives its base
 * class one row that says how the ends join. The tables must be filled before requests start,
 * since the lookups take no lock.
 */
#include "tests/cim/association/EndProviders.h"

#include "cim/adap/CimException.h"
#include "cim/adap/CimText.h"
#include "cim/prov/AssociationProvider.h"
#include "cim/prov/ProviderFacade.h"
#include "cim/prov/TernaryAssociationProvider.h"

#include <algorithm>
#include <iterator>
#include <mutex>

namespace assoctest {

using cim::adap::CimInstance;
using cim::adap::CimInstanceNames;
using cim::adap::CimInstances;
using cim::adap::CimObjectPath;
using cim::adap::CimPropertyMap;
using cim::adap::CimValue;

// The table is built on first use, so it can be filled at any point of start-up. Callers get the
// one shared map by reference, and what one test adds stays there until it is removed.
std::map<std::string, std::vector<CimInstance>>& endInstances() {
    static std::map<std::string, std::vector<CimInstance>> instances;
    return instances;
}

void addEnd(const std::string& className, const std::vector<std::pair<std::string, std::string>>& keys,
            const std::vector<std::pair<std::string, std::string>>& properties) {
    CimObjectPath path;
    path.setClassName(className);
    CimPropertyMap props;
    // Each key goes in twice, into the path and into the properties, because the lookups by
    // property read only the properties.
    for (auto const& key : keys) {
        path.setKey(key.first, CimValue(key.second, cim::adap::STRING));
        props.emplace(key.first, CimValue(key.second, cim::adap::STRING));
    }
    // emplace keeps an entry that is already there, so a further property with the name of a key
    // does not replace the key's value.
    for (auto const& prop : properties)
        props.emplace(prop.first, CimValue(prop.second, cim::adap::STRING));
    // The word is what follows the first underscore, in lower case: "QVK_StoragePool" is stored
    // under "storagepool". A name without an underscore is used whole, because npos + 1 wraps to
    // 0. The providers derive the word in the same way, and both sides must stay alike or the
    // instances are not found.
    endInstances()[cim::adap::toLowerAscii(className.substr(className.find('_') + 1))].emplace_back(
        path, props);
}

EndProvider::EndProvider(cim::prov::ProviderFacade* dispatcher, std::string className)
    : Provider(dispatcher), m_ClassName(std::move(className)) {}

// Works on a copy, so that the host and namespace of one request never reach the shared table or a
// later answer.
std::unique_ptr<CimInstance> EndProvider::located(const CimInstance& stored, const CimObjectPath& request) {
    auto copy = std::make_unique<CimInstance>(stored);
    CimObjectPath path = copy->getObjectPath();
    path.setHost(request.getHost().empty() ? "testhost" : request.getHost());
    // The dispatcher is asked only when the request names no namespace; a provider built without
    // one can serve only requests that do.
    path.setNameSpace(request.getNameSpace().empty() ? getDispatcher()->getNameSpace()
                                                      : request.getNameSpace());
    copy->setObjectPath(path);
    return copy;
}

fwk::dtype::OID systemNamed(const std::string& text) {
    // The length is passed along with the bytes, so the text needs no terminating zero.
    return fwk::dtype::OID(reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
}

std::map<std::string, int>& endRequests() {
    static std::map<std::string, int> requests;
    return requests;
}

namespace {

// Requests of concurrent tests count under one lock.
void countRequest(const std::string& what) {
    static std::mutex mutex;
    std::lock_guard<std::mutex> lock(mutex);
    // A missing entry starts at 0, so the first request makes it 1, and a word that was never
    // asked for has no entry at all.
    ++endRequests()[what];
}

// Equality is derived from the ordering: two values are the same when neither sorts before the
// other.
bool sameOid(const fwk::dtype::OID& a, const fwk::dtype::OID& b) { return !(a < b) && !(b < a); }

} // namespace

std::unique_ptr<CimInstances> EndProvider::enumerateInstances(const CimObjectPath& path) {
    auto result = std::make_unique<CimInstances>();
    std::string const word = cim::adap::toLowerAscii(m_ClassName.substr(m_ClassName.find('_') + 1));
    // Counted before the lookup, so a class without instances counts too. The get of a single
    // instance and the lookup of its system add nothing.
    countRequest(word);
    for (CimInstance const& stored : endInstances()[word])
        result->push_back(located(stored, path));
    return result;
}

bool EndProvider::systemOf(const CimObjectPath& path, fwk::dtype::OID& system) {
    std::string const word = cim::adap::toLowerAscii(m_ClassName.substr(m_ClassName.find('_') + 1));
    for (CimInstance const& stored : endInstances()[word]) {
        if (!(stored.getObjectPath() == path))
            continue;
        CimValue const* named = stored.findProperty("System");
        // A known instance without the property gives the same answer as an unknown path: false,
        // with the caller's system left as it was.
        if (named == nullptr)
            return false;
        system = systemNamed(named->getValue());
        return true;
    }
    return false;
}

std::unique_ptr<CimInstances> EndProvider::enumerateInstancesOfSystem(const CimObjectPath& path,
                                                                      const fwk::dtype::OID& system) {
    auto result = std::make_unique<CimInstances>();
    std::string const word = cim::adap::toLowerAscii(m_ClassName.substr(m_ClassName.find('_') + 1));
    // A listing for system "S1" of the volumes counts as "storagevolume in S1", apart from the
    // plain "storagevolume" of a full listing.
    countRequest(word + " in " +
                 std::string(reinterpret_cast<const char*>(system.getData()), static_cast<std::size_t>(system.getDataLen())));
    for (CimInstance const& stored : endInstances()[word]) {
        CimValue const* named = stored.findProperty("System");
        // Only an instance that names another system is dropped. One without the property is
        // listed for whichever system is asked for.
        if (named != nullptr && !sameOid(systemNamed(named->getValue()), system))
            continue;
        result->push_back(located(stored, path));
    }
    return result;
}

std::map<std::string, std::string>& relatedEverywhere() {
    static std::map<std::string, std::string> related;
    return related;
}

bool EndProvider::enumerateEveryInstanceRelatedBy(const CimObjectPath& path, const std::string& property,
                                                  const std::vector<std::string>& values,
                                                  std::unique_ptr<CimInstances>& found) {
    std::string const word = cim::adap::toLowerAscii(m_ClassName.substr(m_ClassName.find('_') + 1));
    auto const related = relatedEverywhere().find(word);
    // A refusal comes before the count and before found is touched, so it leaves no trace in the
    // request counts.
    if (related == relatedEverywhere().end() || related->second != cim::adap::toLowerAscii(property))
        return false;
    countRequest(word + " related");
    found = std::make_unique<CimInstances>();
    for (CimInstance const& stored : endInstances()[word]) {
        CimValue const* value = stored.findProperty(property);
        // An instance that lacks the property is left out, unlike one that has it with empty text,
        // which is a wild card and is returned for any list of values.
        if (value == nullptr)
            continue;
        std::string const held = cim::adap::toLowerAscii(value->getValue());
        // With values {"V1", "V2"}, a held "v1" matches and "V3" does not. With no values at all,
        // only the wild cards are found.
        if (held.empty() || std::any_of(values.begin(), values.end(), [&](const std::string& v) {
                return cim::adap::toLowerAscii(v) == held;
            }))
            found->push_back(located(stored, path));
    }
    return true;
}

std::unique_ptr<CimInstanceNames> EndProvider::instanceNames(const CimObjectPath& path) {
    auto names = std::make_unique<CimInstanceNames>();
    // Names are taken from a full listing, so a request for names also raises the count of the
    // class word, and the paths already carry the host and namespace.
    std::unique_ptr<CimInstances> const instances = enumerateInstances(path);
    for (auto const& instance : *instances)
        names->push_back(std::make_unique<CimObjectPath>(instance->getObjectPath()));
    return names;
}

std::unique_ptr<CimInstance> EndProvider::getInstance(const CimObjectPath& path) {
    std::string const word = cim::adap::toLowerAscii(m_ClassName.substr(m_ClassName.find('_') + 1));
    for (CimInstance const& stored : endInstances()[word]) {
        if (!(stored.getObjectPath() == path))
            continue;
        // The presence of the property decides; its value is not read.
        bool gone = stored.findProperty("FailGet") != nullptr;
        // The value must be a number, as std::stoi throws otherwise. With "2", the first and
        // second get count 1 and 2 and succeed, and the third counts 3 > 2 and fails. The counts
        // are kept per path for the life of the process, so a later test that reuses a path
        // carries on from the old count.
        if (cim::adap::CimValue const* after = stored.findProperty("FailGetAfter")) {
            static std::mutex mutex;
            static std::map<std::string, int> gets;
            std::lock_guard<std::mutex> lock(mutex);
            gone = ++gets[stored.getObjectPath().toStr(false)] > std::stoi(after->getValue());
        }
        // A deleted instance raises an exception, whereas a path that was never stored gives null
        // below; callers can tell the two apart.
        if (gone)
            throw cim::adap::CimException("EndProvider::getInstance", cim::adap::CIM_STATUS_NOT_FOUND,
                                          "Object Path could not be resolved", __LINE__, __FILE__);
        return located(stored, path);
    }
    return nullptr;
}

namespace {

// A specific association class of one provider, as the specific association providers are built:
// one row under the empty relation, enumeration over the whole table.
class TestMemberProvider : public cim::prov::AssociationProvider {
public:
    explicit TestMemberProvider(cim::prov::ProviderFacade* dispatcher) : AssociationProvider(dispatcher) {
        // A pool pairs with the volumes whose StoragePool_InstanceID holds the pool's InstanceID.
        // The pool has the role Collection and the volume the role Member.
        addToXRefTable("", CimObjectPath("StoragePool"), "InstanceID", CimObjectPath("StorageVolume"),
                       "StoragePool_InstanceID", "Collection", "Member");
    }
    std::string getCreationClassName() override { return "QVK_TestMember"; }
    std::unique_ptr<CimInstances> enumerateInstances(const CimObjectPath& path) override {
        return getBaseInstances(path, m_XRefTable);
    }
    // As the specific association providers: References finds a root's pairs from the root.
    std::unique_ptr<CimInstances> instancesForRoot(const CimObjectPath& rootPath, const CimObjectPath& assocClass,
                                                   const std::string&) override {
        return instancesKeyedFromRoot(rootPath, assocClass);
    }
    // A well-formed path is not enough: the ends it names are loaded and checked against the row
    // again, so a path that joins a pool to another pool's volume gives null.
    std::unique_ptr<CimInstance> getInstance(const CimObjectPath& path) override {
        std::unique_ptr<cim::adap::CimAssociationInstance> instance = associationInstanceFromPath(path);
        if (instance == nullptr)
            return nullptr;
        std::unique_ptr<CimInstance> a;
        std::unique_ptr<CimInstance> b;
        getAssociationInstanceData(instance.get(), a, b);
        if (!isInstancePairAssociated("", a.get(), b.get()))
            return nullptr;
        return instance;
    }
};

// A three-ended association as the specific providers build one: a port controller, a volume of
// its controller and the volume's pool.
class TestPathProvider : public cim::prov::TernaryAssociationProvider {
public:
    explicit TestPathProvider(cim::prov::ProviderFacade* dispatcher) : TernaryAssociationProvider(dispatcher) {
        // The three property names belong to the class named before each of them. The volume's
        // StoragePool_InstanceID meets the pool's InstanceID, and the roles follow in the same
        // order as the classes.
        addToXRefTable("", CimObjectPath("PortController"), "SystemName", CimObjectPath("StorageVolume"),
                       "StoragePool_InstanceID", CimObjectPath("StoragePool"), "InstanceID", "Initiator",
                       "Target", "LogicalUnit");
    }
    std::string getCreationClassName() override { return "QVK_TestPath"; }
    std::unique_ptr<CimInstances> enumerateInstances(const CimObjectPath& path) override {
        return getBaseInstances(path, m_XRefTable);
    }
    std::unique_ptr<CimInstances> instancesForRoot(const CimObjectPath& rootPath, const CimObjectPath& assocClass,
                                                   const std::string&) override {
        return instancesKeyedFromRoot(rootPath, assocClass);
    }
    std::unique_ptr<CimInstance> getInstance(const CimObjectPath& path) override {
        std::unique_ptr<cim::adap::CimTernaryAssociationInstance> instance = associationInstanceFromPath(path);
        if (instance == nullptr)
            return nullptr;
        std::unique_ptr<CimInstance> a;
        std::unique_ptr<CimInstance> b;
        std::unique_ptr<CimInstance> c;
        getAssociationInstanceData(instance.get(), a, b, c);
        // All three ends must fit together; two that match do not make up for a third that does
        // not.
        if (!isInstancePairAssociated("", a.get(), b.get(), c.get()))
            return nullptr;
        return instance;
    }
};

// The position in this list is the number given to makeEnd in the rows below, so a change of order
// here must be made there too.
constexpr const char* END_CLASSES[] = {"QVK_QuorvanHBA", "QVK_PortController", "QVK_DiskDrive",
                                       "QVK_StoragePool", "QVK_StorageVolume"};

// A row holds a plain function pointer, which cannot carry a class name. The index is therefore
// part of the function's type: makeEnd<3> builds the provider of "QVK_StoragePool".
template <std::size_t I>
cim::prov::Provider* makeEnd(cim::prov::ProviderFacade* dispatcher) {
    return new EndProvider(dispatcher, END_CLASSES[I]);
}

// The first field is the lower-case class word, the same form under which the instances are
// stored.
constexpr cim::prov::smi13::ProviderRow END_ROWS[] = {
    {"quorvanhba", "test::EndProvider", &makeEnd<0>, nullptr, 0},
    {"portcontroller", "test::EndProvider", &makeEnd<1>, nullptr, 0},
    {"diskdrive", "test::EndProvider", &makeEnd<2>, nullptr, 0},
    {"storagepool", "test::EndProvider", &makeEnd<3>, nullptr, 0},
    {"storagevolume", "test::EndProvider", &makeEnd<4>, nullptr, 0},
    {"testmember", "test::TestMemberProvider",
     &cim::prov::smi13::createProvider<TestMemberProvider>, nullptr, 0},
    {"testpath", "test::TestPathProvider", &cim::prov::smi13::createProvider<TestPathProvider>,
     nullptr, 0},
};

} // namespace

cim::prov::smi13::ProviderRows endProviderRows() {
    // The array has static storage, so the result stays usable after the return, and its length
    // follows the array when a row is added.
    return cim::prov::smi13::ProviderRows{END_ROWS, std::size(END_ROWS)};
}

} // namespace assoctest
