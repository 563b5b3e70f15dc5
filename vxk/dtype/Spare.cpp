#include "vxk/dtype/Spare.h"

#include <cstddef>

#include "env/FunctionLogger.h"
#include "fwk/dtype/CollectionAttribute.h"
#include "fwk/dtype/IntegralValue.h"
#include "fwk/dtype/StringValue.h"
#include "vxk/dtype/ComponentUtil.h"
#include "vxk/dtype/RecordFields.h"

namespace vxk::dtype {

AttributeNameEntry const Spare::attributeNames[] = {
    {spareattr::DEVICE_ID, "deviceId"},
    {spareattr::SEQ_NUM, "seqNum"},
    {spareattr::IS_DEDICATED, "isDedicated"},
    {spareattr::IS_REVERTIBLE, "isRevertible"},
    {spareattr::IS_ENCL_AFFINITY, "isEnclAffinity"},
    {spareattr::ARRAY_COUNT, "arrayCount"},
    {spareattr::ARRAY_REF, "arrayRef"},
    {spareattr::SPARE_OID, "spareOid"},
    {spareattr::TOP_LEVEL_SYSTEM_OID, "topLevelSystemOid"},
};
int const Spare::numAttributes = sizeof(attributeNames) / sizeof(attributeNames[0]);
static_assert(sizeof(Spare::attributeNames) / sizeof(AttributeNameEntry) == 9, "the spare table has 9 rows");

namespace {

constexpr FieldRow SPARE_FIELDS[] = {
    u16Field(spareattr::DEVICE_ID, offsetof(_QV_SPARE, deviceId)),
    u16Field(spareattr::SEQ_NUM, offsetof(_QV_SPARE, seqNum)),
    bitField(spareattr::IS_DEDICATED, offsetof(_QV_SPARE, spareType), 0),
    bitField(spareattr::IS_REVERTIBLE, offsetof(_QV_SPARE, spareType), 1),
    bitField(spareattr::IS_ENCL_AFFINITY, offsetof(_QV_SPARE, spareType), 2),
    u8Field(spareattr::ARRAY_COUNT, offsetof(_QV_SPARE, arrayCount)),
};

}  // namespace

Spare::Spare(fwk::dtype::OID oid, fwk::dtype::TopLevelSystem* system) : StorageComponent(oid, system) {}

Spare::Spare(fwk::dtype::OID oid, bool componentFlag, fwk::dtype::TopLevelSystem* system)
    : StorageComponent(oid, componentFlag, system) {}

Spare::Spare(fwk::dtype::OID oid, fwk::dtype::TopLevelSystem* system, _QV_SPARE* record)
    : StorageComponent(oid, system) {
    initializeSpare(record);
}

Spare::~Spare() = default;

void Spare::initializeSpare(_QV_SPARE* record) {
    env::FunctionLogger fl("Spare::initializeSpare");
    addAttribute(KEY_SPARE_OID, computl::Util::makeOidStringValue(getOID()));
    addAttribute(KEY_TOP_LEVEL_SYSTEM_OID, systemOidValue(*this));
    addFields(*this, *record, SPARE_FIELDS);
    auto* arrays = new fwk::dtype::CollectionAttribute();
    addAttribute(KEY_ARRAY_REF, arrays);
    for (uint32_t i = 0; i < clampedCount(record->arrayCount, QV_MAX_SPARE_ARRAYS); ++i)
        arrays->addElement(new fwk::dtype::IntegralValue(record->arrayRef[i]));
}

}  // namespace vxk::dtype
