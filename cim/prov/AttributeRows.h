#ifndef CIM_PROV_ATTRIBUTEROWS_H
#define CIM_PROV_ATTRIBUTEROWS_H

// Attribute rows: the kit's rows for the commonest property of all, one attribute of a stored
// object shown as its text when a condition holds. A class writes them as one table (property,
// CIM type, attribute id, condition); its snapshot copies, under the read hold, the attribute of
// every row whose condition holds (readAttributes), and the rows made from the table
// (propertyRows) answer the copied texts. A row whose attribute was not copied leaves its property
// out.
//
// Failures: copying an attribute the object lacks throws the repository's lookup failure
// (env::QelaException code 1), except for rows marked optional, which then leave the property out.
// Threads: as the kit; the texts belong to the snapshot.

#include "cim/adap/CimValue.h"
#include "cim/prov/ProviderKit.h"
#include "fwk/dtype/RepositoryObject.h"

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace cim::prov::kit {

// The texts of the attributes of one stored object that a snapshot copied.
class AttributeTexts {
public:
    // Copies attribute `id` of `object` as text; a missing attribute throws the repository's
    // lookup failure.
    void read(fwk::dtype::RepositoryObject& object, int id);
    // The same, through a hold of the object's mutex the caller has.
    void read(fwk::dtype::RepositoryObject::ScalarReads& reads, int id);
    // Copies attribute `id` when `object` holds it as a value; false (nothing copied) otherwise.
    bool readIfAny(fwk::dtype::RepositoryObject& object, int id);
    bool has(int id) const { return find(id) != nullptr; }
    // The copied text of `id` (borrowed, valid while the texts are unchanged), or null when none was
    // copied.
    const std::string* find(int id) const;
    // The copied text of `id`; empty when none was copied.
    const std::string& text(int id) const;
    // The leading decimal integer of the copied text (0 when none was copied).
    long long number(int id) const;

private:
    // The text of `id`, made empty when none was copied yet.
    std::string& slot(int id);

    // (id, text) pairs in ascending id order: a snapshot's texts are read back once per row, when
    // its instance is made, and an array keeps them in a few cache lines.
    std::vector<std::pair<int, std::string>> m_Texts;
};

// One attribute row. `when` (null: always) is asked under the read hold over the snapshot as far
// as the class filled it before the rows are copied; an `optional` row leaves its property out
// when the object lacks the attribute instead of failing.
template <typename Snapshot>
struct AttributeRow {
    const char* property;
    cim::adap::CimValueType type;
    int id;
    bool (*when)(const Snapshot&) = nullptr;
    bool optional = false;
};

// Copies into `texts` the attribute of every row of `table` whose condition holds for `snapshot`,
// under one hold of the object's mutex (the conditions read the snapshot only).
template <typename Snapshot>
void readAttributes(fwk::dtype::RepositoryObject& object, Rows<AttributeRow<Snapshot>> table,
                    const Snapshot& snapshot, AttributeTexts& texts) {
    fwk::dtype::RepositoryObject::ScalarReads reads(object);
    for (AttributeRow<Snapshot> const& row : table) {
        if (row.when != nullptr && !row.when(snapshot))
            continue;
        if (row.optional)
            texts.readIfAny(object, row.id);
        else
            texts.read(reads, row.id);
    }
}

// The property rows of `table`, reading the snapshot's member `texts`: each answers its
// attribute's copied text, or nothing when it was not copied.
template <typename Snapshot>
std::vector<PropertyRow<Snapshot>> propertyRows(Rows<AttributeRow<Snapshot>> table, AttributeTexts Snapshot::*texts) {
    std::vector<PropertyRow<Snapshot>> result;
    for (AttributeRow<Snapshot> const& row : table) {
        int const id = row.id;
        result.push_back({row.property, row.type, [texts, id](const Snapshot& s) -> Value {
                              const std::string* copied = (s.*texts).find(id);
                              return copied != nullptr ? Value(*copied) : Value();
                          }});
    }
    return result;
}

// `first` followed by `second`: a class's computed rows and its attribute rows as one list.
template <typename Snapshot>
std::vector<PropertyRow<Snapshot>> joined(std::vector<PropertyRow<Snapshot>> first,
                                          const std::vector<PropertyRow<Snapshot>>& second) {
    first.insert(first.end(), second.begin(), second.end());
    return first;
}
// The same with a constant array of rows (rows(array)) on either side.
template <typename Snapshot>
std::vector<PropertyRow<Snapshot>> joined(Rows<PropertyRow<Snapshot>> first,
                                          const std::vector<PropertyRow<Snapshot>>& second) {
    return joined(std::vector<PropertyRow<Snapshot>>(first.begin(), first.end()), second);
}
template <typename Snapshot>
std::vector<PropertyRow<Snapshot>> joined(std::vector<PropertyRow<Snapshot>> first, Rows<PropertyRow<Snapshot>> second) {
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

// A view of a vector of rows (the vector must outlive the view).
template <typename Row>
Rows<Row> rows(const std::vector<Row>& list) {
    return Rows<Row>{list.data(), list.size()};
}

} // namespace cim::prov::kit

#endif // CIM_PROV_ATTRIBUTEROWS_H
