#ifndef FWK_DTYPE_STRINGVALUE_H
#define FWK_DTYPE_STRINGVALUE_H

// A scalar text (kind 3) or byte string (kind 4) attribute; the one scalar class whose deep copy
// keeps its class. Threads: see Attribute.h.

#include "fwk/dtype/ValueAttribute.h"

#include <string>

namespace fwk::dtype {

class StringValue : public ValueAttribute {
public:
    // Text of `len` bytes including its zero (see ValueAttribute(char*, int)).
    StringValue(char* text, int len);
    // Trimmed text (see ValueAttribute(char const*)).
    explicit StringValue(char const* text);
    // Byte string.
    StringValue(unsigned char* data, int len);
    StringValue(StringValue const& other);
    ~StringValue() override;

    // toStr(0): the text, or a byte string's raw bytes.
    std::string getValue() const;

    using ValueAttribute::deepCopy;
    // A new StringValue copy, owned by the caller.
    StringValue* deepCopy() const override;
};

} // namespace fwk::dtype

#endif // FWK_DTYPE_STRINGVALUE_H
