#include "fwk/dvapi/ObjectEventSet.h"

namespace fwk::dvapi {

ObjectEventSet::ObjectEventSet() : m_TransactionId(), m_DiscoveryMode(false) {}

ObjectEventSet::ObjectEventSet(TransactionId& id) : m_TransactionId(id), m_DiscoveryMode(false) {}

std::string ObjectEventSet::toStr(int /*level*/) const {
    std::string text = "      ObjectEventSet: trans = " + m_TransactionId.toStr() + "\n";
    for (ObjectEvent const& event : m_Events)
        text += "        " + event.toStr(0) + "\n";
    return text;
}

} // namespace fwk::dvapi
