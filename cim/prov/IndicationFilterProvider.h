#ifndef CIM_PROV_INDICATIONFILTERPROVIDER_H
#define CIM_PROV_INDICATIONFILTERPROVIDER_H

// Presents the 59 predefined indication filters as instances of "<OEM>_IndicationFilter", and
// counts the subscriptions the CIM server activates per kind of indication and source class, so
// that an indication source can ask whether anybody listens (isIndicationToBeGenerated).
// A process-wide singleton reached through Instance(); no dispatcher of this system maps its
// class, so it stands as a self-contained component.
//
// Counters: general class codes 0..42 by kind 0 creation, 1 deletion, 2 modification, 3 created
// alert, 4 deleted alert, 5 modified alert; job class codes 0..13 by kind 0 (job started) and 2
// (other job filters). They start at zero, are not persisted, and may go below zero after an
// unmatched deactivation.
//
// Threads: safe for concurrent use: building an instance (which goes through the member texts)
// takes the provider's mutex, every counter access the counters' own mutex, and Instance()
// creates the singleton once under a lock.

#include "cim/prov/Provider.h"
#include "env/Mutex.h"

#include <string>
#include <vector>

namespace cim::prov {

// One predefined filter: its name, its query text and its source class codes (zero-terminated).
struct IndFltrSpec {
    std::string name;
    std::string query;
    const int* classCodes;
};

// The filter table, in its fixed order (indFltrCount rows).
const std::vector<IndFltrSpec>& indFltrSpecs();
inline constexpr int indFltrCount = 59;

// Class word (class name without its prefix) to class code; words ending in "Job" use the job
// code space.
struct ClassCodeEntry {
    const char* word;
    int code;
};
extern const ClassCodeEntry classNameToCodeTable[];
inline constexpr int classCodeTableEntryCount = 55;

inline constexpr int GENERAL_CLASS_CODES = 43;
inline constexpr int GENERAL_KINDS = 6;
inline constexpr int JOB_CLASS_CODES = 14;
inline constexpr int JOB_KINDS = 5;

class IndicationFilterProvider : public Provider {
public:
    // The singleton, created with `dispatcher` on the first call; later calls ignore the argument.
    // Never deleted.
    static IndicationFilterProvider* Instance(ProviderFacade* dispatcher);

    explicit IndicationFilterProvider(ProviderFacade* dispatcher);
    ~IndicationFilterProvider() override;

    // One instance per filter, in table order, on the local host and the dispatcher's namespace.
    std::unique_ptr<cim::adap::CimInstances> enumerateInstances(
        const cim::adap::CimObjectPath& path) override;
    std::unique_ptr<cim::adap::CimInstanceNames> instanceNames(
        const cim::adap::CimObjectPath& path) override;
    // The filter whose name equals the path's "Name" key exactly, or null.
    std::unique_ptr<cim::adap::CimInstance> getInstance(const cim::adap::CimObjectPath& path) override;
    std::string getCreationClassName() override;
    // 1 when the filter matched a table row (counted), 0 otherwise.
    int activateFilter(const cim::adap::CimObjectPath& path, const std::string& filter) override;
    int deActivateFilter(const cim::adap::CimObjectPath& path, const std::string& filter) override;
    // 1 when a subscription is active for the class word of `className` and `kind`, else 0.
    int isIndicationToBeGenerated(const std::string& className, int kind) override;

    // Builds the instance of one table row into `instance`, its name into `name`.
    void makeObjectInstance(const IndFltrSpec& spec, std::string& name,
                            cim::adap::CimInstance& instance);
    // Adds the key, resp. non-key, member texts as STRING properties; existing properties stay.
    // The caller holds m_Mutex (makeObjectInstance does).
    void populateKeyAttributes(cim::adap::CimPropertyMap& properties) QVK_REQUIRES(m_Mutex);
    void populateNonKeyAttributes(cim::adap::CimPropertyMap& properties) QVK_REQUIRES(m_Mutex);
    // Adds `delta` to the counters the filter covers; 1 when a row matched, else 0.
    int updateFilterUseInfo(const std::string& filter, const std::string& className, int delta);

    // Test seam: every counter back to zero.
    static void resetCountersForTesting();

private:
    // Serialises instance building (the member texts).
    env::Mutex m_Mutex{env::LockRank::INDICATION_FILTERS};
    // Property values of the instance being built.
    std::string m_SystemCreationClassName QVK_GUARDED_BY(m_Mutex);
    std::string m_SystemName QVK_GUARDED_BY(m_Mutex);
    std::string m_FilterCreationClassName QVK_GUARDED_BY(m_Mutex);
    std::string m_FilterName QVK_GUARDED_BY(m_Mutex);
    std::string m_FilterQuery QVK_GUARDED_BY(m_Mutex);
    std::string m_FilterQueryLanguage QVK_GUARDED_BY(m_Mutex);
    std::string m_SourceNamespace QVK_GUARDED_BY(m_Mutex);
};

} // namespace cim::prov

#endif // CIM_PROV_INDICATIONFILTERPROVIDER_H
