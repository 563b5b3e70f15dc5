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
    {0, "deviceId"},
    {1, "seqNum"},
    {2, "isDedicated"},
    {3, "isRevertible"},
    {4, "isEnclAffinity"},
    {5, "arrayCount"},
    {6, "arrayRef"},
    {7, "spareOid"},
    {8, "topLevelSystemOid"},
};
int const Spare::numAttributes = sizeof(attributeNames) / sizeof(attributeNames[0]);
static_assert(sizeof(Spare::attributeNames) / sizeof(AttributeNameEntry) == 9, "the spare table has 9 rows");

namespace {

constexpr FieldRow SPARE_FIELDS[] = {
    u16Field(0, offsetof(_QV_SPARE, deviceId)),
    u16Field(1, offsetof(_QV_SPARE, seqNum)),
    bitField(2, offsetof(_QV_SPARE, spareType), 0),
    bitField(3, offsetof(_QV_SPARE, spareType), 1),
    bitField(4, offsetof(_QV_SPARE, spareType), 2),
    u8Field(5, offsetof(_QV_SPARE, arrayCount)),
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
