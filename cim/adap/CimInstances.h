#ifndef CIM_ADAP_CIMINSTANCES_H
#define CIM_ADAP_CIMINSTANCES_H

// The two result collections of the CIM side: CimInstances (instances, association instances
// included) and CimInstanceNames (object paths). A collection owns its elements: each slot is a
// unique_ptr, so deleting or clearing the collection deletes every element once. Elements keep
// their order of appending; a slot may be null (appended null, or an element taken out).
//
// Taking elements over: `release()` on a slot (through begin()/end()) hands the element to the
// caller and leaves the slot null; `appendAll(source)` moves every element of another collection
// to the end of this one in order and leaves the source's slots null. Collections are handed on
// by pointer (std::unique_ptr) and never copied.
//
// Threads: one thread at a time.

#include "cim/adap/CimInstance.h"
#include "cim/adap/CimObjectPath.h"

#include <functional>
#include <memory>
#include <vector>

namespace cim::adap {

template <typename Element>
class OwningCollection {
public:
    using Slot = std::unique_ptr<Element>;
    using iterator = typename std::vector<Slot>::iterator;
    using const_iterator = typename std::vector<Slot>::const_iterator;

    OwningCollection(const OwningCollection&) = delete;
    OwningCollection& operator=(const OwningCollection&) = delete;

    // Number of slots, null slots included.
    std::size_t size() const { return m_Elements.size(); }
    iterator begin() { return m_Elements.begin(); }
    iterator end() { return m_Elements.end(); }
    const_iterator begin() const { return m_Elements.begin(); }
    const_iterator end() const { return m_Elements.end(); }
    // Appends `element` (may be null); the collection takes ownership.
    void push_back(Element* element) { m_Elements.emplace_back(element); }
    void push_back(std::unique_ptr<Element> element) { m_Elements.push_back(std::move(element)); }
    // Moves every slot of `source` here, in order; the source keeps its slots, all null.
    void appendAll(OwningCollection& source) {
        for (auto& slot : source.m_Elements)
            m_Elements.push_back(std::move(slot));
    }
    // Deletes every element and empties the collection; it can be filled again.
    void clear() { m_Elements.clear(); }

protected:
    OwningCollection() = default;
    ~OwningCollection() = default;
    // The first element, borrowed; CimException code 1 "Instance list is empty" (checked under
    // `context`) when there is no slot.
    Element* frontIn(const char* context) const;

private:
    std::vector<Slot> m_Elements;
};

class CimInstances : public OwningCollection<CimInstance> {
public:
    CimInstances() = default;
    ~CimInstances() = default;
    // Traces and checks under the context "front".
    CimInstance* front() const;
};

class CimInstanceNames : public OwningCollection<CimObjectPath> {
public:
    CimInstanceNames() = default;
    ~CimInstanceNames() = default;
    // Traces and checks under the context "CimInstanceNames::front".
    CimObjectPath* front() const;
};

// The taker of an answer's instances one at a time, as they are made, for a road that hands each
// on before the next is made instead of building the whole list: it owns each instance it is
// given (null ones included) and answers false to stop the hand-over (nothing more is made).
using CimInstanceSink = std::function<bool(std::unique_ptr<CimInstance>)>;

extern template class OwningCollection<CimInstance>;
extern template class OwningCollection<CimObjectPath>;

} // namespace cim::adap

#endif // CIM_ADAP_CIMINSTANCES_H
