#ifndef FWK_DVAPI_OBJECTEVENT_H
#define FWK_DVAPI_OBJECTEVENT_H

// One change carried by an update transaction: an object created, modified, deleted, discovered,
// or an informational object (a controller event record), with the run-time type name of the
// object's class. An event points at objects and never frees them; copies point at the same
// objects. What becomes of the objects is decided by the commit (see EventDistributor.h).
//
// Threads: a plain value; the event distributor guards the sets that hold events.

#include <string>

namespace fwk {
namespace dtype {
class RepositoryObject;
}

namespace dvapi {

// Event type codes (stable: listeners, dumps and traces use them).
enum ObjectEventType {
    OBJECT_EVENT_NONE = 0,
    OBJECT_CREATED = 1,
    OBJECT_MODIFIED = 2,
    OBJECT_DELETED = 3,
    OBJECT_DISCOVERED = 4,
    OBJECT_INFORMATIONAL = 5
};

class ObjectEvent {
public:
    // An event of `eventType` for `repObj`, typed by repObj's class. A null object fails the check
    // "Invalid input repObj" (env::QelaException code 1, context "ObjectEvent constructor").
    ObjectEvent(int eventType, fwk::dtype::RepositoryObject* repObj);
    // A modification: `repObj` carries the new values, `repObjOld` is the object it changes; the
    // type name is repObjOld's. A null old object fails the check "Invalid input repObjOld"; the
    // new object is not checked.
    ObjectEvent(fwk::dtype::RepositoryObject* repObj, fwk::dtype::RepositoryObject* repObjOld);
    ObjectEvent(ObjectEvent const& other) = default;
    ObjectEvent& operator=(ObjectEvent const& other) = default;
    virtual ~ObjectEvent() = default;

    fwk::dtype::RepositoryObject* getRepObj() const { return m_RepObj; }
    fwk::dtype::RepositoryObject* getRepObjOld() const { return m_RepObjOld; }
    virtual int getEventType() const { return m_EventType; }
    virtual std::string getObjType() const { return m_ObjType; }
    // Replaces the old object (the commit sets it to a copy of the stored state).
    void setRepObjOld(fwk::dtype::RepositoryObject* repObjOld) { m_RepObjOld = repObjOld; }

    // "None", "Created", "Modified", "Deleted", "Discovered", "Informational", or
    // "INVALID EVENT TYPE" for any other code.
    static std::string eventTypeToStr(int eventType);
    virtual std::string eventTypeToStr() const { return eventTypeToStr(m_EventType); }
    // "<type name after its last ':'>  <event type text>  <OID hex form>"; the argument is unused.
    virtual std::string toStr(int level) const;

private:
    fwk::dtype::RepositoryObject* m_RepObj;
    fwk::dtype::RepositoryObject* m_RepObjOld;
    int m_EventType;
    std::string m_ObjType;
};

} // namespace dvapi
} // namespace fwk

#endif // FWK_DVAPI_OBJECTEVENT_H
