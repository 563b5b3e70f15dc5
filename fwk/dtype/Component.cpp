#include "fwk/dtype/Component.h"

#include "fwk/dtype/Attribute.h"
#include "fwk/dtype/DevicePlaceHolder.h"
#include "fwk/dtype/TopLevelSystem.h"
#include "env/CatchConvention.h"
#include "env/Lock.h"
#include "env/QelaException.h"

#include <memory>

namespace fwk::dtype {

// ---- Component ----

Component::Component() : RepositoryObject(), m_ComponentFlag(false) {}

Component::Component(OID oid, bool componentFlag, TopLevelSystem* system)
    : RepositoryObject(oid), m_ComponentFlag(componentFlag) {
    m_TopLevelSystem = system;
}

TopLevelSystem* Component::getTopLevelSystem() { return m_TopLevelSystem; }

Component* Component::returnDeepCopy(OID oid, bool componentFlag, TopLevelSystem* system) {
    return new Component(oid, componentFlag, system);
}

Component* Component::deepCopy(bool attributeless) {
    static char const* const CONTEXT = "Component::deepCopy";
    return env::catchConvention(QVK_CALL_SITE(CONTEXT), [&]() {
        std::unique_ptr<Component> copy(returnDeepCopy(getOID(), m_ComponentFlag, getTopLevelSystem()));
        QVK_VERIFY(copy != nullptr, CONTEXT, "Memory allocation failed");
        env::Lock lock(&m_Mutex);
        copy->m_Deleted = m_Deleted;
        if (!attributeless) {
            for (auto const& entry : m_Attributes) {
                if (entry.second != nullptr)
                    copy->m_Attributes[entry.first] = entry.second->deepCopy();
            }
        }
        return copy.release();
    });
}

// ---- TopLevelSystem ----

TopLevelSystem::TopLevelSystem() : Component() {}

TopLevelSystem::TopLevelSystem(OID oid) : Component(oid, true, this) {}

TopLevelSystem* TopLevelSystem::getTopLevelSystem() { return this; }

std::string TopLevelSystem::getSystemName() { return std::string(); }

// ---- DevicePlaceHolder ----

DevicePlaceHolder::DevicePlaceHolder(OID oid, std::type_info const& type, TopLevelSystem* system)
    : ObjectIdentity(oid), m_TopLevelSystem(system), m_Type(&type) {}

} // namespace fwk::dtype
