#include "vxk/dtype/GeneratedStorageSetting.h"

#include "vxk/dtype/GeneratedStorageSettingAttributes.h"

namespace vxk::dtype {

using fwk::dtype::OID;
using fwk::dtype::TopLevelSystem;

// Row = key for every row.
AttributeNameEntry const GeneratedStorageSetting::attributeNames[] = {
    {gattr::INSTANCE_ID, "instanceId"},
    {gattr::POOL_OID, "poolOid"},
    {gattr::POOL_NUM_DRIVES, "poolNumDrives"},
    {gattr::RAID_LEVEL, "poolRaidLevel"},
    {gattr::POOL_IS_SPANNED, "poolIsSpanned"},
    {gattr::OWN_OID, "generatedStorageSettingOid"},
    {gattr::SYSTEM_OID, "topLevelSystemOid"},
    {gattr::SETTING_TYPE, "settingType"},
    {gattr::NO_SPOF, "noSinglePointOfFailure"},
    {gattr::DATA_GOAL, "dataRedundancyGoal"},
    {gattr::DATA_MAX, "dataRedundancyMax"},
    {gattr::DATA_MIN, "dataRedundancyMin"},
    {gattr::PACKAGE_GOAL, "packageredundancyGoal"},  // (sic) kept as the system writes it
    {gattr::PACKAGE_MAX, "packageredundancyMax"},  // (sic) kept as the system writes it
    {gattr::PACKAGE_MIN, "packageredundancyMin"},  // (sic) kept as the system writes it
    {gattr::DELTA_GOAL, "deltaReservationGoal"},
    {gattr::DELTA_MAX, "deltaReservationMax"},
    {gattr::DELTA_MIN, "deltaReservationMin"},
    {gattr::CHANGEABLE, "changeableType"},
    {gattr::STRIPE_LENGTH, "extentStripeLength"},
    {gattr::STRIPE_LENGTH_MAX, "extentStripeLengthMax"},
    {gattr::STRIPE_LENGTH_MIN, "extentStripeLengthMin"},
    {gattr::PARITY, "parityLayout"},
    {gattr::DEPTH, "userDataStripeDepth"},
    {gattr::DEPTH_MIN, "userDataStripeDepthMin"},
    {gattr::DEPTH_MAX, "userDataStripeDepthMax"},
    {gattr::CACHE, "cacheUsage"},
    {gattr::READ_CACHE, "readCacheUsage"},
    {gattr::WRITE_CACHE, "writeCacheUsage"},
    {gattr::ENCRYPTION, "Encryption"},
    {gattr::PI_TYPE, "PIType"},
    {gattr::IS_SPAN, "IsSpan"},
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
