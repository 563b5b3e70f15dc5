#ifndef TESTS_CIM_SMI13_PORTPROVIDERFIXTURE_H
#define TESTS_CIM_SMI13_PORTPROVIDERFIXTURE_H

// The port and protocol endpoint providers through the CIM host stand-in, over the simulated card
// (controller-line controllers 0 and 1) and the integrated-RAID stand-in (controllers 0x02000000
// and 0x02000001). Tests read instances as the host prints them and change Controller, drive and
// connector attributes the way the controller's event handling does (a modification transaction).

#include "tests/cim/smi13/ControllerProviderFixture.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace porttest {

using ctrltest::IR_ID;
using ctrltest::IT_ID;
using ctrltest::prop;
using cimtest::contains;
using cimtest::itemWith;
using cimtest::pathOf;

class PortProvidersTest : public ctrltest::ControllerProviderTest {
protected:
    // The printed instances of `className` (the request must succeed).
    std::vector<std::string> all(const std::string& className);
    // The one printed instance of `className` whose path holds every one of `parts`; "" when none
    // or several do.
    std::string one(const std::string& className, const std::vector<std::string>& parts);
    // GetInstance of "root/qvk:<className>.<keys>" with the keys as name/value pairs.
    using Keys = std::vector<std::pair<std::string, std::string>>;
    cimhost::Answer get(const std::string& className, const Keys& keys);
    // One request path and the status its GetInstance answers.
    struct PathCase {
        const char* name;
        const char* className;
        Keys keys;
        int rc;
    };
    void expectStatuses(const std::vector<PathCase>& cases);

    // Attribute `id` of controller `ctrlId`'s Controller object becomes a collection of the
    // integers `values`; the phy table (233) becomes phy number -> address.
    void setControllerList(uint32_t ctrlId, int id, const std::vector<unsigned long long>& values);
    void setPhyTable(uint32_t ctrlId, const std::vector<std::pair<int, unsigned long long>>& phys);
    // Integer attributes of drive `deviceId` of controller `ctrlId`.
    void setDriveAttributes(uint32_t ctrlId, long long deviceId, const std::vector<std::pair<int, long long>>& changes);
    // Integer attributes of connector `index` of controller `ctrlId`.
    void setConnectorAttributes(uint32_t ctrlId, long long index, const std::vector<std::pair<int, long long>>& changes);
    // The decimal text of the integer attribute `id` of controller `ctrlId`'s Controller object.
    static std::string controllerValue(uint32_t ctrlId, int id);
};

} // namespace porttest

#endif // TESTS_CIM_SMI13_PORTPROVIDERFIXTURE_H
