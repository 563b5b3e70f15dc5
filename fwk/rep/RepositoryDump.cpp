// Text dumps of the repository for support and diagnosis.

#include "fwk/rep/Repository.h"

#include "env/CatchConvention.h"
#include "env/FunctionName.h"
#include "env/Lock.h"
#include "env/System.h"
#include "fwk/dtype/RepositoryObject.h"
#include "fwk/dtype/TopLevelSystem.h"

#include <cstdio>

namespace fwk::rep {

using fwk::dtype::OID;
using fwk::dtype::RepositoryObject;

std::string Repository::time2Str(long time) { return env::System::getLocalTimeText(time); }

// The size in the heading counts type names, not objects. A summary stops there, while a full dump
// lists the OIDs filed under each type. No lock is taken here; the one held by toStrImpl covers
// the walk.
std::string Repository::toStrTypeMap(TypeMap& typeMap, bool summary) {
    return env::catchConvention(QVK_CALL_SITE(QVK_FUNCTION_NAME("toStrTypeMap")), [&]() {
        std::string text = "  TypeMap: size = " + std::to_string(typeMap.size()) + "\n";
        if (summary)
            return text;
        for (TypeMap::value_type const& type : typeMap) {
            text += "    Type = " + type.first + "\n";
            for (OID const& oid : *type.second)
                text += "      OID = " + oid.toStr(true) + "\n";
        }
        return text;
    });
}

std::string Repository::toStrSystemMap(SystemMapMap::iterator entry, bool summary) {
    return env::catchConvention(QVK_CALL_SITE(QVK_FUNCTION_NAME("toStrSystemMap")), [&]() {
        // The label takes 9 characters and a typical 64-bit pointer 18, so 27 of the 64 are used;
        // snprintf would cut off and still terminate anything longer. The system is identified by
        // its address and is not dereferenced here.
        char address[64];
        std::snprintf(address, sizeof(address), "    TLS: %p", static_cast<void*>(entry->first));
        SystemMap& system = entry->second;
        std::string text = address;
        text += ", Type size = " + std::to_string(system.m_TypeMap.size()) +
                ", IndexMap size = " + std::to_string(system.m_IndexMap.size()) +
                ", IndexTypeMap size = " + std::to_string(system.m_IndexTypeMap.size()) +
                ", created = " + time2Str(static_cast<long>(system.m_CreationTime)) +
                ", lastAccess = " + time2Str(static_cast<long>(system.m_LastAccessTime)) + "\n";
        text += toStrTypeMap(system.m_TypeMap, summary);
        return text;
    });
}

// Options are found as substrings, so several can stand in one text with any separator. The type
// map option is tested first and therefore wins over summary_only.
std::string Repository::toStrImpl(std::string options) {
    return env::catchConvention(QVK_CALL_SITE(QVK_FUNCTION_NAME("toStrImpl")), [&]() {
        // A type-map-only dump is answered with an empty text.
        if (options.find("typemap_only") != std::string::npos)
            return std::string();
        bool summary = options.find("summary_only") != std::string::npos;
        // Held until the whole text is built, because the walks below use live iterators into the
        // maps, which a concurrent erase could invalidate.
        env::Lock lock(&m_MapMutex);
        std::string text = "Repository Dump: " + options + "\n";
        text += "  InstanceMap: size = " + std::to_string(m_InstanceMap.size()) + "\n";
        if (!summary) {
            for (InstanceMap::value_type const& entry : m_InstanceMap) {
                text += "    OID = " + entry.first.toStr(true);
                // An entry that is null or no RepositoryObject gives nullptr here and is listed by
                // its OID alone. The asterisks mark an object that is flagged deleted but still in
                // the map.
                auto* obj = dynamic_cast<RepositoryObject*>(entry.second);
                if (obj != nullptr && obj->isDeleted())
                    text += "***";
                text += "\n";
            }
        }
        text += "  SystemMap: size = " + std::to_string(m_SystemMap.size()) + "\n";
        for (SystemMapMap::iterator entry = m_SystemMap.begin(); entry != m_SystemMap.end(); ++entry)
            text += toStrSystemMap(entry, summary);
        return text;
    });
}

} // namespace fwk::rep
