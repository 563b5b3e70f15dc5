/*
 * Copies the card library's fixed-layout array records into the attributes of an `Array` object.
 * Small field tables pair an attribute key with a byte offset, and shared helpers walk them, so
 * the copying code names few record members itself. Two builders turn the drive and free-segment
 * entries into collections of tuples. `initializeArray` uses all of this to fill a complete
 * object, while `refreshArray` applies part of it to a new object and leaves the current one
 * unchanged.
 */
#include "vxk/dtype/Array.h"

#include <cstddef>
#include <memory>

#include "env/FunctionLogger.h"
#include "env/QelaException.h"
#include "env/Trace.h"
#include "fwk/dtype/CollectionAttribute.h"
#include "fwk/dtype/IntegralValue.h"
#include "fwk/dtype/TupleAttribute.h"
#include "vxk/dtype/ComponentUtil.h"
#include "vxk/dtype/InternalController.h"
#include "vxk/dtype/RecordFields.h"

namespace vxk::dtype {

// Tuple elements and the object's own attributes share one key numbering, so the names of both
// stand in this one table.
AttributeNameEntry const Array::attributeNames[] = {
    {arrayattr::SIZE, "size"},
    {arrayattr::NUM_DRIVES, "numDrives"},
    {arrayattr::ARRAY_REF, "arrayRef"},
    {arrayattr::PD_DEVICE_ID, "pdRefDeviceId"},
    {arrayattr::PD_SEQ_NUM, "pdRefSeqNum"},
    {arrayattr::PD_REF, "pdRef"},
    {arrayattr::PD_FW_STATE, "fwState"},
    {arrayattr::PD_ENCL, "enclPd"},
    {arrayattr::PD_SLOT, "enclSlot"},
    {arrayattr::PD, "pd"},
    {arrayattr::ARRAY_OID, "arrayOid"},
    {arrayattr::TOP_LEVEL_SYSTEM_OID, "topLevelSystemOid"},
    {arrayattr::TOTAL_BLOCKS, "totalBlocks"},
    {arrayattr::USED_BLOCKS, "usedBlocks"},
    {arrayattr::FREE_COUNT, "freeCount"},
    {arrayattr::START_BLOCK, "startBlock"},
    {arrayattr::NUM_BLOCKS, "numBlocks"},
    {arrayattr::FREE_INFO, "freeInfo"},
    {arrayattr::LD_COUNT, "ldCount"},
    {arrayattr::CONTROLLER_ID, "controllerId"},
    {arrayattr::POOL_OID, "poolOid"},
};
// Has to follow the table: the header declares `attributeNames` without a bound, so `sizeof` works
// only once the rows are defined. The assertion below stops the build when a row is added or
// removed without its number being changed too.
int const Array::numAttributes = sizeof(attributeNames) / sizeof(attributeNames[0]);
static_assert(sizeof(Array::attributeNames) / sizeof(AttributeNameEntry) == 21, "the array table has 21 rows");

namespace {

// An offset carries no type, so the helper chosen for a row must match the width of the record
// member it points at.
constexpr FieldRow ARRAY_FIELDS[] = {
    u64Field(Array::KEY_SIZE, offsetof(_QV_ARRAY, size)),
    u8Field(Array::KEY_NUM_DRIVES, offsetof(_QV_ARRAY, numDrives)),
    u16Field(Array::KEY_ARRAY_REF, offsetof(_QV_ARRAY, arrayRef)),
};

// Elements of one drive row (key 5 is never stored).
constexpr FieldRow DRIVE_ROW[] = {
    u16Field(Array::KEY_PD_DEVICE_ID, offsetof(_QV_ARRAY_DRIVE, deviceId)),
    u16Field(Array::KEY_PD_SEQ_NUM, offsetof(_QV_ARRAY_DRIVE, seqNum)),
    u16Field(Array::KEY_PD_FW_STATE, offsetof(_QV_ARRAY_DRIVE, fwState)),
    u8Field(Array::KEY_PD_ENCL, offsetof(_QV_ARRAY_DRIVE, enclPosition)),
    u8Field(Array::KEY_PD_SLOT, offsetof(_QV_ARRAY_DRIVE, slot)),
};

// The information record is split over three tables because the callers need different parts in a
// different order: `initializeArray` stores the free segments between the totals and the span
// count, and `refreshArray` starts with the span count.
constexpr FieldRow INFO_TOTALS[] = {
    u64Field(Array::KEY_TOTAL_BLOCKS, offsetof(_VK_ARRAY_INFO_T, totalBlocks)),
    u64Field(Array::KEY_USED_BLOCKS, offsetof(_VK_ARRAY_INFO_T, usedBlocks)),
    u32Field(Array::KEY_FREE_COUNT, offsetof(_VK_ARRAY_INFO_T, freeCount)),
};
constexpr FieldRow INFO_LD_COUNT[] = {
    u32Field(Array::KEY_LD_COUNT, offsetof(_VK_ARRAY_INFO_T, ldSpanCount)),
};
// The drive count sits in the array record embedded in the information record, so the two offsets
// are added to reach it from the start of the outer record. Only `refreshArray` uses this row;
// `initializeArray` takes the same key from its separate array record.
constexpr FieldRow INFO_NUM_DRIVES[] = {
    u8Field(Array::KEY_NUM_DRIVES, offsetof(_VK_ARRAY_INFO_T, array) + offsetof(_QV_ARRAY, numDrives)),
};

// Elements of one free-segment row, in storing order.
constexpr FieldRow FREE_ROW[] = {
    u64Field(Array::KEY_NUM_BLOCKS, offsetof(_VK_ARRAY_FREE_INFO, numBlocks)),
    u64Field(Array::KEY_START_BLOCK, offsetof(_VK_ARRAY_FREE_INFO, startBlock)),
};

// The drive rows of an array record: one tuple per drive the record's count names, at most the
// record's 32 entries.
fwk::dtype::CollectionAttribute* driveRows(_QV_ARRAY const& array) {
    // The smart pointer frees the collection if building a row throws; `release` then hands it to
    // the caller. A drive count of 0 gives an empty collection, not null.
    std::unique_ptr<fwk::dtype::CollectionAttribute> rows(new fwk::dtype::CollectionAttribute());
    for (uint32_t i = 0; i < clampedCount(array.numDrives, QV_MAX_ARRAY_DRIVES); ++i)
        rows->addElement(fieldsTuple(array.drives[i], DRIVE_ROW));
    return rows.release();
}

// The free-segment rows: one tuple per segment the free count names, at most the record's 32.
fwk::dtype::CollectionAttribute* freeRows(_VK_ARRAY_INFO_T const& info, bool traced) {
    std::unique_ptr<fwk::dtype::CollectionAttribute> rows(new fwk::dtype::CollectionAttribute());
    // The limit applies to the rows only. The free count attribute is copied separately through
    // `INFO_TOTALS`, so a record count of 40 yields 32 rows here.
    for (uint32_t i = 0; i < clampedCount(info.freeCount, VK_ARRAY_INFO_MAX_FREE); ++i) {
        _VK_ARRAY_FREE_INFO const& segment = info.freeInfo[i];
        // Set only by `initializeArray`, so a refresh writes no trace lines for its segments.
        if (traced) {
            env::Trace::traceDebugFormat("Array Free extent Info");
            env::Trace::traceDebugFormat("Array Free extent number: %d", static_cast<int>(i));
            env::Trace::traceDebugFormat("Array Free extent arrayInfo.freeInfo[i].numBlocks: %d",
                                         static_cast<int>(segment.numBlocks));
            env::Trace::traceDebugFormat("Array Free extent arrayInfo.freeInfo[i].startBlock: %d",
                                         static_cast<int>(segment.startBlock));
        }
        rows->addElement(fieldsTuple(segment, FREE_ROW));
    }
    return rows.release();
}

}  // namespace

Array::Array(fwk::dtype::OID oid, fwk::dtype::TopLevelSystem* system) : StorageComponent(oid, system) {}

Array::Array(fwk::dtype::OID oid, bool componentFlag, fwk::dtype::TopLevelSystem* system)
    : StorageComponent(oid, componentFlag, system) {}

Array::Array(fwk::dtype::OID oid, fwk::dtype::TopLevelSystem* system, fwk::dtype::OID poolOid, _QV_ARRAY& array,
             _VK_ARRAY_INFO_T& info)
    : StorageComponent(oid, system) {
    // Needs the base constructor to have run, because the filling reads the OID and the system
    // back from the object.
    initializeArray(poolOid, array, info);
}

Array::~Array() = default;

// Identity, size and drive rows come from `array`, block totals and free segments from `info`.
// Both must describe the same array, as nothing here compares them.
void Array::initializeArray(fwk::dtype::OID poolOid, _QV_ARRAY& array, _VK_ARRAY_INFO_T& info) {
    env::FunctionLogger fl("Array::initializeArray");
    addAttribute(KEY_ARRAY_OID, computl::Util::makeOidStringValue(getOID()));
    addAttribute(KEY_TOP_LEVEL_SYSTEM_OID, systemOidValue(*this));
    addAttribute(KEY_POOL_OID, computl::Util::makeOidStringValue(poolOid));
    addFields(*this, array, ARRAY_FIELDS);
    addAttribute(KEY_PD, driveRows(array));
    addFields(*this, info, INFO_TOTALS);
    addAttribute(KEY_FREE_INFO, freeRows(info, true));
    addFields(*this, info, INFO_LD_COUNT);
    auto* controller = dynamic_cast<InternalController*>(getTopLevelSystem());
    // The cast gives null for a system of another class, so this check has to come before the
    // controller id is read.
    QVK_VERIFY(controller != nullptr, fl.name(), "icObj Object is NULL");
    addAttribute(KEY_CONTROLLER_ID, new fwk::dtype::IntegralValue(static_cast<long long>(controller->getControllerId())));
}

Array* Array::refreshArray(_VK_ARRAY_INFO_T& info) {
    std::unique_ptr<Array> copy(new Array(getOID(), getTopLevelSystem()));
    addFields(*copy, info, INFO_LD_COUNT);
    addFields(*copy, info, INFO_TOTALS);
    addFields(*copy, info, INFO_NUM_DRIVES);
    copy->addAttribute(KEY_FREE_INFO, freeRows(info, false));
    // Rows and drive count both come from the array record inside `info`, so they belong to the
    // same reading.
    copy->addAttribute(KEY_PD, driveRows(info.array));
    return copy.release();
}

}  // namespace vxk::dtype
