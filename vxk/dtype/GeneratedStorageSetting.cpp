#include "vxk/dtype/GeneratedStorageSetting.h"

namespace vxk::dtype {

using fwk::dtype::OID;
using fwk::dtype::TopLevelSystem;

// Row = key for every row.
AttributeNameEntry const GeneratedStorageSetting::attributeNames[] = {
    {0, "instanceId"},
    {1, "poolOid"},
    {2, "poolNumDrives"},
    {3, "poolRaidLevel"},
    {4, "poolIsSpanned"},
    {5, "generatedStorageSettingOid"},
    {6, "topLevelSystemOid"},
    {7, "settingType"},
    {8, "noSinglePointOfFailure"},
    {9, "dataRedundancyGoal"},
    {10, "dataRedundancyMax"},
    {11, "dataRedundancyMin"},
    {12, "packageredundancyGoal"},  // (sic) kept as the system writes it
    {13, "packageredundancyMax"},  // (sic) kept as the system writes it
    {14, "packageredundancyMin"},  // (sic) kept as the system writes it
    {15, "deltaReservationGoal"},
    {16, "deltaReservationMax"},
    {17, "deltaReservationMin"},
    {18, "changeableType"},
    {19, "extentStripeLength"},
    {20, "extentStripeLengthMax"},
    {21, "extentStripeLengthMin"},
    {22, "parityLayout"},
    {23, "userDataStripeDepth"},
    {24, "userDataStripeDepthMin"},
    {25, "userDataStripeDepthMax"},
    {26, "cacheUsage"},
    {27, "readCacheUsage"},
    {28, "writeCacheUsage"},
    {29, "Encryption"},
    {30, "PIType"},
    {31, "IsSpan"},
};
int const GeneratedStorageSetting::numAttributes = sizeof(attributeNames) / sizeof(attributeNames[0]);
static_assert(sizeof(GeneratedStorageSetting::attributeNames) / sizeof(AttributeNameEntry) == 32,
              "a generated setting has 32 rows");

fwk::rep::KeepRule const GeneratedStorageSetting::KEEP_RULE{
    "generated settings", MAX_KEPT, &fwk::rep::keptClassOf<GeneratedStorageSetting>,
    &fwk::rep::keptObjectsOf<GeneratedStorageSetting>, nullptr, nullptr, nullptr};

GeneratedStorageSetting::GeneratedStorageSetting() = default;

GeneratedStorageSetting::GeneratedStorageSetting(OID oid, TopLevelSystem* system) : StorageComponent(oid, system) {}

GeneratedStorageSetting::GeneratedStorageSetting(OID oid, bool componentFlag, TopLevelSystem* system)
    : StorageComponent(oid, componentFlag, system) {}

GeneratedStorageSetting::~GeneratedStorageSetting() {}

bool GeneratedStorageSetting::persist() { return true; }

std::vector<int> GeneratedStorageSetting::getPersistedAttributeKeys() { return std::vector<int>(); }

} // namespace vxk::dtype
