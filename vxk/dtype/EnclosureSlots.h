#ifndef VXK_DTYPE_ENCLOSURESLOTS_H
#define VXK_DTYPE_ENCLOSURESLOTS_H

// The occupied slots of an enclosure-list entry as two list attributes of the enclosure and the
// backplane: the drive device ids (`enclPDid`) and, in the same order, each one's slot number.
// The slots are positions slotOffset up to slotOffset + numSlots of the entry's device-id list,
// those outside the list not read, the empty markers 0xFFFF and 0x00FF left out. A slot's number
// is its position in that list, the slot the card says the drive sits in: an empty slot before
// it does not move it (and the card's drive record gives the drive the same slot number).
//
// Threads: plain functions on an object the caller holds alone (one being built, or a modification
// copy before it is handed over).

#include <memory>

#include "fwk/dtype/CollectionAttribute.h"
#include "fwk/dtype/IntegralValue.h"
#include "fwk/dtype/RepositoryObject.h"
#include "vxk/dtype/Containers.h"

namespace vxk::dtype {

namespace detail {
class SlotCollector {
public:
    SlotCollector() : m_Ids(new fwk::dtype::CollectionAttribute()), m_Numbers(new fwk::dtype::CollectionAttribute()) {}
    void operator()(uint32_t position, uint16_t id) {
        if (id == QV_ENCL_EMPTY_SLOT || id == QV_ENCL_EMPTY_SLOT_ALT)
            return;
        m_Ids->addElement(new fwk::dtype::IntegralValue(id));
        m_Numbers->addElement(new fwk::dtype::IntegralValue(position));
    }
    // Hands both lists to `object`, which takes them over.
    void addTo(fwk::dtype::RepositoryObject& object, int idsKey, int numbersKey) {
        object.addAttribute(idsKey, m_Ids.release());
        object.addAttribute(numbersKey, m_Numbers.release());
    }

private:
    std::unique_ptr<fwk::dtype::CollectionAttribute> m_Ids;
    std::unique_ptr<fwk::dtype::CollectionAttribute> m_Numbers;
};
} // namespace detail

// Sets the device-id list under `idsKey` and the slot-number list under `numbersKey` of `object`
// from a legacy or an extended entry, replacing what the object held there.
inline void addSlotLists(fwk::dtype::RepositoryObject& object, int idsKey, int numbersKey,
                         _QV_ENCL_INFO const& entry) {
    detail::SlotCollector slots;
    qvForEachSlot(entry, slots);
    slots.addTo(object, idsKey, numbersKey);
}

inline void addSlotLists(fwk::dtype::RepositoryObject& object, int idsKey, int numbersKey,
                         EnclInfoExtCopy const& entry) {
    detail::SlotCollector slots;
    entry.forEachSlot(slots);
    slots.addTo(object, idsKey, numbersKey);
}

} // namespace vxk::dtype

#endif // VXK_DTYPE_ENCLOSURESLOTS_H
