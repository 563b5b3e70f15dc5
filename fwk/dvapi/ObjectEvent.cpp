#include "fwk/dvapi/ObjectEvent.h"

#include "env/QelaException.h"
#include "fwk/dtype/RepositoryObject.h"

#include <typeinfo>

namespace fwk::dvapi {

ObjectEvent::ObjectEvent(int eventType, fwk::dtype::RepositoryObject* repObj)
    : m_RepObj(repObj), m_RepObjOld(nullptr), m_EventType(eventType) {
    QVK_VERIFY(repObj != nullptr, "ObjectEvent constructor", "Invalid input repObj");
    m_ObjType = typeid(*repObj).name();
}

ObjectEvent::ObjectEvent(fwk::dtype::RepositoryObject* repObj,
                         fwk::dtype::RepositoryObject* repObjOld)
    : m_RepObj(repObj), m_RepObjOld(repObjOld), m_EventType(OBJECT_MODIFIED) {
    QVK_VERIFY(repObjOld != nullptr, "ObjectEvent constructor", "Invalid input repObjOld");
    m_ObjType = typeid(*repObjOld).name();
}

std::string ObjectEvent::eventTypeToStr(int eventType) {
    switch (eventType) {
    case OBJECT_EVENT_NONE: return "None";
    case OBJECT_CREATED: return "Created";
    case OBJECT_MODIFIED: return "Modified";
    case OBJECT_DELETED: return "Deleted";
    case OBJECT_DISCOVERED: return "Discovered";
    case OBJECT_INFORMATIONAL: return "Informational";
    default: return "INVALID EVENT TYPE";
    }
}

std::string ObjectEvent::toStr(int /*level*/) const {
    std::string type = m_ObjType;
    std::string::size_type colon = type.rfind(':');
    if (colon != std::string::npos)
        type = type.substr(colon + 1);
    // A modification may carry no new object; its old object then names the OID.
    fwk::dtype::RepositoryObject* obj = m_RepObj != nullptr ? m_RepObj : m_RepObjOld;
    std::string oid = obj != nullptr ? obj->getOID().toStr(true) : fwk::dtype::OID().toStr(true);
    return type + "  " + eventTypeToStr() + "  " + oid;
}

} // namespace fwk::dvapi
