#include "cim/prov/AssociationSupport.h"

#include "cim/adap/CimText.h"
#include "cim/adap/CimomFacade.h"
#include "env/Lock.h"
#include "env/Mutex.h"

#include <map>

namespace cim {
namespace prov {

bool verbose = false;
bool verbose1 = false;

std::string trimClassNamePrefix(std::string name, bool lower) {
    std::string::size_type const underscore = name.find('_');
    if (underscore != std::string::npos)
        name.erase(0, underscore + 1);
    return lower ? cim::adap::toLowerAscii(std::move(name)) : name;
}

namespace {

struct AnswerCache {
    env::Mutex mutex;
    cim::adap::CimomFacade* cimom QVK_GUARDED_BY(mutex) = nullptr;
    std::map<std::string, bool> answers QVK_GUARDED_BY(mutex);
};

// Built on first use and never destroyed: requests may still run while statics are torn down.
AnswerCache& answerCache() {
    static AnswerCache* cache = new AnswerCache();
    return *cache;
}

} // namespace

bool SubClassCache::isSubClass(const cim::adap::CimObjectPath& path, const std::string& className) {
    cim::adap::CimomFacade* cimom = cim::adap::CimomFacade::getCimom();
    if (cimom == nullptr)
        return false;
    std::string const key = cim::adap::toLowerAscii(path.getNameSpace() + "\n" + path.getClassName() +
                                                    "\n" + className);
    AnswerCache& cache = answerCache();
    {
        env::Lock lock(&cache.mutex);
        if (cache.cimom != cimom) {
            cache.answers.clear();
            cache.cimom = cimom;
        }
        auto const it = cache.answers.find(key);
        if (it != cache.answers.end())
            return it->second;
    }
    // Asked without the lock: the server's up-call may take its own time and locks.
    cim::adap::CimObjectPath asked = path;
    bool const answer = cimom->isSubClass(asked, className);
    env::Lock lock(&cache.mutex);
    if (cache.cimom == cimom) {
        if (cache.answers.size() >= ANSWER_LIMIT)
            cache.answers.clear();
        cache.answers[key] = answer;
    }
    return answer;
}

std::size_t SubClassCache::size() {
    AnswerCache& cache = answerCache();
    env::Lock lock(&cache.mutex);
    return cache.answers.size();
}

void SubClassCache::clear() {
    AnswerCache& cache = answerCache();
    env::Lock lock(&cache.mutex);
    cache.answers.clear();
    cache.cimom = nullptr;
}

bool endMatches(const cim::adap::CimObjectPath& ref, const cim::adap::CimObjectPath& root) {
    return cim::adap::toLowerAscii(ref.getClassName()) == cim::adap::toLowerAscii(root.getClassName()) &&
           ref == root;
}

std::string pathText(const cim::adap::CimObjectPath& path) {
    try {
        return path.toStr(false);
    } catch (env::QelaException&) {
        return path.getNameSpace() + ":" + path.getClassName() + ".<keys not printable>";
    }
}

std::unique_ptr<cim::adap::CimInstanceNames> namesOf(std::unique_ptr<cim::adap::CimInstances> instances) {
    auto names = std::make_unique<cim::adap::CimInstanceNames>();
    if (instances != nullptr)
        for (auto const& instance : *instances)
            if (instance != nullptr)
                names->push_back(std::make_unique<cim::adap::CimObjectPath>(instance->getObjectPath()));
    return names;
}

void dumpCimInstance(const cim::adap::CimInstance* instance, const std::string& prefix) {
    if (instance == nullptr || !associationDebug())
        return;
    env::Trace::traceDebugFormat("    %s: path = %s", prefix.c_str(),
                                 pathText(instance->getObjectPath()).c_str());
    std::unique_ptr<cim::adap::CimPropertyMap> const props = instance->getProperties();
    env::Trace::traceDebugFormat("      nProps = %d", static_cast<int>(props->size()));
    for (auto const& prop : *props)
        env::Trace::traceDebugFormat("        prop = %s  %s", prop.first.c_str(),
                                     prop.second.toStr(false).c_str());
}

} // namespace prov
} // namespace cim
