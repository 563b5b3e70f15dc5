#include "vxk/dtype/ComponentRelation.h"

#include "env/FunctionLogger.h"
#include "env/QelaException.h"
#include "fwk/dtype/StringValue.h"
#include "vxk/dtype/ComponentUtil.h"

#include <cstring>
#include <typeinfo>

namespace vxk::dtype {

using computl::Util;
using fwk::dtype::Component;
using fwk::dtype::OID;
using fwk::dtype::TopLevelSystem;

AttributeNameEntry const ComponentRelation::attributeNames[] = {
    {relattr::COMP_REF1, "compRef1"},
    {relattr::COMP_TYPE1, "compType1"},
    {relattr::COMP_REF2, "compRef2"},
    {relattr::COMP_TYPE2, "compType2"},
    {relattr::RELATION_OID, "componentRelationOid"},
    {relattr::TOP_LEVEL_SYSTEM_OID, "topLevelSystemOid"},
};
int const ComponentRelation::numAttributes = sizeof(attributeNames) / sizeof(attributeNames[0]);

namespace {

// The run-time type name of the object, without terminator.
fwk::dtype::StringValue* typeNameValue(Component& component) {
    char const* name = typeid(component).name();
    return Util::makeStringValue(reinterpret_cast<unsigned char const*>(name), static_cast<int>(std::strlen(name)));
}

} // namespace

ComponentRelation::ComponentRelation(OID oid, TopLevelSystem* system) : StorageComponent(oid, system) {}

ComponentRelation::ComponentRelation(OID oid, bool componentFlag, TopLevelSystem* system)
    : StorageComponent(oid, componentFlag, system) {}

ComponentRelation::ComponentRelation(OID oid, TopLevelSystem* system, Component* first, Component* second)
    : StorageComponent(oid, system) {
    initializeComponentRelation(first, second);
}

ComponentRelation::~ComponentRelation() {}

void ComponentRelation::initializeComponentRelation(Component* first, Component* second) {
    env::FunctionLogger fl("ComponentRelation::initializeComponentRelation");
    QVK_VERIFY(first != nullptr && second != nullptr, fl.name(), "component is NULL");
    addAttribute(KEY_RELATION_OID, Util::makeOidStringValue(getOID()));
    TopLevelSystem* system = getTopLevelSystem();
    addAttribute(KEY_TOP_LEVEL_SYSTEM_OID, Util::makeOidStringValue(system != nullptr ? system->getOID() : OID()));
    addAttribute(KEY_COMP_REF1, Util::makeOidStringValue(first->getOID()));
    addAttribute(KEY_COMP_TYPE1, typeNameValue(*first));
    addAttribute(KEY_COMP_REF2, Util::makeOidStringValue(second->getOID()));
    addAttribute(KEY_COMP_TYPE2, typeNameValue(*second));
}

} // namespace vxk::dtype
