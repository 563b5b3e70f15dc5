// The default association table through the CIM host stand-in over the simulated card and the
// integrated-RAID stand-in, with the real providers at both ends: every relation of the table
// whose two end classes have a provider in this library, asked from each end with Associators,
// AssociatorNames, References and ReferenceNames, with and without a named association class,
// role, result class and result role.
//
// The expected answers are worked out here, not by the engine: from the instances the end
// classes enumerate through the host (their text form) and the rows' class words, key properties
// and roles. Two instances pair under a relation when some row of the relation names their two
// classes and the rows' key properties share a value (letter case aside; an array offers each of
// its elements; an empty value or an empty key name pairs with anything; a missing or NULL
// property pairs with nothing).

#include "cim/adap/CimText.h"
#include "cim/prov/AssociationDefaultProvider.h"
#include "cim/prov/AssociationSupport.h"
#include "cim/prov/Provider.h"
#include "cim/prov/ProviderFacade.h"
#include "cim/prov/Request.h"
#include "cim/prov/smi13/ProviderRows.h"
#include "cim/prov/smi13/VantrelInternalDispatcher.h"
#include "cim/prov/smi13/VantrelInteropDispatcher.h"
#include "cim/prov/smi13/dod/association/QuorvanHBAAssociationDefaultProvider.h"
#include "cim/prov/smi13/dod/diskdrivelite/DriveSupport.h"
#include "env/Trace.h"
#include "fwk/dtype/CollectionAttribute.h"
#include "fwk/dtype/StringValue.h"
#include "fwk/rep/Repository.h"
#include "fwk/rep/RepositoryQueryIntf.h"
#include "standins/cimhost/CimHost.h"
#include "tests/cim/JobMonitorPass.h"
#include "tests/cim/LinkedProvider.h"
#include "tests/cim/SimCardHostTest.h"
#include "tests/cim/smi13/ShapedCard.h"
#include "tests/cim/smi13/StoredObjectEdits.h"
#include "tests/env/EnvSandbox.h"
#include "tests/vxk/adapter/AdapterSandbox.h"
#include "vxk/dtype/ComponentUtil.h"
#include "vxk/dtype/InternalController.h"
#include "vxk/dtype/JobComponents.h"
#include "vxk/dtype/Controller.h"
#include "vxk/dtype/PhysicalDrive.h"
#include "vxk/dtype/Pool.h"
#include "vxk/dtype/QuorvanHba.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <typeinfo>
#include <vector>

