#ifndef FWK_DTYPE_VALUEATTRIBUTE_H
#define FWK_DTYPE_VALUEATTRIBUTE_H

// A scalar attribute: one value of one of five kinds (KIND_EMPTY, KIND_INTEGER, KIND_FLOAT,
// KIND_STRING, KIND_BYTES). Used directly and through the typed subclasses IntegralValue,
// FloatValue, StringValue and ReferenceValue, whose class is part of the value's meaning (the
// repository file records scalars by class).
//
// A string (kind 3) holds its text and the terminating zero; its length counts that zero. A byte
// string (kind 4) holds any bytes, not terminated. Strings and byte strings order together by
// length first, so a text and the same bytes with a trailing zero are the same index key.
//
// Threads: no lock of its own; see Attribute.h. Const operations may run concurrently.

#include "fwk/dtype/Attribute.h"
#include "fwk/dtype/OID.h"

#include <string>

namespace fwk::dtype {

class ValueAttribute : public Attribute {
public:
    static constexpr int KIND_EMPTY = 0;
    static constexpr int KIND_INTEGER = 1;
    static constexpr int KIND_FLOAT = 2;
    static constexpr int KIND_STRING = 3;
    static constexpr int KIND_BYTES = 4;

    // Empty: kind 0, no value.
    ValueAttribute();
    // Integer (kind 1). The int form only spares callers an ambiguous call.
    explicit ValueAttribute(long long value);
    explicit ValueAttribute(int value);
    // Float (kind 2).
    explicit ValueAttribute(double value);
    // String (kind 3) of `text`; `len` counts the text and its zero (callers pass strlen + 1) and
    // is stored as given. At most `len` bytes are copied and the last byte is always a zero.
    // A length of 0 stores no buffer.
    ValueAttribute(char* text, int len);
    // String (kind 3) of `text` with leading and trailing blanks, tabs and line feeds removed
    // (carriage returns stay); length = trimmed length + 1. Null gives the empty text.
    explicit ValueAttribute(char const* text);
    // Byte string (kind 4): a copy of `len` bytes. A length of 0 stores no buffer.
    ValueAttribute(unsigned char* data, int len);
    // Byte string (kind 4) of the OID's bytes.
    explicit ValueAttribute(OID oid);
    // A deep copy (updated flag false).
    ValueAttribute(ValueAttribute const& other);
    ~ValueAttribute() override;
    ValueAttribute& operator=(ValueAttribute const&) = delete;

    ValueAttribute* asValue() override { return this; }

    int getKind() const { return m_Kind; }

    // The integer; throws env::QelaException code 1 "Non-int attribute type" for other kinds.
    long long getIntValue() const;
    // The integer as "%lld" or, with `hex`, "0x%llX"; same check as getIntValue.
    std::string getIntStrValue(bool hex) const;
    // The value as text: integers as getIntStrValue(hex); floats and strings as toStr(0); byte
    // strings as "%02X" bytes (joined by ":" when `hex`); empty gives "".
    std::string getStrValue(bool hex) const;
    // The buffer of a string or byte string (null when none); valid while this attribute lives
    // and is not updated. No kind check.
    unsigned char* getStrPointer() const { return m_Buffer; }
    // The length of a string or byte string; throws code 1 "Non-string attribute type" otherwise.
    int getStrLen() const;
    // Kinds 3 and 4: `out` receives a new zero-filled array (owned by the caller, delete[]) with a
    // copy of the bytes; returns the length. Other kinds: `out` untouched, returns 0.
    int getUData(unsigned char*& out) const;
    bool isByteString() const { return m_Kind == KIND_BYTES; }

    // Index key order: empty before everything (two empties are equivalent); integers and floats
    // by value; strings and byte strings by length, then bytewise. Any other mix of kinds throws
    // env::QelaException code 1.
    bool operator<(ValueAttribute const& rhs) const;

    // Makes this (newly built, empty) attribute a copy of `source`; throws code 1 "Null rhs"
    // for null. The updated flag is not copied.
    void deepCopy(ValueAttribute const* source);
    // A new plain ValueAttribute copy, whatever this attribute's class (StringValue overrides).
    ValueAttribute* deepCopy() const override;
    // Takes over the value of a scalar `update`, which stays the caller's and unchanged:
    // - same kind, or this attribute empty: the value is copied and the updated flag set;
    // - an empty update empties this attribute (flag unchanged);
    // - a non-scalar or null update throws code 1 "Null eventValue";
    // - an update of another non-empty kind throws code 1 "Attribute kind mismatch" and leaves
    //   this attribute unchanged.
    void applyUpdate(Attribute* update) override;
    // `indent` blanks, then: integers "%lld" (followed by "_0x%llX" when above 9), floats "%lf",
    // strings up to their first zero, byte strings as raw bytes, empty nothing.
    std::string toStr(int indent) const override;

private:
    void release();
    void setBytes(int kind, unsigned char const* data, int len);

    int m_Kind;
    // The 64-bit value cell: the integer, the double, or the length of a (byte) string.
    union Cell {
        long long integer;
        double real;
        int length;
    } m_Cell;
    unsigned char* m_Buffer;
};

} // namespace fwk::dtype

#endif // FWK_DTYPE_VALUEATTRIBUTE_H
