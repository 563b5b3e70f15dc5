#ifndef VXK_DTYPE_ENCLOSURESLOTS_H
#define VXK_DTYPE_ENCLOSURESLOTS_H

// The drive device ids of an enclosure-list entry's slot positions as a list attribute (the
// `enclPDid` of the enclosure and the backplane): positions slotOffset up to slotOffset +
// numSlots of the entry's device-id list, those outside the list not read, the empty markers
// 0xFFFF and 0x00FF left out.
//
// Threads: plain functions; the list returned is new and owned by the caller.

#include <memory>

#include "fwk/dtype/CollectionAttribute.h"
#include "fwk/dtype/IntegralValue.h"
#include "vxk/dtype/Containers.h"

namespace vxk::dtype {

namespace detail {
class SlotIdCollector {
public:
    SlotIdCollector() : m_List(new fwk::dtype::CollectionAttribute()) {}
    void operator()(uint32_t, uint16_t id) {
        if (id != QV_ENCL_EMPTY_SLOT && id != QV_ENCL_EMPTY_SLOT_ALT)
            m_List->addElement(new fwk::dtype::IntegralValue(id));
    }
    fwk::dtype::CollectionAttribute* release() { return m_List.release(); }

private:
    std::unique_ptr<fwk::dtype::CollectionAttribute> m_List;
};
} // namespace detail

inline fwk::dtype::CollectionAttribute* slotDeviceIds(_QV_ENCL_INFO const& entry) {
    detail::SlotIdCollector ids;
    qvForEachSlot(entry, ids);
    return ids.release();
}

inline fwk::dtype::CollectionAttribute* slotDeviceIds(EnclInfoExtCopy const& entry) {
    detail::SlotIdCollector ids;
    entry.forEachSlot(ids);
    return ids.release();
}

} // namespace vxk::dtype

#endif // VXK_DTYPE_ENCLOSURESLOTS_H
