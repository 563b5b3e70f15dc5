/*
 * Builds, reads, changes, compares and prints a value whose content sits in one of three members:
 * a text, a list of texts or a shared instance pointer. The type code and the collection flag
 * together decide which member counts, so readers and writers test them before touching content.
 * The copying readers go through the borrowing ones, which keeps each shape check in one place.
 * Refusals leave through one throwing helper, and their kind and context let a caller tell a value
 * that is not set from real misuse.
 */
#include "cim/adap/CimValue.h"

#include "cim/adap/CimInstance.h"
#include "env/QelaException.h"
#include "env/Trace.h"
#include "env/Hex.h"

#include <cctype>
#include <sstream>

namespace cim::adap {

namespace {

// The caller passes its own __LINE__, since the macro used in here would name this helper's line
// for each refusal.
[[noreturn]] void refuse(CimValueError::Kind kind, const char* context, const char* message, unsigned int line) {
    throw CimValueError(kind, context, message, line, __FILE__);
}

constexpr char NOT_SINGLE[] =
    "Attempt to get single value on uninitialized CimValue or instance CimValue.";
constexpr char NOT_COLLECTION[] =
    "Attempt to get collection value on uninitialized CimValue or instance CimValue.";
constexpr char SET_COLLECTION_IN_SINGLE[] =
    "Attempt to set a collection in a singular CimValue or instance CimValue.";

} // namespace

CimValue::CimValue() : m_IsCollection(false), m_Type(NUL) {}

CimValue::CimValue(CimValueType type) : m_IsCollection(false), m_Type(type) {}

CimValue::CimValue(std::string text, CimValueType type)
    : m_IsCollection(false), m_Value(std::move(text)), m_Type(type) {}

// With type INSTANCE this makes an INSTANCE collection, a shape the text readers, the instance
// reader and the writers all refuse.
CimValue::CimValue(std::vector<std::string> texts, CimValueType type)
    : m_IsCollection(true), m_Values(std::move(texts)), m_Type(type) {}

CimValue::CimValue(std::shared_ptr<CimInstance> instance)
    : m_IsCollection(false), m_Type(INSTANCE), m_EmbeddedInstance(std::move(instance)) {}

// Taking over the pointer needs the complete CimInstance type for its deleter; the header only
// declares the class, so the body has to be here.
CimValue::CimValue(std::unique_ptr<CimInstance> instance)
    : m_IsCollection(false), m_Type(INSTANCE), m_EmbeddedInstance(std::move(instance)) {}

std::string CimValue::getValue() const {
    return text();
}

const std::string& CimValue::text() const {
    // Tested before the collection flag, so an INSTANCE collection is reported as NO_VALUE, not as
    // NOT_SINGLE.
    if (m_Type == NUL || m_Type == INSTANCE)
        refuse(CimValueError::Kind::NO_VALUE, "CimValue::getValue", NOT_SINGLE, __LINE__);
    if (m_IsCollection)
        refuse(CimValueError::Kind::NOT_SINGLE, "CimValue::getValue", "Attempt to get Collection value as single value", __LINE__);
    return m_Value;
}

CimValueError::CimValueError(Kind kind, const char* context, const char* message, unsigned int line,
                             const char* file)
    : env::QelaException(context, 1, message, line, file), m_Kind(kind) {}

CimValueError::~CimValueError() = default;

// The kind alone is not enough: valueCollection and isCollection also raise NO_VALUE, under other
// contexts. The context compared here must stay the same text that text() passes to refuse, or a
// missing key would no longer be recognised.
bool CimValue::isNoValueRead(const env::QelaException& e) {
    auto const* refusal = dynamic_cast<const CimValueError*>(&e);
    return refusal != nullptr && refusal->kind() == CimValueError::Kind::NO_VALUE &&
           refusal->getContext() == "CimValue::getValue";
}

std::vector<std::string> CimValue::getValueCollection() const {
    return valueCollection();
}

const std::vector<std::string>& CimValue::valueCollection() const {
    if (m_Type == NUL || m_Type == INSTANCE)
        refuse(CimValueError::Kind::NO_VALUE, "CimValue::getCollectionValue", NOT_COLLECTION, __LINE__);
    if (!m_IsCollection)
        refuse(CimValueError::Kind::NOT_COLLECTION, "CimValue::getCollectionValue", "Attempt to get single value as collection value",
               __LINE__);
    return m_Values;
}

std::shared_ptr<CimInstance> CimValue::getSharedEmbeddedInstance() const {
    if (m_Type != INSTANCE)
        refuse(CimValueError::Kind::NO_INSTANCE, "CimValue::getValue",
               "Attempt to get EmbeddedInstance on uninitialized or non-INSTANCE type CimValue.",
               __LINE__);
    if (m_IsCollection)
        refuse(CimValueError::Kind::NOT_SINGLE, "CimValue::getValue", "Attempt to get EmbeddedInstance value as collection value",
               __LINE__);
    return m_EmbeddedInstance;
}

// The temporary shared pointer ends with this statement; the raw pointer stays good because
// m_EmbeddedInstance still holds the instance.
CimInstance* CimValue::getEmbeddedInstance() const { return getSharedEmbeddedInstance().get(); }

bool CimValue::isCollection() const {
    // Unlike isEmpty, this throws on a value that is not set, so test isNul first where that can
    // happen.
    if (m_Type == NUL)
        refuse(CimValueError::Kind::NO_VALUE, "CimValue::isCollection",
               "Attempt to call isCollection value on uninitialized CimValue", __LINE__);
    return m_IsCollection;
}

bool CimValue::isEmpty() const {
    if (m_Type == NUL)
        return true;
    if (m_Type == INSTANCE && !m_IsCollection)
        return m_EmbeddedInstance == nullptr;
    if (m_IsCollection)
        return m_Values.empty();
    return m_Value.empty();
}

std::string CimValue::toStr(bool verbose) const {
    std::string text;
    if (verbose) {
        // The range check protects the table lookup below: a code cast from an outside integer,
        // such as 21, prints "?" instead of reading past the names.
        int const code = static_cast<int>(m_Type);
        text += "Type=";
        text += (code >= 0 && code < VALUE_TYPE_COUNT) ? ValueTypeStrings[code] : "?";
        text += "; Data=";
    }
    if (m_Type == INSTANCE) {
        text += m_EmbeddedInstance != nullptr ? m_EmbeddedInstance->toStr("") : "NULL CimInstance";
    } else if (m_IsCollection) {
        text += "[";
        for (std::size_t i = 0; i < m_Values.size(); ++i) {
            if (i > 0)
                text += ",";
            text += m_Values[i];
        }
        text += "]";
    } else {
        text += m_Value;
    }
    return text;
}

bool CimValue::operator==(const CimValue& other) const {
    // Decided before the flag and the content, so neither can make two NUL values differ.
    if (m_Type == NUL && other.m_Type == NUL)
        return true;
    if (m_Type != other.m_Type || m_IsCollection != other.m_IsCollection)
        return false;
    if (m_IsCollection)
        return m_Values == other.m_Values;
    if (m_Type == INSTANCE)
        return m_EmbeddedInstance == other.m_EmbeddedInstance;
    return m_Value == other.m_Value;
}

// This is a match, not an equality: a collection of "1" and "2" matches a single "2" of the same
// type, though operator== tells them apart. An empty collection has no text to offer and matches
// nothing but a NUL value, not even another empty collection.
bool CimValue::compare(const CimValue& other) const {
    if (m_Type == NUL || other.m_Type == NUL)
        return true;
    if (m_Type != other.m_Type)
        return false;
    if (m_Type == INSTANCE)
        return m_EmbeddedInstance == other.m_EmbeddedInstance;
    // A single value is treated as a list of one, so the loops below serve all mixes of shapes.
    std::vector<std::string> const mine = m_IsCollection ? m_Values : std::vector<std::string>{m_Value};
    std::vector<std::string> const theirs =
        other.m_IsCollection ? other.m_Values : std::vector<std::string>{other.m_Value};
    for (auto const& a : mine)
        for (auto const& b : theirs)
            if (a == b)
                return true;
    return false;
}

void CimValue::setValue(std::string text, CimValueType type) {
    // Only the shape is guarded: a single value may change its type here, for example from UINT8
    // to STRING.
    if (m_Type != NUL && (m_IsCollection || m_Type == INSTANCE))
        refuse(CimValueError::Kind::NOT_WRITABLE, "CimValue::setValue",
               "Attempt to set single value on a collection CimValue or instance CimValue.",
               __LINE__);
    m_Type = type;
    m_IsCollection = false;
    m_Value = std::move(text);
}

void CimValue::setValueCollection(std::vector<std::string> texts, CimValueType type) {
    if (m_Type != NUL && (!m_IsCollection || m_Type == INSTANCE))
        refuse(CimValueError::Kind::NOT_WRITABLE, "CimValue::setCollectionValue", SET_COLLECTION_IN_SINGLE, __LINE__);
    m_Type = type;
    m_IsCollection = true;
    m_Values = std::move(texts);
}

void CimValue::addValue(std::string text, CimValueType type) {
    if (m_Type == NUL) {
        m_Type = type;
        m_IsCollection = true;
        // Replaces the list instead of appending, so texts that a NUL value was built with do not
        // survive.
        m_Values.assign(1, std::move(text));
        return;
    }
    if (!m_IsCollection || m_Type == INSTANCE)
        refuse(CimValueError::Kind::NOT_WRITABLE, "CimValue::addValue", SET_COLLECTION_IN_SINGLE, __LINE__);
    // One type code covers the whole list, so an element of another type cannot be taken in.
    if (m_Type != type)
        refuse(CimValueError::Kind::NOT_WRITABLE, "CimValue::addValue",
               "Attempt to set a different type in a collection than defined or instance CimValue.",
               __LINE__);
    m_Values.push_back(std::move(text));
}

unsigned char CimValue::hexStrToUChar(const std::string& pair) {
    // The length is tested before the digits, so a lone character gives 0 even when it is not
    // hexadecimal.
    if (pair.size() != 2)
        return 0;
    unsigned int result = 0;
    for (char c : pair) {
        int const nibble = env::hexDigitValue(c);
        if (nibble < 0)
            refuse(CimValueError::Kind::NOT_HEX, "CimValue::hexStrToUChar", "Attempt to traslate a non-hex string as hex",
                   __LINE__);
        // The first character is the high half: "3C" gives 3, then 3 * 16 + 12 = 60.
        result = result * 16 + static_cast<unsigned int>(nibble);
    }
    return static_cast<unsigned char>(result);
}

std::unique_ptr<unsigned char[]> CimValue::getUCharValue(unsigned int& length) const {
    std::vector<unsigned char> bytes;
    // The extra one leaves room for an odd last character: "3C3" needs 3 / 2 + 1 = 2 bytes, 60 and
    // 0.
    bytes.reserve(m_Value.size() / 2 + 1);
    try {
        for (std::size_t pos = 0; pos < m_Value.size(); pos += 2)
            bytes.push_back(hexStrToUChar(m_Value.substr(pos, 2)));
    } catch (env::QelaException&) {
        env::Trace::traceErrorFormat(
            "%s: attemped to convert an incompatible string to an unsigned char[]: %s",
            "CimValue::getUCharValue", m_Value.c_str());
        return nullptr;
    }
    // An empty text gives a non-null array with length 0, so a null result means a failed
    // conversion and not an absence of bytes.
    std::unique_ptr<unsigned char[]> result(new unsigned char[bytes.size()]);
    for (std::size_t i = 0; i < bytes.size(); ++i)
        result[i] = bytes[i];
    length = static_cast<unsigned int>(bytes.size());
    return result;
}

void CimValue::addStringToVectorByChar(std::vector<std::string>& out, const std::string& text) {
    out.reserve(out.size() + text.size());
    // The inner cast matters where char is signed: byte 0xC3 would otherwise widen from -61 to a
    // huge number instead of giving "195".
    for (char c : text)
        out.push_back(std::to_string(static_cast<unsigned int>(static_cast<unsigned char>(c))));
}

} // namespace cim::adap
