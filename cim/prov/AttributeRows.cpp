/*
 * Stores and finds the copied texts of one object's attributes. The read functions fetch a text
 * and assign it through slot, which keeps ids sorted and unique; find needs that order for its
 * binary search, and text and number build on find.
 */
#include "cim/prov/AttributeRows.h"

#include "env/Lasting.h"
#include "env/System.h"
#include "fwk/dtype/RepositoryObject.h"

#include <algorithm>

namespace cim::prov::kit {

std::string& AttributeTexts::slot(int id) {
    // Rows copy their attributes mostly in ascending id order: the search starts from the end.
    if (m_Texts.empty() || m_Texts.back().first < id)
        return m_Texts.emplace_back(id, std::string()).second;
    // With ids 3 and 7 held, id 5 stops at 7 and is inserted before it; id 7 reuses its entry, so
    // a second read overwrites the first.
    auto const at = std::lower_bound(m_Texts.begin(), m_Texts.end(), id,
                                     [](std::pair<int, std::string> const& entry, int k) { return entry.first < k; });
    if (at != m_Texts.end() && at->first == id)
        return at->second;
    return m_Texts.emplace(at, id, std::string())->second;
}

void AttributeTexts::read(fwk::dtype::RepositoryObject& object, int id) {
    // Fetched before slot runs: if the lookup throws, no empty entry is left for has to report as
    // copied.
    std::string text = object.getValueAttributeStr(id);
    slot(id) = std::move(text);
}

void AttributeTexts::read(fwk::dtype::RepositoryObject::ScalarReads& reads, int id) {
    std::string text = reads.text(id);
    slot(id) = std::move(text);
}

bool AttributeTexts::readIfAny(fwk::dtype::RepositoryObject& object, int id) {
    if (object.getValueAttributePermissive(id) == nullptr)
        return false;
    std::string text = object.getValueAttributeStr(id);
    slot(id) = std::move(text);
    return true;
}

const std::string* AttributeTexts::find(int id) const {
    auto const at = std::lower_bound(m_Texts.begin(), m_Texts.end(), id,
                                     [](std::pair<int, std::string> const& entry, int k) { return entry.first < k; });
    return at != m_Texts.end() && at->first == id ? &at->second : nullptr;
}

const std::string& AttributeTexts::text(int id) const {
    // The empty result is returned by reference, so it must outlive the call.
    static const std::string& none = env::lastingObject<std::string>();
    const std::string* const copied = find(id);
    return copied != nullptr ? *copied : none;
}

long long AttributeTexts::number(int id) const {
    return env::System::stringToLongLong(text(id));
}

} // namespace cim::prov::kit
