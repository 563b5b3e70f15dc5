/*
 * Builds an identity with or without an OID, and lets setOID fill it only while it is null.
 */
#include "fwk/dtype/ObjectIdentity.h"

namespace fwk::dtype {

ObjectIdentity::ObjectIdentity() : m_OID(), m_BeingCommitted(false) {}

ObjectIdentity::ObjectIdentity(OID oid) : m_OID(oid), m_BeingCommitted(false) {}

ObjectIdentity::~ObjectIdentity() {}

void ObjectIdentity::setOID(OID oid) {
    if (m_OID.isNull())
        m_OID = oid;
}

} // namespace fwk::dtype
