#ifndef FWK_DVAPI_OBJECTEVENTSET_H
#define FWK_DVAPI_OBJECTEVENTSET_H

// The events of one update transaction, in delivery order, with the transaction's id and its
// discovery-mode flag (while set, creations are recorded as discoveries).
//
// Threads: a plain value; the event distributor guards the sets it keeps.

#include "fwk/dvapi/ObjectEvent.h"
#include "fwk/dvapi/TransactionId.h"

#include <string>
#include <vector>

namespace fwk::dvapi {

class ObjectEventSet {
public:
    // Walks the events of a set from the first; adding events invalidates it.
    class KeyIterator {
    public:
        KeyIterator(std::vector<ObjectEvent>::const_iterator current,
                    std::vector<ObjectEvent>::const_iterator end)
            : m_Current(current), m_End(end) {}
        bool hasNext() const { return m_Current != m_End; }
        // The current event; moves on. Precondition: hasNext().
        ObjectEvent const& next() { return *m_Current++; }

    private:
        std::vector<ObjectEvent>::const_iterator m_Current;
        std::vector<ObjectEvent>::const_iterator m_End;
    };

    // Empty, with a new transaction id (the counter advances); discovery mode off.
    ObjectEventSet();
    // Empty, for the given id; discovery mode off.
    explicit ObjectEventSet(TransactionId& id);
    ObjectEventSet(ObjectEventSet const& other) = default;
    ObjectEventSet& operator=(ObjectEventSet const& other) = default;
    ObjectEventSet(ObjectEventSet&& other) = default;
    ObjectEventSet& operator=(ObjectEventSet&& other) = default;
    ~ObjectEventSet() = default;

    TransactionId getTransactionId() const { return m_TransactionId; }
    // Appends a copy of the event.
    void addEvent(ObjectEvent& event) { m_Events.push_back(event); }
    void setDiscoveryMode(bool enabled) { m_DiscoveryMode = enabled; }
    bool isDiscoveryModeEnabled() const { return m_DiscoveryMode; }
    KeyIterator keyIterator() const { return KeyIterator(m_Events.begin(), m_Events.end()); }

    // The events themselves, for the commit.
    std::vector<ObjectEvent>& events() { return m_Events; }
    std::vector<ObjectEvent> const& events() const { return m_Events; }

    // "      ObjectEventSet: trans = <id>\n", then per event eight blanks, its line and "\n".
    // The argument is unused.
    std::string toStr(int level) const;

private:
    TransactionId m_TransactionId;
    std::vector<ObjectEvent> m_Events;
    bool m_DiscoveryMode;
};

} // namespace fwk::dvapi

#endif // FWK_DVAPI_OBJECTEVENTSET_H
