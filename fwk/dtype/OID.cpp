#include "fwk/dtype/OID.h"

#include "env/CatchConvention.h"
#include "fwk/dtype/UtilDtype.h"

#include <cstring>

namespace fwk::dtype {

OID::OID() : m_Data(nullptr), m_DataLen(0) {}

OID::OID(unsigned char const* data, int len) : m_Data(nullptr), m_DataLen(0) {
    makeOidData(data, len);
}

OID::OID(char const* data, int len) : m_Data(nullptr), m_DataLen(0) {
    makeOidData(reinterpret_cast<unsigned char const*>(data), len);
}

OID::OID(unsigned char* data, int len) : m_Data(nullptr), m_DataLen(0) {
    makeOidData(data, len);
}

OID::OID(char* data, int len) : m_Data(nullptr), m_DataLen(0) {
    makeOidData(reinterpret_cast<unsigned char const*>(data), len);
}

OID::OID(OID const& other) : m_Data(nullptr), m_DataLen(0) {
    makeOidData(other.m_Data, other.m_DataLen);
}

OID& OID::operator=(OID const& other) {
    if (this == &other)
        return *this;
    if (m_Data != m_Inline)
        delete[] m_Data;
    m_Data = nullptr;
    m_DataLen = 0;
    makeOidData(other.m_Data, other.m_DataLen);
    return *this;
}

OID::~OID() {
    if (m_Data != m_Inline)
        delete[] m_Data;
}

void OID::makeOidData(unsigned char const* data, int len) {
    // A negative length is treated as none: the null identifier.
    m_DataLen = len > 0 ? len : 0;
    m_Data = nullptr;
    if (m_DataLen > 0) {
        m_Data = m_DataLen <= INLINE_BYTES ? m_Inline : new unsigned char[m_DataLen];
        std::memcpy(m_Data, data, static_cast<std::size_t>(m_DataLen));
    }
}

bool OID::operator<(OID const& rhs) const {
    if (m_DataLen == 0 && rhs.m_DataLen == 0)
        return false;
    if (m_DataLen < rhs.m_DataLen)
        return true;
    if (m_DataLen > rhs.m_DataLen)
        return false;
    return std::memcmp(m_Data, rhs.m_Data, static_cast<std::size_t>(m_DataLen)) < 0;
}

std::string OID::toStr(bool hex) const {
    return env::catchConvention(QVK_CALL_SITE("OID::toStr"), [&]() -> std::string {
        if (isNull())
            return "nul";
        return utl::UtilDtype::toStr(m_Data, m_DataLen, hex);
    });
}

} // namespace fwk::dtype
