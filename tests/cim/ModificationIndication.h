#ifndef TESTS_CIM_MODIFICATIONINDICATION_H
#define TESTS_CIM_MODIFICATIONINDICATION_H

// A modification indication as the lifecycle providers make it, for the tests and benchmarks of
// its delivery: the drive "7" before and after its change, embedded as PreviousInstance and
// SourceInstance (a key, a number array, `extraProperties` texts and ElementName each), and its
// IndicationTime.

#include "cim/adap/CimInstance.h"
#include "cim/adap/CimObjectPath.h"
#include "cim/adap/CimValue.h"

#include <memory>
#include <string>
#include <vector>

namespace cimtest {

inline cim::adap::CimInstance modificationIndication(int extraProperties = 0) {
    using cim::adap::CimValue;
    auto drive = [extraProperties](const char* state) {
        cim::adap::CimObjectPath const path("", "root/qvk", "QVK_DiskDrive", {{"DeviceID", CimValue("7", cim::adap::STRING)}});
        cim::adap::CimPropertyMap props;
        props.emplace("DeviceID", CimValue("7", cim::adap::STRING));
        props.emplace("OperationalStatus", CimValue(std::vector<std::string>{state, "32768"}, cim::adap::UINT16));
        props.emplace("ElementName", CimValue("drive 7", cim::adap::STRING));
        for (int i = 0; i < extraProperties; ++i)
            props.emplace("Property" + std::to_string(i), CimValue("text value " + std::to_string(i), cim::adap::STRING));
        return std::make_shared<cim::adap::CimInstance>(path, props);
    };
    cim::adap::CimInstance indication(cim::adap::CimObjectPath("", "root/qvk", "QVK_InstModification", {}));
    cim::adap::CimPropertyMap props;
    props.emplace("SourceInstance", CimValue(drive("2")));
    props.emplace("PreviousInstance", CimValue(drive("6")));
    props.emplace("IndicationTime", CimValue("20240101120000.000000+000", cim::adap::DATETIME));
    indication.setProperties(props);
    return indication;
}

} // namespace cimtest

#endif // TESTS_CIM_MODIFICATIONINDICATION_H
