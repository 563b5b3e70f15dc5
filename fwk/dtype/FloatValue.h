#ifndef FWK_DTYPE_FLOATVALUE_H
#define FWK_DTYPE_FLOATVALUE_H

// A scalar floating-point attribute (kind 2). Threads: see Attribute.h.

#include "fwk/dtype/ValueAttribute.h"

namespace fwk::dtype {

class FloatValue : public ValueAttribute {
public:
    explicit FloatValue(double value);
    ~FloatValue() override;
};

} // namespace fwk::dtype

#endif // FWK_DTYPE_FLOATVALUE_H
