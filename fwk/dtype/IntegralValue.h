#ifndef FWK_DTYPE_INTEGRALVALUE_H
#define FWK_DTYPE_INTEGRALVALUE_H

// A scalar integer attribute (kind 1); the class the repository file records integers by.
// Threads: see Attribute.h.

#include "fwk/dtype/ValueAttribute.h"

namespace fwk::dtype {

class IntegralValue : public ValueAttribute {
public:
    explicit IntegralValue(long long value);
    ~IntegralValue() override;
};

} // namespace fwk::dtype

#endif // FWK_DTYPE_INTEGRALVALUE_H
