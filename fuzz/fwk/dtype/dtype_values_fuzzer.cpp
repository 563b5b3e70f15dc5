// Feeds arbitrary bytes to the text handling of the value types: tokenizing, binary digits,
// trimmed text values, byte strings, their ordering, updates and text forms.

#include "fwk/dtype/OID.h"
#include "fwk/dtype/UtilDtype.h"
#include "fwk/dtype/ValueAttribute.h"
#include "fwk/dvapi/DeviceAdapterIntf.h"
#include "env/QelaException.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The repository's restore factory, which every program linking the repository defines: this
// target restores no objects.
fwk::dtype::RepositoryObject* fwk::dvapi::DeviceAdapterIntf::getObjectInstance(std::string) {
    return nullptr;
}

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size) {
    if (size == 0)
        return 0;
    // First byte: how many of the following bytes are delimiters (at most 4).
    std::size_t const delimiterCount = data[0] % 5;
    std::size_t const offset = 1 + (delimiterCount < size - 1 ? delimiterCount : size - 1);
    std::string const delimiters(reinterpret_cast<char const*>(data + 1), offset - 1);
    std::string const text(reinterpret_cast<char const*>(data + offset), size - offset);

    (void)fwk::utl::UtilDtype::tokenize(text, delimiters);
    (void)fwk::utl::UtilDtype::binaryTodecimal(text);

    std::vector<unsigned char> bytes(text.begin(), text.end());
    int const len = static_cast<int>(bytes.size());
    fwk::dtype::OID oid(bytes.data(), len);
    (void)oid.toStr(true);
    (void)oid.toStr(false);

    fwk::dtype::ValueAttribute trimmed(text.c_str());
    fwk::dtype::ValueAttribute raw(bytes.data(), len);
    std::vector<char> buffer(text.begin(), text.end());
    buffer.push_back('\0');
    fwk::dtype::ValueAttribute sized(buffer.data(), len / 2 + (len > 0 ? 1 : 0));
    (void)trimmed.toStr(2);
    (void)raw.getStrValue(true);
    (void)sized.toStr(0);
    (void)(trimmed < raw);
    (void)(raw < sized);
    try {
        sized.applyUpdate(&trimmed);  // same kind: taken over
        raw.applyUpdate(&trimmed);    // another kind: refused
    } catch (env::QelaException const&) {
    }
    return 0;
}
