#ifndef FWK_DTYPE_REFERENCEVALUE_H
#define FWK_DTYPE_REFERENCEVALUE_H

// A reference from one repository object to another: a byte string holding the other's OID.
// Threads: see Attribute.h.

#include "fwk/dtype/OID.h"
#include "fwk/dtype/ValueAttribute.h"

#include <string>

namespace fwk::dtype {

class ReferenceValue : public ValueAttribute {
public:
    explicit ReferenceValue(OID oid);
    // Reference to the OID of these bytes.
    ReferenceValue(unsigned char* data, int len);
    ~ReferenceValue() override;

    // The referenced OID; throws code 1 "Non-string attribute type" if the value is no longer a
    // byte string.
    OID getReferenceOID() const;
    // The plain text form of the referenced OID ("nul" for an empty one); `indent` is ignored.
    std::string toStr(int indent) const override;
};

} // namespace fwk::dtype

#endif // FWK_DTYPE_REFERENCEVALUE_H