namespace {

using cimtest::objectsOf;
using cim::adap::toLowerAscii;
using cim::prov::smi13::ProviderRows;
using cim::prov::smi13::dod::association::DEFAULT_ASSOCIATION_ROWS;
using cim::prov::smi13::dod::association::DefaultAssociationRow;
using cimtest::contains;
using cimtest::linkedProvider;

constexpr char INTERNAL_NS[] = "root/qvk";
constexpr char INTEROP_NS[] = "root/pg_interop";

// ---- the host's text answers ----

// A path as the host prints it: "namespace:Class.key=\"value\",..." with \" and \\ escaped.
struct Path {
    std::string nameSpace;
    std::string className;
    std::map<std::string, std::string> keys;
};

Path parsePath(const std::string& text) {
    Path p;
    std::string::size_type const colon = text.find(':');
    std::string::size_type const dot = text.find('.', colon);
    p.nameSpace = text.substr(0, colon);
    p.className = text.substr(colon + 1, dot == std::string::npos ? std::string::npos : dot - colon - 1);
    if (dot == std::string::npos)
        return p;
    std::size_t i = dot + 1;
    while (i < text.size()) {
        std::string::size_type const eq = text.find('=', i);
        if (eq == std::string::npos || eq + 1 >= text.size() || text[eq + 1] != '"')
            break;
        std::string const name = text.substr(i, eq - i);
        std::string value;
        for (i = eq + 2; i < text.size() && text[i] != '"'; ++i) {
            if (text[i] == '\\' && i + 1 < text.size())
                ++i;
            value += text[i];
        }
        p.keys[name] = value;
        i += 2;  // the closing quote and the comma
    }
    return p;
}

// One text for a path whatever letter case the namespace was written in (the dispatchers answer
// in their own spelling of it); class names and key values keep theirs.
std::string normalPath(const std::string& text) {
    Path const p = parsePath(text);
    std::string out = toLowerAscii(p.nameSpace) + ":" + p.className;
    char sep = '.';
    for (auto const& k : p.keys) {
        out += sep + k.first + "=" + k.second;
        sep = ',';
    }
    return out;
}

struct Instance {
    std::string path;       // as the host printed it
    std::string className;  // as the provider spelled it
    std::map<std::string, std::string> properties;
};

Instance parseInstance(const std::string& text) {
    Instance i;
    i.path = cimtest::pathOf(text);
    i.className = parsePath(i.path).className;
    std::string::size_type at = text.find("\n  ");
    while (at != std::string::npos) {
        std::string::size_type const end = text.find('\n', at + 1);
        std::string const line = text.substr(at + 3, end == std::string::npos ? std::string::npos : end - at - 3);
        std::string::size_type const eq = line.find(" = ");
        // An embedded instance prints its own property lines after its property: the instance's
        // own line comes first in name order for the keys read here, and is kept.
        if (eq != std::string::npos)
            i.properties.emplace(line.substr(0, eq), line.substr(eq + 3));
        at = end == std::string::npos ? end : text.find("\n  ", end);
    }
    return i;
}

// The class word of a class name: the text after the first "_", lower-cased.
std::string wordOf(const std::string& className) {
    std::string::size_type const u = className.find('_');
    return toLowerAscii(u == std::string::npos ? className : className.substr(u + 1));
}

bool sameText(const char* a, const std::string& b) {
    return a != nullptr && toLowerAscii(a) == toLowerAscii(b);
}

// ---- the expectation, from the rows and the ends' instances ----

// What the instance offers for key property `key`; none when it lacks the property or it is NULL.
std::optional<std::vector<std::string>> keyValues(const Instance& instance, const std::string& key) {
    if (key.empty())
        return std::vector<std::string>{""};
    auto const it = instance.properties.find(key);
    if (it == instance.properties.end() || it->second == "NULL")
        return std::nullopt;
    std::string const& v = it->second;
    if (v.size() < 2 || v.front() != '{' || v.back() != '}')
        return std::vector<std::string>{v};
    std::vector<std::string> elements;
    std::string const inner = v.substr(1, v.size() - 2);
    std::string::size_type start = 0;
    while (!inner.empty()) {
        std::string::size_type const comma = inner.find(',', start);
        elements.push_back(inner.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    return elements;
}

std::vector<const DefaultAssociationRow*> rowsOf(const std::string& relation) {
    std::vector<const DefaultAssociationRow*> rows;
    for (auto const& row : DEFAULT_ASSOCIATION_ROWS)
        if (relation == row.relation)
            rows.push_back(&row);
    return rows;
}

bool paired(const std::string& relation, const Instance& a, const Instance& b) {
    for (const DefaultAssociationRow* row : rowsOf(relation)) {
        if (toLowerAscii(row->classA) != wordOf(a.className) || toLowerAscii(row->classB) != wordOf(b.className))
            continue;
        auto const va = keyValues(a, row->keyA);
        auto const vb = keyValues(b, row->keyB);
        if (!va || !vb)
            continue;
        for (auto const& x : *va)
            for (auto const& y : *vb)
                if (x.empty() || y.empty() || toLowerAscii(x) == toLowerAscii(y))
                    return true;
    }
    return false;
}

// The classes with a provider in this library, by class word, with the namespace that serves them.
std::map<std::string, std::string> builtClasses() {
    std::map<std::string, std::string> built;
    auto add = [&built](ProviderRows rows, const char* nameSpace) {
        for (std::size_t i = 0; i < rows.count; ++i)
            if (rows.rows[i].factory != nullptr)
                built.emplace(rows.rows[i].key, nameSpace);
    };
    add(cim::prov::smi13::VantrelInternalDispatcher::creationTable(), INTERNAL_NS);
    add(cim::prov::smi13::VantrelInteropDispatcher::creationTable(), INTEROP_NS);
    return built;
}

// One association the expectation finds: the row, which end the root is, and the far end.
struct Link {
    const DefaultAssociationRow* row;
    bool rootIsA;
    const Instance* far;
};

// A request's filters; empty texts do not filter. `farClass` decides the result class.
struct Filters {
    std::string role;
    std::string resultRole;
    std::function<bool(const std::string& farWord)> farClass;
};

using Ends = std::map<std::string, std::vector<Instance>>;  // by class word

// False for two instances that name different systems: far ends are looked for within the root's
// managed system only, even where key values repeat from one controller to the next (a drive's
// DeviceID and its endpoint's Name are numbered per controller).
bool sameSystem(const Instance& a, const Instance& b) {
    auto const x = a.properties.find("SystemName");
    auto const y = b.properties.find("SystemName");
    if (x == a.properties.end() || y == b.properties.end() || x->second == "NULL" || y->second == "NULL")
        return true;
    return x->second == y->second;
}

// The associations of `root` under `relation` in table order: each row that names the root's
// class (end A first), passes the filters and pairs the root with a far end.
std::vector<Link> expectedLinks(const Ends& ends, const Instance& root, const std::string& relation,
                                const Filters& filters = {}) {
    std::vector<Link> links;
    std::string const word = wordOf(root.className);
    for (const DefaultAssociationRow* row : rowsOf(relation)) {
        bool const isA = toLowerAscii(row->classA) == word;
        if (!isA && toLowerAscii(row->classB) != word)
            continue;
        const char* const rootRole = isA ? row->roleA : row->roleB;
        const char* const farRole = isA ? row->roleB : row->roleA;
        std::string const farWord = toLowerAscii(isA ? row->classB : row->classA);
        if ((!filters.role.empty() && !sameText(rootRole, filters.role)) ||
            (!filters.resultRole.empty() && !sameText(farRole, filters.resultRole)) ||
            (filters.farClass && !filters.farClass(farWord)))
            continue;
        auto const far = ends.find(farWord);
        if (far == ends.end())
            continue;
        for (Instance const& other : far->second)
            if (sameSystem(root, other) && (isA ? paired(relation, root, other) : paired(relation, other, root)))
                links.push_back({row, isA, &other});
    }
    return links;
}

std::vector<std::string> sorted(std::vector<std::string> v) {
    std::sort(v.begin(), v.end());
    return v;
}

// The far end's path as the engine answers it: as the end's provider lists it, in the class's own
// spelling, however the row spells the class ("enclosureproduct" in some rows, "EnclosureProduct"
// in others).
std::string farPath(const Link& l) { return normalPath(l.far->path); }

std::vector<std::string> farPaths(const std::vector<Link>& links) {
    std::vector<std::string> paths;
    for (Link const& l : links)
        paths.push_back(farPath(l));
    return sorted(paths);
}

// The association path the default provider writes for a link: the relation as the table spells
// it behind the vendor prefix, in the root path's namespace, one reference per role.
std::string referencePath(const Link& link, const Instance& root) {
    std::string const rootPath = normalPath(root.path);
    std::string const far = farPath(link);
    std::map<std::string, std::string> refs{{link.row->roleA, link.rootIsA ? rootPath : far},
                                            {link.row->roleB, link.rootIsA ? far : rootPath}};
    std::string out = toLowerAscii(parsePath(root.path).nameSpace) + ":QVK_" + link.row->relation;
    char sep = '.';
    for (auto const& r : refs) {
        out += sep + r.first + "=" + r.second;
        sep = ',';
    }
    return out;
}

std::vector<std::string> referencePaths(const std::vector<Link>& links, const Instance& root) {
    std::vector<std::string> paths;
    for (Link const& l : links)
        paths.push_back(referencePath(l, root));
    return sorted(paths);
}

// A reference name as the host printed it, in the form referencePath gives.
std::string normalReference(const std::string& text) {
    Path const p = parsePath(text);
    std::string out = toLowerAscii(p.nameSpace) + ":" + p.className;
    char sep = '.';
    for (auto const& k : p.keys) {
        out += sep + k.first + "=" + normalPath(k.second);
        sep = ',';
    }
    return out;
}

std::vector<std::string> normalPaths(const std::vector<std::string>& items, bool references = false) {
    std::vector<std::string> paths;
    for (auto const& item : items)
        paths.push_back(references ? normalReference(cimtest::pathOf(item)) : normalPath(cimtest::pathOf(item)));
    return sorted(paths);
}

// ---- the simulated card with jobs of every kind ----


// The host's class hierarchy as far as the tests name parent classes.
constexpr const char* CLASS_HIERARCHY[][2] = {
    {"QVK_SystemDevice", "CIM_SystemDevice"},
    {"CIM_SystemDevice", "CIM_SystemComponent"},
    {"QVK_HostedStoragePool", "CIM_HostedStoragePool"},
    {"CIM_HostedStoragePool", "CIM_SystemComponent"},
    {"CIM_SystemComponent", "CIM_Component"},
    {"QVK_ConcreteComponent", "CIM_ConcreteComponent"},
    {"CIM_ConcreteComponent", "CIM_Component"},
    {"QVK_ConcreteDependency", "CIM_ConcreteDependency"},
    {"CIM_ConcreteDependency", "CIM_Dependency"},
    {"QVK_Realizes", "CIM_Realizes"},
    {"CIM_Realizes", "CIM_Dependency"},
    {"QVK_HostedService", "CIM_HostedService"},
    {"CIM_HostedService", "CIM_HostedDependency"},
    {"QVK_HostedCollection", "CIM_HostedCollection"},
    {"CIM_HostedCollection", "CIM_HostedDependency"},
    {"CIM_HostedDependency", "CIM_Dependency"},
    {"QVK_LogicalIdentity", "CIM_LogicalIdentity"},
    {"QVK_DiskDrive", "CIM_DiskDrive"},
    {"CIM_DiskDrive", "CIM_MediaAccessDevice"},
    {"QVK_TapeDrive", "CIM_TapeDrive"},
    {"CIM_TapeDrive", "CIM_MediaAccessDevice"},
    {"QVK_CDROMDrive", "CIM_CDROMDrive"},
    {"CIM_CDROMDrive", "CIM_MediaAccessDevice"},
    {"CIM_MediaAccessDevice", "CIM_LogicalDevice"},
    {"QVK_StorageVolume", "CIM_StorageVolume"},
    {"CIM_StorageVolume", "CIM_StorageExtent"},
    {"QVK_DiskExtent", "CIM_StorageExtent"},
    {"CIM_StorageExtent", "CIM_LogicalDevice"},
};

bool derivesFrom(std::string word, const std::string& parent) {
    std::string name = "qvk_" + word;
    for (bool found = true; found;) {
        if (name == toLowerAscii(parent))
            return true;
        found = false;
        for (auto const& c : CLASS_HIERARCHY)
            if (toLowerAscii(c[0]) == name) {
                name = toLowerAscii(c[1]);
                found = true;
                break;
            }
    }
    return false;
}


// Built end classes the simulated card shows no instance of: no host disk presents a volume or
// drive of the card (partitions), and the card's foreign configurations add nothing to its own
// (importable configurations), the default card has no backplane (the six backplane classes), and
// the available software shows only controllers with pending images (only controller 0 of the
// controller line gets them here).
const std::set<std::string> NOT_ON_THE_CARD = {"diskpartition",
                                               "integratedavailablesoftware",
                                               "initiatortargetavailablesoftware",
                                               "importableconfiguration",
                                               "backplanechassis",
                                               "backplaneappfirmwareidentity",
                                               "backplanekernelfirmwareidentity",
                                               "serverbackplanecontroller",
                                               "serverbackplanecard",
                                               "serverdrivecage"};

// The association keys the interop namespace files the default provider under; an association
// of another relation is answered there through the route that asks every provider, and has no
// provider that reads it back by its name.
const std::set<std::string> INTEROP_FILED = {"elementconformstoprofile", "subprofilerequiresprofile",
                                             "hostedaccesspoint"};

class DefaultAssociationsSimCardTest : public ::testing::Test {
protected:
    // One card for the whole suite: the requests only read.
    static void SetUpTestSuite() {
        cim::prov::SubClassCache::clear();
        s_Ready = false;
        s_Sandbox = new adaptertest::AdapterSandbox();
        s_Host = new cimhost::Host(linkedProvider());
        ASSERT_EQ(0, cimtest::createMIsAfterTheirJobMonitorPass(*s_Host).rc);
        for (auto const& c : CLASS_HIERARCHY)
            s_Host->addClass(c[0], c[1]);
        cardtest::addJobsOfEveryKind(*s_Host);
        cardtest::shapeCard(*s_Host);
        s_Ready = !::testing::Test::HasFatalFailure();
    }
    static void TearDownTestSuite() {
        if (s_Host != nullptr)
            s_Host->cleanupAll(true);
        delete s_Host;
        s_Host = nullptr;
        delete s_Sandbox;
        s_Sandbox = nullptr;
    }
    void SetUp() override {
        ASSERT_TRUE(s_Ready) << "the card could not be prepared";
        readEnds();
    }


    // The instances of every built end class of a relation of the table, by class word.
    void readEnds() {
        m_Ends.clear();
        m_Relations.clear();
        std::map<std::string, std::string> const built = builtClasses();
        for (auto const& row : DEFAULT_ASSOCIATION_ROWS) {
            std::string const a = toLowerAscii(row.classA);
            std::string const b = toLowerAscii(row.classB);
            if (built.count(a) == 0 || built.count(b) == 0)
                continue;
            m_Relations[row.relation].insert(a);
            m_Relations[row.relation].insert(b);
            for (const char* spelling : {row.classA, row.classB}) {
                std::string const word = toLowerAscii(spelling);
                if (m_Ends.count(word) != 0)
                    continue;
                // Asked in the rows' spelling, as the engine asks the end's provider, which answers
                // in the class's own.
                cimhost::Answer const all = s_Host->enumerateInstances(built.at(word) + ":QVK_" + spelling);
                ASSERT_EQ(0, all.rc) << word << ": " << all.message;
                std::vector<Instance>& ends = m_Ends[word];
                for (auto const& item : all.items)
                    ends.push_back(parseInstance(item));
            }
        }
    }

    // The instances of a class word, or of a class with many the first, the last and one between.
    std::vector<const Instance*> roots(const std::string& word) const {
        std::vector<Instance> const& all = m_Ends.at(word);
        std::vector<const Instance*> picked;
        if (all.size() <= 16) {
            for (Instance const& i : all)
                picked.push_back(&i);
            return picked;
        }
        for (std::size_t i : {std::size_t{0}, all.size() / 2, all.size() - 1})
            picked.push_back(&all[i]);
        return picked;
    }

    // AssociatorNames, Associators, ReferenceNames and References of `root` under `assocClass`
    // (may be null) against the expected links.
    void expectAnswers(const Instance& root, const char* assocClass, const std::vector<Link>& links,
                       const Filters& filters = {}, const char* resultClass = nullptr, bool namesOnly = false) {
        const char* const role = filters.role.empty() ? nullptr : filters.role.c_str();
        const char* const resultRole = filters.resultRole.empty() ? nullptr : filters.resultRole.c_str();
        cimhost::Answer const names = s_Host->associatorNames(root.path, assocClass, resultClass, role, resultRole);
        ASSERT_EQ(0, names.rc) << names.message;
        EXPECT_EQ(farPaths(links), normalPaths(names.items));
        if (!namesOnly) {
            cimhost::Answer const full = s_Host->associators(root.path, assocClass, resultClass, role, resultRole);
            ASSERT_EQ(0, full.rc) << full.message;
            EXPECT_EQ(farPaths(links), normalPaths(full.items));
        }
        if (resultClass != nullptr || resultRole != nullptr)
            return;  // References take neither
        cimhost::Answer const refNames = s_Host->referenceNames(root.path, assocClass, role);
        ASSERT_EQ(0, refNames.rc) << refNames.message;
        EXPECT_EQ(referencePaths(links, root), normalPaths(refNames.items, true));
        if (namesOnly)
            return;
        cimhost::Answer const refs = s_Host->references(root.path, assocClass, role);
        ASSERT_EQ(0, refs.rc) << refs.message;
        EXPECT_EQ(referencePaths(links, root), normalPaths(refs.items, true));
    }

    static adaptertest::AdapterSandbox* s_Sandbox;
    static cimhost::Host* s_Host;
    static bool s_Ready;
    Ends m_Ends;
    std::map<std::string, std::set<std::string>> m_Relations;     // relation -> built end words
};

adaptertest::AdapterSandbox* DefaultAssociationsSimCardTest::s_Sandbox = nullptr;
cimhost::Host* DefaultAssociationsSimCardTest::s_Host = nullptr;
bool DefaultAssociationsSimCardTest::s_Ready = false;

// Every relation whose two ends are built, from instances of each of its end classes, named as
// the association paths spell it ("QVK_systemdevice"): exactly the far ends and the association
// instances the rows pair the root with; every association name read back by GetInstance gives
// itself.
TEST_F(DefaultAssociationsSimCardTest, EveryRelationWithBuiltEndsAnswersFromEachEnd) {
    ASSERT_FALSE(m_Relations.empty());
    std::vector<std::string> silent;
    for (auto const& relation : m_Relations) {
        std::string const assoc = "QVK_" + relation.first;
        std::size_t found = 0;
        for (std::string const& word : relation.second) {
            SCOPED_TRACE(assoc + " from " + word);
            EXPECT_TRUE(m_Ends.at(word).empty() == (NOT_ON_THE_CARD.count(word) != 0)) << word;
            for (const Instance* root : roots(word)) {
                SCOPED_TRACE(root->path);
                std::vector<Link> const links = expectedLinks(m_Ends, *root, relation.first);
                found += links.size();
                expectAnswers(*root, assoc.c_str(), links);
                cimhost::Answer const refNames = s_Host->referenceNames(root->path, assoc.c_str(), nullptr);
                bool const readBack = toLowerAscii(parsePath(root->path).nameSpace) == INTERNAL_NS ||
                                      INTEROP_FILED.count(relation.first) != 0;
                if (readBack && !refNames.items.empty()) {
                    // The name as a client sends it back: every key a string.
                    cimhost::Answer const back = s_Host->getInstance(refNames.items.front());
                    ASSERT_EQ(0, back.rc) << back.message;
                    EXPECT_EQ(normalReference(refNames.items.front()), normalReference(cimtest::pathOf(back.items.at(0))));
                }
            }
        }
        if (found == 0)
            silent.push_back(relation.first);
    }
    // Relations whose built ends never pair on this card: those of the classes above only.
    // systempackage ties a physical card to an integrated-RAID or initiator-target controller:
    // only controller-line controllers show a card, so no card carries such a controller's address.
    EXPECT_EQ((std::vector<std::string>{"diskpartitionbasedonvolume", "systempackage"}),
              silent);
}

// The namespace as the binding hands it to the server: its last segment in capitals.
std::string asTheServerGetsIt(const std::string& nameSpace) {
    std::string::size_type const cut = nameSpace.rfind('/');
    std::string last = nameSpace.substr(cut + 1);
    std::transform(last.begin(), last.end(), last.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return nameSpace.substr(0, cut + 1) + last;
}

// The table knows its classes only by the lower-case words of its rows. Its enumerations and
// GetInstance name a class as the request spells it (behind a server, as the server registered
// it) in the request's namespace, its References as the table writes it, and every reference of an
// instance names its end in the end's own namespace, spelled one way: every relation a dispatcher
// files, in capitals from a namespace spelled in another case, and some in the spelling a server
// registers.
TEST_F(DefaultAssociationsSimCardTest, InstanceRequestsNameTheClassAsTheRequestSpellsIt) {
    struct Request {
        std::string nameSpace;   // as the request spells it
        std::string className;   // as the request spells it
        std::string relation;
    };
    std::vector<Request> requests = {
        {"root/qvk", "QVK_UseOfLog", "useoflog"},
        {"root/qvk", "QVK_SystemDevice", "systemdevice"},
        {"root/qvk", "QVK_ElementConformsToProfile", "elementconformstoprofile"},
        {"root/pg_interop", "QVK_ElementConformsToProfile", "elementconformstoprofile"},
        {"root/pg_interop", "QVK_SubProfileRequiresProfile", "subprofilerequiresprofile"},
    };
    for (const char* nameSpace : {INTERNAL_NS, INTEROP_NS}) {
        cim::prov::ProviderFacade* dispatcher =
            cim::prov::ProviderFacade::getDispatcher(cim::adap::CimObjectPath("", nameSpace, "x", {}));
        std::string const respelled = nameSpace == std::string(INTERNAL_NS) ? "ROOT/Qvk" : "Root/PG_InterOp";
        for (auto const& entry : dispatcher->getProviderMap())
            if (dynamic_cast<cim::prov::AssociationDefaultProvider*>(entry.second) != nullptr) {
                std::string upper = entry.first;
                std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
                requests.push_back({respelled, "QVK_" + upper, entry.first});
            }
    }
    std::size_t answered = 0;
    for (Request const& r : requests) {
        std::string const classPath = r.nameSpace + ":" + r.className;
        SCOPED_TRACE(classPath);
        cimhost::Answer const names = s_Host->enumerateInstanceNames(classPath);
        ASSERT_EQ(0, names.rc) << names.message;
        cimhost::Answer const full = s_Host->enumerateInstances(classPath);
        ASSERT_EQ(0, full.rc) << full.message;
        std::vector<std::string> fullNames;
        for (std::string const& item : full.items)
            fullNames.push_back(cimtest::pathOf(item));
        EXPECT_EQ(sorted(names.items), sorted(fullNames));
        for (std::string const& name : names.items) {
            Path const p = parsePath(name);
            EXPECT_EQ(asTheServerGetsIt(r.nameSpace), p.nameSpace) << name;
            EXPECT_EQ(r.className, p.className) << name;
            // One spelling per namespace: the dispatchers' own, as the binding hands it on.
            for (auto const& key : p.keys) {
                std::string const end = parsePath(key.second).nameSpace;
                EXPECT_EQ(asTheServerGetsIt(toLowerAscii(end)), end) << name;
            }
        }
        if (names.items.empty())
            continue;
        ++answered;
        std::string const& first = names.items.front();
        cimhost::Answer const got = s_Host->getInstance(first);
        ASSERT_EQ(0, got.rc) << got.message;
        EXPECT_EQ(first, cimtest::pathOf(got.items.at(0)));
        // References of an end name the class as the table writes it.
        std::string const root = parsePath(first).keys.begin()->second;
        cimhost::Answer const refs = s_Host->referenceNames(root, r.className.c_str(), nullptr);
        ASSERT_EQ(0, refs.rc) << refs.message;
        ASSERT_FALSE(refs.items.empty()) << root;
        for (std::string const& ref : refs.items)
            EXPECT_EQ("QVK_" + r.relation, parsePath(ref).className) << ref;
    }
    EXPECT_GT(answered, 40u);
}

// An enumeration of a relation answers the pairs of its rows in table order, each row's as its two
// ends' listings pair them: every instance of end A in its listing's order, each with the
// instances of end B that pair with it in theirs, across every controller. So an enumeration
// finds the far ends of end A's instances from their values (a volume's jobs, a job's method
// result) and answers what pairing the whole listings would: for every relation of the internal
// namespace whose rows' ends are all built there, the jobs' relations among them.
TEST_F(DefaultAssociationsSimCardTest, AnEnumerationPairsTheListingsOfItsRowsEndsInTableOrder) {
    cim::prov::ProviderFacade* dispatcher =
        cim::prov::ProviderFacade::getDispatcher(cim::adap::CimObjectPath("", INTERNAL_NS, "x", {}));
    ASSERT_NE(nullptr, dispatcher);
    std::map<std::string, std::string> const built = builtClasses();
    auto internal = [&](const char* spelling) {
        auto const found = built.find(toLowerAscii(spelling));
        return found != built.end() && found->second == INTERNAL_NS;
    };
    std::set<std::string> relations;
    for (auto const& entry : dispatcher->getProviderMap())
        if (dynamic_cast<cim::prov::AssociationDefaultProvider*>(entry.second) != nullptr)
            relations.insert(entry.first);
    std::size_t pairs = 0;
    std::set<std::string> answered;
    for (std::string const& relation : relations) {
        std::vector<const DefaultAssociationRow*> const rows = rowsOf(relation);
        if (rows.empty() || !std::all_of(rows.begin(), rows.end(), [&](const DefaultAssociationRow* row) {
                return internal(row->classA) && internal(row->classB);
            }))
            continue;
        SCOPED_TRACE(relation);
        std::vector<std::string> expected;
        for (const DefaultAssociationRow* row : rows)
            for (Instance const& a : m_Ends.at(toLowerAscii(row->classA)))
                for (Instance const& b : m_Ends.at(toLowerAscii(row->classB)))
                    if (paired(relation, a, b)) {
                        std::map<std::string, std::string> const refs{{row->roleA, normalPath(a.path)},
                                                                      {row->roleB, normalPath(b.path)}};
                        std::string path = std::string(INTERNAL_NS) + ":QVK_" + relation;
                        char sep = '.';
                        for (auto const& r : refs) {
                            path += sep + r.first + "=" + r.second;
                            sep = ',';
                        }
                        expected.push_back(path);
                    }
        std::string const classPath = std::string(INTERNAL_NS) + ":QVK_" + relation;
        cimhost::Answer const names = s_Host->enumerateInstanceNames(classPath);
        ASSERT_EQ(0, names.rc) << names.message;
        cimhost::Answer const full = s_Host->enumerateInstances(classPath);
        ASSERT_EQ(0, full.rc) << full.message;
        for (cimhost::Answer const* answer : {&names, &full}) {
            std::vector<std::string> got;
            for (std::string const& item : answer->items)
                got.push_back(normalReference(cimtest::pathOf(item)));
            EXPECT_EQ(expected, got);
        }
        pairs += expected.size();
        if (!expected.empty())
            answered.insert(relation);
    }
    for (const char* jobs : {"affectedjobelement", "owningjobelement", "associatedjobmethodresult"})
        EXPECT_EQ(1u, answered.count(jobs)) << jobs;
    EXPECT_GT(answered.size(), 20u);
    EXPECT_GT(pairs, 100u);
}

// Every row of the table that names an extent class (composite, component or free extent) pairs
// instances the card presents, but for the rows listed here with the reason they cannot.
TEST_F(DefaultAssociationsSimCardTest, EveryRowOfTheExtentClassesPairsOnTheCard) {
    std::map<std::string, std::string> const unpaired = {
        {"systemdevice IntegratedRAIDController FreeExtent",
         "the integrated-RAID controller's only pool is full: it has no free extent"},
    };
    std::set<std::string> const extents = {"storagepoolcompositeextent", "componentextent", "freeextent"};
    std::size_t rows = 0;
    for (auto const& row : DEFAULT_ASSOCIATION_ROWS) {
        std::string const a = toLowerAscii(row.classA);
        std::string const b = toLowerAscii(row.classB);
        if (extents.count(a) == 0 && extents.count(b) == 0)
            continue;
        ++rows;
        std::string const name = std::string(row.relation) + " " + row.classA + " " + row.classB;
        SCOPED_TRACE(name);
        ASSERT_EQ(1u, m_Ends.count(a));
        ASSERT_EQ(1u, m_Ends.count(b));
        std::size_t pairs = 0;
        for (Instance const& x : m_Ends.at(a))
            for (Instance const& y : m_Ends.at(b))
                pairs += paired(row.relation, x, y) ? 1 : 0;
        auto const reason = unpaired.find(name);
        if (reason != unpaired.end()) {
            EXPECT_EQ(0u, pairs) << reason->second;
        } else {
            EXPECT_GT(pairs, 0u);
        }
    }
    // compositeextentbasedon, concretecomponent three times, concreteidentity, systemdevice four times.
    EXPECT_EQ(9u, rows);
}

// Role, result role and result class of every relation, from one instance of each end class: the
// row's own role and the far end's role and class keep the row, the other end's role or class and
// an unknown class drop it.
TEST_F(DefaultAssociationsSimCardTest, RolesAndResultClassesSelectTheRowsOfTheRootsEnd) {
    for (auto const& relation : m_Relations) {
        std::string const assoc = "QVK_" + relation.first;
        for (std::string const& word : relation.second) {
            if (m_Ends.at(word).empty())
                continue;
            const Instance& root = *roots(word).front();
            SCOPED_TRACE(assoc + " from " + root.path);
            for (const DefaultAssociationRow* row : rowsOf(relation.first)) {
                bool const isA = toLowerAscii(row->classA) == word;
                if (!isA && toLowerAscii(row->classB) != word)
                    continue;
                if (toLowerAscii(row->classA) == toLowerAscii(row->classB))
                    continue;  // both ends one class: the root is always end A
                std::string const farWord = toLowerAscii(isA ? row->classB : row->classA);
                std::string const farClass = "QVK_" + std::string(isA ? row->classB : row->classA);
                struct Case {
                    const char* name;
                    Filters filters;
                    std::string resultClass;
                } const cases[] = {
                    {"root's role", {isA ? row->roleA : row->roleB, "", nullptr}, ""},
                    {"far role as role", {isA ? row->roleB : row->roleA, "", nullptr}, ""},
                    {"far role as result role", {"", isA ? row->roleB : row->roleA, nullptr}, ""},
                    {"root's role as result role", {"", isA ? row->roleA : row->roleB, nullptr}, ""},
                    {"far class", {"", "", [farWord](const std::string& w) { return w == farWord; }}, farClass},
                    {"unknown class", {"", "", [](const std::string&) { return false; }}, "QVK_NoSuchClass"},
                };
                for (auto const& c : cases) {
                    SCOPED_TRACE(std::string(c.name) + " of " + row->classA + "/" + row->classB);
                    expectAnswers(root, assoc.c_str(), expectedLinks(m_Ends, root, relation.first, c.filters),
                                  c.filters, c.resultClass.empty() ? nullptr : c.resultClass.c_str(), true);
                }
            }
        }
    }
}

// A standard parent class named as result class: the far ends whose vendor class the server
// reports as its subclass.
TEST_F(DefaultAssociationsSimCardTest, StandardParentAsResultClassKeepsItsSubclassesOnly) {
    struct Case {
        const char* relation;
        const char* rootWord;
        const char* resultClass;
        bool keepsSome;  // some far ends derive from the class, and some do not
    } const cases[] = {
        {"systemdevice", "quorvanhba", "CIM_LogicalDevice", true},
        {"systemdevice", "quorvanhba", "CIM_MediaAccessDevice", true},
        {"systemdevice", "integratedraidcontroller", "CIM_StorageExtent", true},
        {"concretedependency", "diskextent", "CIM_StorageExtent", true},
        {"hostedstoragepool", "quorvanhba", "CIM_LogicalDevice", false},
    };
    for (auto const& c : cases) {
        const Instance& root = *roots(c.rootWord).front();
        SCOPED_TRACE(std::string(c.relation) + " " + c.resultClass + " from " + root.path);
        Filters const filters{"", "", [&c](const std::string& w) { return derivesFrom(w, c.resultClass); }};
        std::vector<Link> const links = expectedLinks(m_Ends, root, c.relation, filters);
        std::size_t const all = expectedLinks(m_Ends, root, c.relation).size();
        if (c.keepsSome) {
            EXPECT_GT(links.size(), 0u);
            EXPECT_LT(links.size(), all);
        } else {
            EXPECT_EQ(0u, links.size());
            EXPECT_GT(all, 0u);
        }
        expectAnswers(root, ("QVK_" + std::string(c.relation)).c_str(), links, filters, c.resultClass);
    }
}

// The client spellings of one association class reach the same rows; a standard parent class
// without a provider of its own reaches every association provider, and only the relations that
// derive from it answer (no specific association provider, no other relation of the table).
TEST_F(DefaultAssociationsSimCardTest, ParentAssociationClassAnswersOnlyItsSubclasses) {
    const Instance& hba = *roots("quorvanhba").front();
    std::vector<Link> const devices = expectedLinks(m_Ends, hba, "systemdevice");
    ASSERT_FALSE(devices.empty());
    for (const char* spelling : {"QVK_systemdevice", "QVK_SystemDevice", "qvk_SYSTEMDEVICE", "CIM_SystemDevice"}) {
        SCOPED_TRACE(spelling);
        expectAnswers(hba, spelling, devices);
    }
    struct Case {
        const char* rootWord;
        const char* parent;
    } const cases[] = {
        {"quorvanhba", "CIM_Component"},
        {"quorvanhba", "CIM_Dependency"},
        {"integratedraidcontroller", "CIM_SystemComponent"},
        {"diskextent", "CIM_Dependency"},
        {"diskextent", "CIM_Component"},
        {"physicaldrive", "CIM_Dependency"},
        {"storagevolume", "CIM_Dependency"},
        {"storagepool", "CIM_Component"},
        {"quorvanhba", "CIM_NoSuchAssociation"},
    };
    for (auto const& c : cases) {
        for (const Instance* root : roots(c.rootWord)) {
            SCOPED_TRACE(std::string(c.parent) + " from " + root->path);
            std::vector<Link> links;
            for (auto const& relation : m_Relations)
                if (derivesFrom(relation.first, c.parent)) {
                    std::vector<Link> const part = expectedLinks(m_Ends, *root, relation.first);
                    links.insert(links.end(), part.begin(), part.end());
                }
            expectAnswers(*root, c.parent, links);
        }
    }
}

// Without an association class every association provider answers: the table's part is every
// relation's associations of the root, and the association names the default provider spells
// ("QVK_" and the lower-case relation) are exactly those.
TEST_F(DefaultAssociationsSimCardTest, WithoutAssociationClassEveryRelationOfTheRootAnswers) {
    for (const char* word : {"quorvanhba", "integratedraidcontroller", "diskextent", "storagevolume", "diskdrive"}) {
        const Instance& root = *roots(word).front();
        SCOPED_TRACE(root.path);
        std::vector<Link> links;
        std::set<std::string> spellings;
        for (auto const& relation : m_Relations) {
            std::vector<Link> const part = expectedLinks(m_Ends, root, relation.first);
            links.insert(links.end(), part.begin(), part.end());
            spellings.insert("QVK_" + relation.first);
        }
        ASSERT_FALSE(links.empty());
        cimhost::Answer const names = s_Host->associatorNames(root.path, nullptr, nullptr, nullptr, nullptr);
        ASSERT_EQ(0, names.rc) << names.message;
        std::vector<std::string> const answered = normalPaths(names.items);
        std::vector<std::string> const expected = farPaths(links);
        EXPECT_TRUE(std::includes(answered.begin(), answered.end(), expected.begin(), expected.end()));
        cimhost::Answer const refs = s_Host->referenceNames(root.path, nullptr, nullptr);
        ASSERT_EQ(0, refs.rc) << refs.message;
        std::vector<std::string> fromTable;
        for (auto const& item : refs.items)
            for (std::string const& spelling : spellings)
                if (contains(item, ":" + spelling + "."))
                    fromTable.push_back(item);
        EXPECT_EQ(referencePaths(links, root), normalPaths(fromTable, true));
    }
}

// The far ends an association request fills equal the instances their enumeration fills: the
// disk extents' arrays, pools and redundancy sets, the pools' status and the parent pools' free
// drives, which an association request reads once per controller and an enumeration per instance.
TEST_F(DefaultAssociationsSimCardTest, FarEndsOfAControllerEqualTheirEnumeratedInstances) {
    std::map<std::string, std::map<std::string, Instance>> enumerated;  // class word -> path -> instance
    for (const char* className : {"QVK_DiskExtent", "QVK_StoragePool", "QVK_ParentStoragePool"}) {
        cimhost::Answer const all = s_Host->enumerateInstances(std::string(INTERNAL_NS) + ":" + className);
        ASSERT_EQ(0, all.rc) << className << ": " << all.message;
        ASSERT_FALSE(all.items.empty()) << className;
        for (auto const& item : all.items) {
            Instance const instance = parseInstance(item);
            enumerated[wordOf(instance.className)].emplace(normalPath(instance.path), instance);
        }
    }
    std::map<std::string, std::size_t> compared;
    for (const Instance* root : roots("quorvanhba")) {
        SCOPED_TRACE(root->path);
        cimhost::Answer const full = s_Host->associators(root->path, nullptr, nullptr, nullptr, nullptr);
        ASSERT_EQ(0, full.rc) << full.message;
        for (auto const& item : full.items) {
            Instance const far = parseInstance(item);
            auto const ofClass = enumerated.find(wordOf(far.className));
            if (ofClass == enumerated.end())
                continue;
            auto const same = ofClass->second.find(normalPath(far.path));
            ASSERT_NE(ofClass->second.end(), same) << far.path;
            EXPECT_EQ(same->second.properties, far.properties) << far.path;
            ++compared[ofClass->first];
        }
    }
    for (auto const& ofClass : enumerated)
        EXPECT_GT(compared[ofClass.first], 0u) << ofClass.first << " never reached from a controller";
}

// The classes an association request lists within the root's system: those whose instances are
// made per controller (no stored object names their system), and those of stored objects listed
// through the system's own index (drives, pools, volumes, their operational capabilities, jobs):
// the listing within one controller's system holds exactly the instances of that controller an
// enumeration shows, in its order, and every enumerated instance is in the listing of its own
// controller. The card's jobs are all controller 0's: the other controllers list none.
TEST_F(DefaultAssociationsSimCardTest, AListingWithinOneControllerHoldsItsOwnMadeAndStoredInstancesOnly) {
    cim::prov::ProviderFacade* dispatcher =
        cim::prov::ProviderFacade::getDispatcher(cim::adap::CimObjectPath("", INTERNAL_NS, "x", {}));
    ASSERT_NE(nullptr, dispatcher);
    std::vector<vxk::dtype::Controller*> const controllers = objectsOf<vxk::dtype::Controller>();
    ASSERT_GT(controllers.size(), 1u);
    // The SAS address an instance names: its SystemName key, else a job's CardName, else its
    // InstanceID before the first "_".
    auto const ownerOf = [](const cim::adap::CimInstance& instance) {
        cim::adap::CimValue const system = instance.getKey("SystemName");
        if (!system.isNul())
            return system.getValue();
        cim::adap::CimValue const card = instance.getProperty("CardName");
        if (!card.isNul())
            return card.getValue();
        std::string const id = instance.getKey("InstanceID").getValue();
        return id.substr(0, id.find('_'));
    };
    auto const pathsOf = [](const cim::adap::CimInstances& instances, const std::function<bool(const cim::adap::CimInstance&)>& keep) {
        std::vector<std::string> paths;
        for (auto const& instance : instances)
            if (instance != nullptr && keep(*instance))
                paths.push_back(instance->objectPath().toStr(false));
        return paths;
    };
    struct Row {
        const char* className;
        bool ofSeveral;  // the card has instances of more than one controller
    };
    Row const rows[] = {
        {"QVK_SASSATAPort", true}, {"QVK_InitiatorProtocolEndpoint", true}, {"QVK_ConnectivityCollection", true},
        {"QVK_StorageRedundancySet", true}, {"QVK_ControllerFirmwareIdentity", true},
        {"QVK_ControllerBIOSIdentity", true}, {"QVK_DiskDrive", true}, {"QVK_EnabledLogicalElementCapabilities", true},
        {"QVK_StoragePool", true}, {"QVK_StorageVolume", true}, {"QVK_StorageVolumeOperationalCapabilities", true},
        {"QVK_ForegroundInitializationJob", false},
    };
    for (Row const& row : rows) {
        const char* const className = row.className;
        SCOPED_TRACE(className);
        cim::adap::CimObjectPath const classPath("", INTERNAL_NS, className, {});
        cim::prov::Provider* provider = dispatcher->getProvider(classPath);
        ASSERT_NE(nullptr, provider);
        std::unique_ptr<cim::adap::CimInstances> const all = provider->enumerateInstances(classPath);
        ASSERT_NE(nullptr, all);
        std::set<std::string> owners;
        for (auto const& instance : *all)
            owners.insert(ownerOf(*instance));
        EXPECT_EQ(row.ofSeveral, owners.size() > 1) << "the instances of more than one controller";
        EXPECT_FALSE(owners.empty());
        std::size_t listed = 0;
        for (vxk::dtype::Controller* controller : controllers) {
            std::string const sas = controller->getValueAttributeStr(vxk::dtype::Controller::KEY_SAS_ADDRESS);
            SCOPED_TRACE(sas);
            std::unique_ptr<cim::adap::CimInstances> ofSystem;
            {
                cim::prov::kit::RequestScope scope;  // as an association request lists it
                ofSystem = provider->enumerateInstancesOfSystem(classPath, controller->getTopLevelSystem()->getOID());
            }
            std::vector<std::string> const got =
                ofSystem == nullptr ? std::vector<std::string>()
                                    : pathsOf(*ofSystem, [](const cim::adap::CimInstance&) { return true; });
            EXPECT_EQ(pathsOf(*all, [&](const cim::adap::CimInstance& i) { return ownerOf(i) == sas; }), got);
            listed += got.size();
        }
        EXPECT_EQ(all->size(), listed);
    }
}

// The classes that find an association's far ends from the root's value through the indexes
// (the number the value ends in, a job's affected element or number) instead of describing the
// system's every element: for each value, what they find within a controller is exactly what the
// listing of that controller holds with the value in the property (letter case aside), in the
// listing's order. The values are the
// listing's own, written upper-case, and the forms that must find nothing or every element of
// the other kind: a number with a leading zero, an unknown number, no number, the "NA" form.
TEST_F(DefaultAssociationsSimCardTest, AFarEndFoundFromAValueIsEveryListedInstanceThatHoldsIt) {
    cim::prov::ProviderFacade* dispatcher =
        cim::prov::ProviderFacade::getDispatcher(cim::adap::CimObjectPath("", INTERNAL_NS, "x", {}));
    ASSERT_NE(nullptr, dispatcher);
    struct Row {
        const char* className;
        const char* property;
        bool mayDecline;  // a value it cannot look up by (a letter where the index compares exactly) lists instead
    };
    Row const rows[] = {{"QVK_ErasureSetting", "StorageVolume_DeviceID", false},
                        {"QVK_ErasureSetting", "DiskExtent_DeviceID", false},
                        {"QVK_DiskPartition", "StorageVolume_DeviceID", false},
                        {"QVK_LdInitializationJob", "AffectedComponent", true},
                        {"QVK_CheckConsistencyJob", "AffectedComponent", true},
                        {"QVK_PdRebuildJob", "AffectedComponent", true},
                        {"QVK_CopybackJob", "AffectedComponent", true},
                        {"QVK_LdInitializationJob", "InstanceID", false},
                        {"QVK_LdInitializationMethodResult", "InstanceID", false}};
    auto const valueOf = [](const cim::adap::CimInstance& instance, const std::string& property) {
        auto const properties = instance.getProperties();
        auto const found = properties->find(property);
        return found == properties->end() ? std::string() : found->second.getValue();
    };
    std::size_t matched = 0;
    for (Row const& row : rows) {
        SCOPED_TRACE(std::string(row.className) + "." + row.property);
        cim::adap::CimObjectPath const classPath("", INTERNAL_NS, row.className, {});
        cim::prov::Provider* provider = dispatcher->getProvider(classPath);
        ASSERT_NE(nullptr, provider);
        std::size_t hits = 0;  // the values the row found something by
        bool listedAny = false;
        for (vxk::dtype::Controller* controller : objectsOf<vxk::dtype::Controller>()) {
            std::string const sas = controller->getValueAttributeStr(vxk::dtype::Controller::KEY_SAS_ADDRESS);
            SCOPED_TRACE(sas);
            fwk::dtype::OID const system = controller->getTopLevelSystem()->getOID();
            std::unique_ptr<cim::adap::CimInstances> listed;
            {
                cim::prov::kit::RequestScope scope;
                listed = provider->enumerateInstancesOfSystem(classPath, system);
            }
            std::vector<std::string> values{sas + "_NA", "NA", sas + "_9999", sas + "_", "0_9999"};
            listedAny = listedAny || (listed != nullptr && listed->size() != 0);
            if (listed != nullptr)
                for (auto const& instance : *listed) {
                    std::string const value = valueOf(*instance, row.property);
                    std::string upper = value;
                    std::transform(upper.begin(), upper.end(), upper.begin(),
                                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
                    values.push_back(upper);
                    std::string::size_type const last = value.rfind('_');
                    if (last != std::string::npos)
                        values.push_back(value.substr(0, last + 1) + "0" + value.substr(last + 1));
                }
            for (std::string const& value : values) {
                SCOPED_TRACE(value);
                std::vector<std::string> expected;
                if (listed != nullptr)
                    for (auto const& instance : *listed)
                        if (cim::adap::toLowerAscii(valueOf(*instance, row.property)) == cim::adap::toLowerAscii(value))
                            expected.push_back(instance->objectPath().toStr(false));
                matched += expected.size();
                std::unique_ptr<cim::adap::CimInstances> found;
                bool answered = false;
                {
                    cim::prov::kit::RequestScope scope;
                    answered = provider->enumerateInstancesRelatedBy(classPath, system, row.property, {value}, found);
                }
                if (!answered && row.mayDecline)
                    continue;
                ASSERT_TRUE(answered);
                std::vector<std::string> got;
                if (found != nullptr)
                    for (auto const& instance : *found)
                        got.push_back(instance->objectPath().toStr(false));
                EXPECT_EQ(expected, got);
                hits += got.empty() ? 0 : 1;
            }
        }
        EXPECT_TRUE(hits > 0 || !listedAny) << "the row found nothing by any value of its instances";
    }
    EXPECT_GT(matched, 0u) << "no value of the card found anything";
}

// A drive that lost attributes every drive class reads, as a faulty discovery could leave it:
// its classes leave it out (ERROR trace) and the associations of the others still answer.
using DefaultAssociationsBrokenDriveTest = cimtest::SimCardHostTest;

TEST_F(DefaultAssociationsBrokenDriveTest, AnEndThatCannotBeBuiltIsSkippedAndTheOthersAnswer) {
    namespace pdattr = cim::prov::smi13::dod::diskdrivelite::pdattr;
    vxk::dtype::PhysicalDrive* drive = nullptr;
    for (auto* d : objectsOf<vxk::dtype::PhysicalDrive>())
        if (dynamic_cast<vxk::dtype::InternalController*>(d->getTopLevelSystem())->getControllerId() == 0)
            drive = d;
    ASSERT_NE(nullptr, drive);
    std::string const hba = cimtest::itemWith(m_Host->enumerateInstanceNames("root/qvk:QVK_QuorvanHBA").items,
                                              vxk::dtype::InternalController::getControllerSasAddress(0));
    ASSERT_NE("", hba);
    cimhost::Answer const before = m_Host->associatorNames(hba, "QVK_systemdevice", "QVK_DiskDrive", nullptr, nullptr);
    ASSERT_EQ(0, before.rc) << before.message;
    ASSERT_GT(before.items.size(), 1u);

    vxk::dtype::PhysicalDrive* broken = nullptr;
    cimtest::inTransaction([&](fwk::dvapi::TransactionId id) {
        broken = new vxk::dtype::PhysicalDrive(drive->getOID(), false, drive->getTopLevelSystem());
        drive->forEachAttribute([broken](int key, fwk::dtype::Attribute* attribute) {
            if (attribute != nullptr && key != pdattr::USER_DATA_BLOCK_SIZE && key != pdattr::INQUIRY_VENDOR_ID &&
                key != pdattr::SLOT_NUMBER)
                broken->addAttribute(key, attribute->deepCopy());
        });
        fwk::dvapi::UpdateDeliveryIntf::deliverDeletionEvent(
            id, new vxk::dtype::PhysicalDrive(drive->getOID(), drive->getTopLevelSystem()));
    });
    cimtest::inTransaction([&](fwk::dvapi::TransactionId id) {
        fwk::dvapi::UpdateDeliveryIntf::deliverCreationEvent(id, broken);
    });
    std::size_t const logged = envtest::logLines().size();

    env::Trace::setLevel(env::TRACE_ERROR, env::DEVICE_ALL);
    cimhost::Answer const after = m_Host->associatorNames(hba, "QVK_systemdevice", "QVK_DiskDrive", nullptr, nullptr);
    env::Trace::setLevel(env::TRACE_OFF, env::DEVICE_ALL);
    ASSERT_EQ(0, after.rc) << after.message;
    EXPECT_EQ(before.items.size() - 1, after.items.size());
    for (auto const& item : after.items)
        EXPECT_NE(before.items.end(), std::find(before.items.begin(), before.items.end(), item)) << item;
    std::vector<std::string> const lines = envtest::logLines();
    ASSERT_GE(lines.size(), logged);
    EXPECT_TRUE(std::any_of(lines.begin() + static_cast<std::ptrdiff_t>(logged), lines.end(), [](const std::string& l) {
        return contains(l, "ERROR") && contains(l, "skipping object");
    }));
    // Every package that is still listed realizes its own drive and nothing else.
    cimhost::Answer const packages = m_Host->enumerateInstances("root/qvk:QVK_PhysicalDrive");
    ASSERT_EQ(0, packages.rc) << packages.message;
    ASSERT_FALSE(packages.items.empty());
    for (auto const& package : packages.items) {
        std::string const path = cimtest::pathOf(package);
        cimhost::Answer const realized = m_Host->associatorNames(path, "QVK_realizes", nullptr, nullptr, nullptr);
        ASSERT_EQ(0, realized.rc) << realized.message << " " << path;
        EXPECT_EQ(1u, realized.items.size()) << path;
    }
}

// A pool of controller 0 that lost its drive list, as a faulty discovery could leave it: the disk
// extents an association request places once for the controller fail exactly where their
// enumeration, which walks the pools for each extent, fails (the drives listed by the pools before
// it still answer), with the same properties.
using DefaultAssociationsBrokenPoolTest = cimtest::SimCardHostTest;

TEST_F(DefaultAssociationsBrokenPoolTest, DiskExtentsPastAPoolWithoutDriveListFailAsInAnEnumeration) {
    vxk::dtype::InternalController* controller = nullptr;
    for (auto* hba : objectsOf<vxk::dtype::QuorvanHba>())
        if (hba->getControllerId() == 0)
            controller = hba;
    ASSERT_NE(nullptr, controller);
    std::vector<vxk::dtype::Pool*> pools;
    {
        fwk::rep::RepositoryReadLock lock;
        std::unique_ptr<fwk::rep::RepositoryObjectList> listed(
            fwk::rep::RepositoryQueryIntf::getAllObjectsByType(controller, typeid(vxk::dtype::Pool)));
        ASSERT_NE(nullptr, listed);
        for (auto* object : *listed)
            pools.push_back(dynamic_cast<vxk::dtype::Pool*>(object));
    }
    ASSERT_GE(pools.size(), 2u) << "the card needs two pools on controller 0";
    vxk::dtype::Pool* pool = pools[1];
    vxk::dtype::Pool* broken = nullptr;
    cimtest::inTransaction([&](fwk::dvapi::TransactionId id) {
        broken = new vxk::dtype::Pool(pool->getOID(), false, pool->getTopLevelSystem());
        pool->forEachAttribute([broken](int key, fwk::dtype::Attribute* attribute) {
            if (attribute != nullptr && key != vxk::dtype::Pool::KEY_DRIVES)
                broken->addAttribute(key, attribute->deepCopy());
        });
        fwk::dvapi::UpdateDeliveryIntf::deliverDeletionEvent(
            id, new vxk::dtype::Pool(pool->getOID(), pool->getTopLevelSystem()));
    });
    cimtest::inTransaction([&](fwk::dvapi::TransactionId id) {
        fwk::dvapi::UpdateDeliveryIntf::deliverCreationEvent(id, broken);
    });

    std::string const sas = vxk::dtype::InternalController::getControllerSasAddress(0);
    std::map<std::string, Instance> enumerated;
    cimhost::Answer const all = m_Host->enumerateInstances("root/qvk:QVK_DiskExtent");
    ASSERT_EQ(0, all.rc) << all.message;
    for (auto const& item : all.items) {
        Instance const extent = parseInstance(item);
        if (extent.properties.count("SystemName") != 0 && extent.properties.at("SystemName") == sas)
            enumerated.emplace(normalPath(extent.path), extent);
    }
    std::size_t disks = 0;
    for (auto* drive : objectsOf<vxk::dtype::PhysicalDrive>())
        if (drive->getTopLevelSystem() == controller &&
            drive->getValueAttributeInt(cim::prov::smi13::dod::diskdrivelite::pdattr::SCSI_DEV_TYPE) == 0)
            ++disks;
    EXPECT_FALSE(enumerated.empty()) << "the drives of the first pool still answer";
    EXPECT_LT(enumerated.size(), disks) << "the drives past the broken pool fail";

    std::string const hba = cimtest::itemWith(m_Host->enumerateInstanceNames("root/qvk:QVK_QuorvanHBA").items, sas);
    ASSERT_NE("", hba);
    cimhost::Answer const far = m_Host->associators(hba, nullptr, "QVK_DiskExtent", nullptr, nullptr);
    ASSERT_EQ(0, far.rc) << far.message;
    std::map<std::string, Instance> associated;
    for (auto const& item : far.items) {
        Instance const extent = parseInstance(item);
        if (wordOf(extent.className) == "diskextent")
            associated.emplace(normalPath(extent.path), extent);
    }
    ASSERT_EQ(enumerated.size(), associated.size());
    for (auto const& [path, extent] : enumerated) {
        SCOPED_TRACE(path);
        auto const same = associated.find(path);
        ASSERT_NE(associated.end(), same);
        EXPECT_EQ(extent.properties, same->second.properties);
    }
}

} // namespace
