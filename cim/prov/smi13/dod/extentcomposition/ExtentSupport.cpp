/*
 * Builds the identifier texts and redundancy values that the extent providers show, and sorts
 * volumes under the arrays their spans name. The volume map is worked out from a span table; where
 * a row lacks depth or state, the volume object is read instead. One system's map is kept and
 * shared between calls, while the map over every system is built anew on each call.
 */
#include "cim/prov/smi13/dod/extentcomposition/ExtentSupport.h"

#include "cim/prov/KeptValues.h"
#include "cim/prov/smi13/dod/blockservices/VolumeSpans.h"
#include "cim/prov/smi13/dod/diskdrivelite/DriveSupport.h"
#include "env/Lasting.h"

#include "env/QelaException.h"
#include "fwk/dtype/CollectionAttribute.h"
#include "fwk/dtype/ValueAttribute.h"
#include "vxk/dtype/InternalController.h"
#include "vxk/dtype/VirtualDisk.h"

#include <algorithm>
#include <memory>

namespace cim::prov::smi13::dod::extentcomposition {

namespace {

long long intOr(fwk::dtype::RepositoryObject* object, int key, long long otherwise) {
    fwk::dtype::ValueAttribute* value = object->getValueAttributePermissive(key);
    return value != nullptr ? value->getIntValue() : otherwise;
}

} // namespace

std::string poolInstanceId(const std::string& sas, const std::string& poolOid) {
    return sas + "_Storage Pool_" + poolOid;
}

std::string arrayDeviceId(const std::string& sas, const std::string& arrayOid) { return sas + "_Array_" + arrayOid; }

vxk::dtype::InternalController* controllerOf(fwk::dtype::RepositoryObject* object, const char* context,
                                             const char* message) {
    auto* controller = dynamic_cast<vxk::dtype::InternalController*>(object->getTopLevelSystem());
    // The cast gives null both for a missing top-level system and for one of another type, so this
    // one check covers both.
    QVK_VERIFY(controller != nullptr, context, message);
    return controller;
}

std::string dataRedundancyOf(long long raidLevel) { return raidLevel == 1 || raidLevel == 10 ? "2" : "1"; }

std::string packageRedundancyOf(long long raidLevel) {
    if (raidLevel == 0)
        return "0";
    return raidLevel == 6 || raidLevel == 60 ? "2" : "1";
}

// Four drives with parity 2 leave 2; one drive with parity 2 leaves 0, not -1, which would wrap to
// a huge count in unsigned block sums.
long long dataDrives(long long drives, long long parity) { return drives > parity ? drives - parity : 0; }

namespace {
// A volume of span depth 1 or less under the array of its first span, a deeper one under the
// array of each of its spans once; a volume without spans, or whose first span names no array,
// under none.
VolumesByArray workedOutVolumesByArray(const blockservices::VolumeSpanTable& table) {
    VolumesByArray byArray;
    for (blockservices::VolumeSpanRow const& row : table.volumes) {
        if (row.spans.empty())
            continue;
        bool const single =
            (row.depth ? *row.depth : intOr(blockservices::readAgain(row, "volumesByArray"), vxk::dtype::VirtualDisk::KEY_SPAN_DEPTH, 1)) <= 1;
        long long const state =
            row.state ? *row.state : intOr(blockservices::readAgain(row, "volumesByArray"), vxk::dtype::VirtualDisk::KEY_STATE, -1);
        std::string const first = row.spans.front().value_or(std::string());
        if (first.empty())
            continue;
        byArray[first].push_back(VolumeOnArray{true, single, state});
        if (single)
            continue;
        // Starting the list with the first array keeps it from being entered twice: spans A, B, A
        // at depth 2 give A one entry with firstSpan true and B one with firstSpan false.
        std::vector<std::string> named{first};
        for (auto span = row.spans.begin() + 1; span != row.spans.end(); ++span) {
            if (!*span || (*span)->empty() || std::find(named.begin(), named.end(), **span) != named.end())
                continue;
            named.push_back(**span);
            byArray[**span].push_back(VolumeOnArray{false, false, state});
        }
    }
    return byArray;
}
} // namespace

std::shared_ptr<const VolumesByArray> volumesByArray(fwk::dtype::TopLevelSystem* system) {
    // Without a system there is no OID to keep the map under.
    if (system == nullptr)
        return std::make_shared<const VolumesByArray>(workedOutVolumesByArray(*blockservices::volumeSpansOf(nullptr)));
    static auto& kept = env::lastingObject<cim::prov::kit::KeptValues<fwk::dtype::OID, VolumesByArray>>();
    return kept.get(system->getOID(), [system]() { return workedOutVolumesByArray(*blockservices::volumeSpansOf(system)); });
}

} // namespace cim::prov::smi13::dod::extentcomposition
