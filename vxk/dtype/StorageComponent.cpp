#include "vxk/dtype/StorageComponent.h"

#include <cstring>

namespace vxk::dtype {

char const* attributeNameOf(AttributeNameEntry const* table, int count, int id) {
    for (int i = 0; i < count; ++i) {
        if (table[i].id == id)
            return table[i].name;
    }
    return "";
}

int attributeIdOf(AttributeNameEntry const* table, int count, char const* name) {
    if (name == nullptr)
        return -1;
    for (int i = 0; i < count; ++i) {
        if (std::strcmp(table[i].name, name) == 0)
            return table[i].id;
    }
    return -1;
}

} // namespace vxk::dtype
