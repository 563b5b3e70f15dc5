#ifndef TESTS_CIM_LINKEDPROVIDER_H
#define TESTS_CIM_LINKEDPROVIDER_H

// The provider's CMPI factories as linked into a test or benchmark program, handed to the CIM
// host stand-in in place of a loaded library, and the readings of the host's text answers that
// the provider tests share.

#include "standins/cimhost/CimHost.h"

#include <string>
#include <vector>

extern "C" {
CMPIInstanceMI* QVK_SMIS13_DOD_Provider_Create_InstanceMI(const CMPIBroker*, const CMPIContext*, CMPIStatus*);
CMPIMethodMI* QVK_SMIS13_DOD_Provider_Create_MethodMI(const CMPIBroker*, const CMPIContext*, CMPIStatus*);
CMPIAssociationMI* QVK_SMIS13_DOD_Provider_Create_AssociationMI(const CMPIBroker*, const CMPIContext*, CMPIStatus*);
CMPIIndicationMI* QVK_SMIS13_DOD_Provider_Create_IndicationMI(const CMPIBroker*, const CMPIContext*, CMPIStatus*);
}

namespace cimtest {

inline cimhost::ProviderEntries linkedProvider() {
    cimhost::ProviderEntries e;
    e.instance = &QVK_SMIS13_DOD_Provider_Create_InstanceMI;
    e.method = &QVK_SMIS13_DOD_Provider_Create_MethodMI;
    e.association = &QVK_SMIS13_DOD_Provider_Create_AssociationMI;
    e.indication = &QVK_SMIS13_DOD_Provider_Create_IndicationMI;
    return e;
}

inline bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// The item of `items` that holds `part`, or "".
inline std::string itemWith(const std::vector<std::string>& items, const std::string& part) {
    for (auto const& item : items)
        if (contains(item, part))
            return item;
    return "";
}

// The value text of property `name` in an instance text ("  name = value" lines); "<absent>" when
// it has none.
inline std::string property(const std::string& instance, const std::string& name) {
    std::string const key = "\n  " + name + " = ";
    std::string::size_type const at = instance.find(key);
    if (at == std::string::npos)
        return "<absent>";
    std::string::size_type const begin = at + key.size();
    return instance.substr(begin, instance.find('\n', begin) - begin);
}

// The first line of an instance text: its path.
inline std::string pathOf(const std::string& instance) {
    return instance.substr(0, instance.find('\n'));
}

} // namespace cimtest

#endif // TESTS_CIM_LINKEDPROVIDER_H
