/*
 * Stores one scalar as a kind, a cell and, for text and byte strings, an owned buffer whose length
 * is in the cell. The constructors fix the kind, and the readers check or switch on it before
 * touching the cell or buffer. Buffers are replaced through setBytes, which both deepCopy and
 * applyUpdate use; the other kinds just copy the cell. The typed subclasses at the end add little
 * state handling of their own and rely on this base. Nothing here takes a lock.
 */
#include "fwk/dtype/ValueAttribute.h"

#include "fwk/dtype/FloatValue.h"
#include "fwk/dtype/IntegralValue.h"
#include "fwk/dtype/ReferenceValue.h"
#include "fwk/dtype/StringValue.h"
#include "fwk/dtype/UtilDtype.h"
#include "env/CatchConvention.h"
#include "env/QelaException.h"
#include "env/Trace.h"

#include <cstdio>
#include <cstring>

namespace fwk::dtype {

namespace {

// Used by the trimming constructor only. A carriage return is not in the set and stays in the
// text.
bool isTrimmed(char c) { return c == ' ' || c == '\t' || c == '\n'; }

// Text and byte strings share the buffer-and-length form, so copying, comparing and length queries
// treat them alike.
bool isTextKind(int kind) {
    return kind == ValueAttribute::KIND_STRING || kind == ValueAttribute::KIND_BYTES;
}

} // namespace

ValueAttribute::ValueAttribute() : m_Kind(KIND_EMPTY), m_Cell(), m_Buffer(nullptr) {
    m_Cell.integer = 0;
}

ValueAttribute::ValueAttribute(long long value) : m_Kind(KIND_INTEGER), m_Cell(), m_Buffer(nullptr) {
    m_Cell.integer = value;
}

// Without this overload an int argument would be ambiguous between the long long and the double
// constructor.
ValueAttribute::ValueAttribute(int value) : ValueAttribute(static_cast<long long>(value)) {}

ValueAttribute::ValueAttribute(double value) : m_Kind(KIND_FLOAT), m_Cell(), m_Buffer(nullptr) {
    m_Cell.integer = 0;
    m_Cell.real = value;
}

// The stored length is `len`, not the length of the text: "abc" with 10 keeps 10 bytes, the rest
// zeros. "abcdef" with 4 is cut to "abc" and a zero. A null text gives a zero-filled buffer, and
// len <= 0 gives no buffer and length 0.
ValueAttribute::ValueAttribute(char* text, int len) : m_Kind(KIND_STRING), m_Cell(), m_Buffer(nullptr) {
    m_Cell.integer = 0;
    if (len <= 0)
        return;
    m_Cell.length = len;
    m_Buffer = new unsigned char[len]();
    if (text != nullptr) {
        // Copy the text and its zero, but never past the stated length: the last byte stays a
        // zero even when a caller's text is longer than it said.
        std::size_t const textLen = std::strlen(text) + 1;
        std::size_t const n = textLen < static_cast<std::size_t>(len) ? textLen : static_cast<std::size_t>(len);
        std::memcpy(m_Buffer, text, n);
        m_Buffer[len - 1] = 0;
    }
}

// A blank, "ab" and a line feed leave begin 1 and end 3, so n is 2 and the stored length 3,
// counting the zero. Null or all-blank text becomes a single zero byte with length 1.
ValueAttribute::ValueAttribute(char const* text) : m_Kind(KIND_STRING), m_Cell(), m_Buffer(nullptr) {
    m_Cell.integer = 0;
    std::size_t begin = 0;
    std::size_t end = text != nullptr ? std::strlen(text) : 0;
    while (begin < end && isTrimmed(text[begin]))
        ++begin;
    while (end > begin && isTrimmed(text[end - 1]))
        --end;
    std::size_t const n = end - begin;
    m_Cell.length = static_cast<int>(n + 1);
    // The trailing () zero-fills the buffer, which supplies the terminating zero that the copy
    // below does not bring.
    m_Buffer = new unsigned char[n + 1]();
    if (n > 0)
        std::memcpy(m_Buffer, text + begin, n);
}

// No zero is appended, so the bytes must be read by length. For a positive `len`, `data` must
// point to at least that many bytes.
ValueAttribute::ValueAttribute(unsigned char* data, int len) : m_Kind(KIND_BYTES), m_Cell(), m_Buffer(nullptr) {
    m_Cell.integer = 0;
    if (len <= 0)
        return;
    m_Cell.length = len;
    m_Buffer = new unsigned char[len];
    std::memcpy(m_Buffer, data, static_cast<std::size_t>(len));
}

// An identifier is held as a plain byte string, so the base comparison and copy work on it
// unchanged.
ValueAttribute::ValueAttribute(OID oid) : m_Kind(KIND_BYTES), m_Cell(), m_Buffer(nullptr) {
    m_Cell.integer = 0;
    int const len = oid.getDataLen();
    m_Cell.length = len;
    // A buffer is allocated for an empty OID as well.
    m_Buffer = new unsigned char[len > 0 ? len : 0];
    if (len > 0 && oid.getData() != nullptr)
        std::memcpy(m_Buffer, oid.getData(), static_cast<std::size_t>(len));
}

// Starts out empty with a null buffer, because the deepCopy call releases the current buffer
// before it takes the new content.
ValueAttribute::ValueAttribute(ValueAttribute const& other)
    : Attribute(other), m_Kind(KIND_EMPTY), m_Cell(), m_Buffer(nullptr) {
    m_Cell.integer = 0;
    deepCopy(&other);
}

ValueAttribute::~ValueAttribute() { release(); }

// Nulling the pointer makes a second call harmless. Kind and length are left alone, so every
// caller except the destructor must set them afterwards.
void ValueAttribute::release() {
    delete[] m_Buffer;
    m_Buffer = nullptr;
}

void ValueAttribute::setBytes(int kind, unsigned char const* data, int len) {
    // The new buffer is complete before the old one goes, so a failed allocation changes nothing.
    int const n = len > 0 ? len : 0;
    // `data` may be this object's own buffer: the bytes are copied out before the old buffer is
    // freed. A null `data` with a positive length leaves zeros.
    unsigned char* fresh = new unsigned char[n]();
    if (n > 0 && data != nullptr)
        std::memcpy(fresh, data, static_cast<std::size_t>(n));
    release();
    m_Buffer = fresh;
    m_Cell.integer = 0;
    m_Cell.length = n;
    m_Kind = kind;
}

long long ValueAttribute::getIntValue() const {
    QVK_VERIFY(m_Kind == KIND_INTEGER, "ValueAttribute::getIntValue", "Non-int attribute type");
    return m_Cell.integer;
}

// Gives plain decimal or plain hex, unlike toStr, which joins both for values above 9.
std::string ValueAttribute::getIntStrValue(bool hex) const {
    QVK_VERIFY(m_Kind == KIND_INTEGER, "ValueAttribute::getIntStrValue", "Non-int attribute type");
    return utl::UtilDtype::ll2str(m_Cell.integer, hex);
}

// The hex flag matters for integers and byte strings only. The bytes 0x01 0xAB read "01AB" without
// it and "01:AB" with it, so byte strings come out as hex digits either way. An empty attribute
// gives "".
std::string ValueAttribute::getStrValue(bool hex) const {
    switch (m_Kind) {
    case KIND_INTEGER:
        return getIntStrValue(hex);
    case KIND_FLOAT:
    case KIND_STRING:
        return toStr(0);
    case KIND_BYTES: {
        std::string text;
        char digits[4];
        for (int i = 0; i < m_Cell.length && m_Buffer != nullptr; ++i) {
            if (hex && i > 0)
                text += ':';
            std::snprintf(digits, sizeof digits, "%02X", static_cast<unsigned int>(m_Buffer[i]));
            text += digits;
        }
        return text;
    }
    default:
        return std::string();
    }
}

// For text the count includes the stored zero: "ab" from the trimming constructor reports 3.
int ValueAttribute::getStrLen() const {
    QVK_VERIFY(isTextKind(m_Kind), "ValueAttribute::getStrLen", "Non-string attribute type");
    return m_Cell.length;
}

// The caller owns the new array and frees it with delete[]. A result of 0 can mean another kind,
// with `out` untouched, or an empty value, with `out` set to a zero-length array. A caller that
// starts with `out` null can delete it in both cases.
int ValueAttribute::getUData(unsigned char*& out) const {
    if (!isTextKind(m_Kind))
        return 0;
    int const n = m_Cell.length > 0 ? m_Cell.length : 0;
    out = new unsigned char[n]();
    if (n > 0 && m_Buffer != nullptr)
        std::memcpy(out, m_Buffer, static_cast<std::size_t>(n));
    return n;
}

bool ValueAttribute::operator<(ValueAttribute const& rhs) const {
    static char const* const CONTEXT = "ValueAttribute::operator<";
    return env::catchConvention(QVK_CALL_SITE(CONTEXT), [&]() -> bool {
        // The right side is tested first so that two empty values compare as not less. Together
        // with the next test this sorts empty values before all others.
        if (rhs.m_Kind == KIND_EMPTY) {
            env::Trace::traceErrorFormat("%s: RHS type is NUL - warning. Returning 'false'", CONTEXT);
            return false;
        }
        if (m_Kind == KIND_EMPTY) {
            env::Trace::traceErrorFormat("%s: LHS type is NUL - warning. Returning 'true'", CONTEXT);
            return true;
        }
        // Text and byte strings may be compared with each other; any other mix of kinds throws.
        if (m_Kind != rhs.m_Kind && !(isTextKind(m_Kind) && isTextKind(rhs.m_Kind))) {
            env::Trace::traceErrorFormat("%s: types do not match: rhs %d != %d", CONTEXT, rhs.m_Kind,
                                         m_Kind);
            throw QVK_EXCEPTION(CONTEXT, 1,
                                "ValueAttribute lessthan operatator: types to not match");
        }
        switch (m_Kind) {
        case KIND_INTEGER:
            return m_Cell.integer < rhs.m_Cell.integer;
        case KIND_FLOAT:
            return m_Cell.real < rhs.m_Cell.real;
        default:
            // Length decides before content, so this is no alphabetical order: "b" sorts before
            // "aa". Equal lengths are compared as unsigned bytes.
            if (m_Cell.length != rhs.m_Cell.length)
                return m_Cell.length < rhs.m_Cell.length;
            if (m_Cell.length <= 0 || m_Buffer == nullptr || rhs.m_Buffer == nullptr)
                return false;
            return std::memcmp(m_Buffer, rhs.m_Buffer, static_cast<std::size_t>(m_Cell.length)) < 0;
        }
    });
}

// Overwrites whatever kind was held, unlike applyUpdate, which refuses a change of kind. The
// updated flag is not set here.
void ValueAttribute::deepCopy(ValueAttribute const* source) {
    env::catchConvention(QVK_CALL_SITE("ValueAttribute::deepCopy"), [&]() {
        QVK_VERIFY(source != nullptr, "ValueAttribute::deepCopy", "Null rhs");
        if (isTextKind(source->m_Kind)) {
            setBytes(source->m_Kind, source->m_Buffer, source->m_Cell.length);
        } else {
            // Integer, float and empty values have no buffer, so an old one is freed and the cell
            // says everything.
            release();
            m_Kind = source->m_Kind;
            m_Cell = source->m_Cell;
        }
    });
}

// The result is a plain ValueAttribute even when called on a subclass that does not override this.
ValueAttribute* ValueAttribute::deepCopy() const {
    return env::catchConvention(QVK_CALL_SITE("ValueAttribute::deepCopy"), [&]() {
        ValueAttribute* copy = new ValueAttribute();
        try {
            copy->deepCopy(this);
        } catch (...) {
            // The copy is still a raw pointer here, so it must be deleted before the exception
            // goes on.
            delete copy;
            throw;
        }
        return copy;
    });
}

// Copies the value, so the update stays intact and with its holder, unlike a tuple's update, which
// is spent. An empty attribute accepts any kind and adopts it.
void ValueAttribute::applyUpdate(Attribute* update) {
    static char const* const CONTEXT = "ValueAttribute::applyUpdate";
    env::catchConvention(QVK_CALL_SITE(CONTEXT), [&]() {
        // Null here means either a null update or one that is not a scalar.
        ValueAttribute* value = dynamic_cast<ValueAttribute*>(update);
        QVK_VERIFY(value != nullptr, CONTEXT, "Null eventValue");
        int const k = m_Kind;
        int const t = value->m_Kind;
        if (t == KIND_EMPTY) {
            // An empty update empties this attribute; the updated flag stays as it was.
            release();
            m_Cell.integer = 0;
            m_Kind = KIND_EMPTY;
            return;
        }
        // An update of another kind would leave a stale value behind unnoticed: refuse it.
        if (k != KIND_EMPTY && k != t) {
            QVK_VERIFY(false, CONTEXT, "Attribute kind mismatch",
                       "kind " + std::to_string(k) + ", update kind " + std::to_string(t));
        }
        if (isTextKind(t)) {
            // Applying a text value to itself needs no copy, but still sets the updated flag
            // below.
            if (value != this)
                setBytes(t, value->m_Buffer, value->m_Cell.length);
        } else {
            release();
            m_Cell = value->m_Cell;
            m_Kind = t;
        }
        // Reached for every accepted non-empty update, even one that brings the same value.
        setIsUpdated();
    });
}

std::string ValueAttribute::toStr(int indent) const {
    return env::catchConvention(QVK_CALL_SITE("ValueAttribute::toStr"), [&]() -> std::string {
        std::string text;
        if (indent > 0)
            text.assign(static_cast<std::size_t>(indent), ' ');
        char number[64];
        switch (m_Kind) {
        case KIND_INTEGER:
            std::snprintf(number, sizeof number, "%lld", m_Cell.integer);
            text += number;
            // 9 prints as "9" and 10 as "10_0xA". Negative values are not above 9 and print in
            // decimal only.
            if (m_Cell.integer > 9) {
                std::snprintf(number, sizeof number, "_0x%llX",
                              static_cast<unsigned long long>(m_Cell.integer));
                text += number;
            }
            break;
        case KIND_FLOAT: {
            // The first call only measures, because "%lf" of a large double can run to over 300
            // characters and would not fit the fixed buffer.
            int const n = std::snprintf(nullptr, 0, "%lf", m_Cell.real);
            // One extra character takes the zero that snprintf writes; the resize afterwards drops
            // it.
            std::string formatted(static_cast<std::size_t>(n > 0 ? n : 0) + 1, '\0');
            std::snprintf(&formatted[0], formatted.size(), "%lf", m_Cell.real);
            formatted.resize(static_cast<std::size_t>(n > 0 ? n : 0));
            text += formatted;
            break;
        }
        // The padding zeros of a text stored with a larger length are not printed.
        case KIND_STRING:
            if (m_Buffer != nullptr && m_Cell.length > 0) {
                // Up to the first zero, never past the buffer.
                void const* zero = std::memchr(m_Buffer, 0, static_cast<std::size_t>(m_Cell.length));
                std::size_t const n = zero != nullptr
                                          ? static_cast<std::size_t>(static_cast<unsigned char const*>(zero) - m_Buffer)
                                          : static_cast<std::size_t>(m_Cell.length);
                text.append(reinterpret_cast<char const*>(m_Buffer), n);
            }
            break;
        // Raw bytes, zeros included, so the result may be unprintable; getStrValue gives the hex
        // digits instead.
        case KIND_BYTES:
            if (m_Buffer != nullptr && m_Cell.length > 0)
                text.append(reinterpret_cast<char const*>(m_Buffer), static_cast<std::size_t>(m_Cell.length));
            break;
        default:
            break;
        }
        return text;
    });
}

// ---- typed subclasses ----

IntegralValue::IntegralValue(long long value) : ValueAttribute(value) {}
IntegralValue::~IntegralValue() {}

FloatValue::FloatValue(double value) : ValueAttribute(value) {}
FloatValue::~FloatValue() {}

StringValue::StringValue(char* text, int len) : ValueAttribute(text, len) {}
StringValue::StringValue(char const* text) : ValueAttribute(text) {}
StringValue::StringValue(unsigned char* data, int len) : ValueAttribute(data, len) {}
StringValue::StringValue(StringValue const& other) : ValueAttribute(other) {}
StringValue::~StringValue() {}

std::string StringValue::getValue() const { return toStr(0); }

// The copy constructor leads to the base deepCopy, which duplicates the buffer, so the two objects
// share nothing.
StringValue* StringValue::deepCopy() const {
    return env::catchConvention(QVK_CALL_SITE("StringValue::deepCopy"),
                                [&]() { return new StringValue(*this); });
}

ReferenceValue::ReferenceValue(OID oid) : ValueAttribute(oid) {}
// The bytes pass through a temporary OID, so both constructors end in the same stored form.
ReferenceValue::ReferenceValue(unsigned char* data, int len) : ValueAttribute(OID(data, len)) {}
ReferenceValue::~ReferenceValue() {}

// Built anew from the stored bytes on each call. An empty update removes the byte kind, and
// getStrLen then throws until a byte value is applied.
OID ReferenceValue::getReferenceOID() const { return OID(getStrPointer(), getStrLen()); }

// The indent is ignored, so a reference inside a dump starts without leading blanks.
std::string ReferenceValue::toStr(int) const { return getReferenceOID().toStr(false); }

} // namespace fwk::dtype
