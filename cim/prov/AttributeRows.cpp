#include "cim/prov/AttributeRows.h"

#include "env/System.h"
#include "fwk/dtype/RepositoryObject.h"

namespace cim::prov::kit {

void AttributeTexts::read(fwk::dtype::RepositoryObject& object, int id) {
    m_Texts[id] = object.getValueAttributeStr(id);
}

bool AttributeTexts::readIfAny(fwk::dtype::RepositoryObject& object, int id) {
    if (object.getValueAttributePermissive(id) == nullptr)
        return false;
    m_Texts[id] = object.getValueAttributeStr(id);
    return true;
}

const std::string& AttributeTexts::text(int id) const {
    static const std::string none;
    auto const found = m_Texts.find(id);
    return found != m_Texts.end() ? found->second : none;
}

long long AttributeTexts::number(int id) const {
    return env::System::stringToLongLong(text(id));
}

} // namespace cim::prov::kit
