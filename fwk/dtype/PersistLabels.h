#ifndef FWK_DTYPE_PERSISTLABELS_H
#define FWK_DTYPE_PERSISTLABELS_H

// Element and attribute names of repository objects in the repository file. They are part of the
// persisted format: they must not change.

namespace fwk::dtype {

inline constexpr char OID_LABEL[] = "OID";
inline constexpr char TLSOID_LABEL[] = "TopLevelSystemOID";
inline constexpr char ATTR_LABEL[] = "Attribute";
inline constexpr char ATTR_FLAVOR[] = "AttributeKey";
inline constexpr char ATTR_BYTE_ARRAY[] = "ByteArray";
inline constexpr char ATTR_TRUE[] = "true";
inline constexpr char ATTR_FALSE[] = "false";

} // namespace fwk::dtype

#endif // FWK_DTYPE_PERSISTLABELS_H
