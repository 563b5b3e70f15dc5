#ifndef CIM_ADAP_CIMVALUE_H
#define CIM_ADAP_CIMVALUE_H

// The single value type of the CIM side: every key, property, method argument and return value.
// A value carries its CIM type code and its content in text form: one text, a list of texts (a
// CIM array), or an embedded instance. Text forms by type: numbers as decimal text, BOOLEAN as
// "TRUE" or "FALSE" (any other text reads as false), DATETIME as the CIM datetime text, REF as
// an object path text, CHAR16 as the decimal character code.
//
// Shapes: not set (type NUL); single (not a collection, type not INSTANCE); collection;
// instance (type INSTANCE, not a collection; the pointer may be null).
//
// Embedded instances are shared, never copied: copies of a value point to the same instance, and
// the instance lives as long as any value (or other holder of the shared pointer) refers to it.
// Nobody deletes an embedded instance by hand, the CIM server binding included: a binding that has
// converted it simply drops its values. So a value converted twice, or copied into several
// indications, never reaches a freed instance, and no path can free it twice.
//
// Misuse (a reader or writer on the wrong shape) throws CimValueError, an env::QelaException of
// code 1; the value is then unchanged.
//
// Threads: a value; distinct objects may be used on distinct threads. Copies share the embedded
// instance, which is not synchronised.

#include "env/Lasting.h"
#include "env/QelaException.h"

#include <memory>
#include <string>
#include <vector>

namespace cim::adap {

class CimInstance;

// CIM type codes; stable, never renumbered.
enum CimValueType : int {
    NUL = 0,
    STRING = 1,
    REF = 2,
    UINT8 = 3,
    SINT8 = 4,
    UINT16 = 5,
    SINT16 = 6,
    UINT32 = 7,
    SINT32 = 8,
    UINT64 = 9,
    SINT64 = 10,
    REAL32 = 11,
    REAL64 = 12,
    DATETIME = 13,
    FILTER = 14,
    BOOLEAN = 15,
    ENUMERATION = 16,
    INSTANCE = 17,
    CHARS = 18,
    CHAR16 = 19,
    POINTER = 20
};

inline constexpr int VALUE_TYPE_COUNT = 21;
// Names of the type codes, indexed by code; used by the verbose text form.
inline constexpr const char* ValueTypeStrings[VALUE_TYPE_COUNT] = {
    "NUL",    "STRING", "REF",    "UINT8",    "SINT8",  "UINT16",      "SINT16",
    "UINT32", "SINT32", "UINT64", "SINT64",   "REAL32", "REAL64",      "DATETIME",
    "FILTER", "BOOLEAN", "ENUMERATION", "INSTANCE", "CHARS", "CHAR16", "POINTER"};

// The two texts of BOOLEAN values.
inline const std::string& BOOLEAN_TRUE = env::lastingText("TRUE");
inline const std::string& BOOLEAN_FALSE = env::lastingText("FALSE");
// UINT32 return text of an extrinsic method that failed (a method return value, not a status).
inline const std::string& CIM_ERR_FAILED = env::lastingText("4");

// What a CimValue reader or writer refused: an env::QelaException of code 1 whose context names the
// operation and whose message says what was refused, as every caller that catches a QelaException
// traces it, with the kind of refusal, so that a caller that answers one kind on its own (a value
// that holds none) tells it by its type, never by its text.
class CimValueError : public env::QelaException {
public:
    enum class Kind {
        NO_VALUE,        // a reader on a value that holds none (NUL; an instance for the text readers)
        NOT_SINGLE,      // a single-value reader on a collection
        NOT_COLLECTION,  // a collection reader on a single value
        NO_INSTANCE,     // the instance reader on a value that is no instance
        NOT_WRITABLE,    // a writer on a value of another shape or type
        NOT_HEX,         // a text that is not hexadecimal
    };
    CimValueError(Kind kind, const char* context, const char* message, unsigned int line, const char* file);
    CimValueError(const CimValueError& other) = default;
    CimValueError& operator=(const CimValueError& other) = default;
    ~CimValueError() override;

    Kind kind() const { return m_Kind; }

private:
    Kind m_Kind;
};

class CimValue {
public:
    // Not set.
    CimValue();
    // A single value of `type` with an empty text.
    explicit CimValue(CimValueType type);
    CimValue(std::string text, CimValueType type);
    // A collection (even when `texts` is empty).
    CimValue(std::vector<std::string> texts, CimValueType type);
    // An INSTANCE value sharing `instance` (may be null).
    explicit CimValue(std::shared_ptr<CimInstance> instance);
    // An INSTANCE value that takes `instance` over (may be null).
    explicit CimValue(std::unique_ptr<CimInstance> instance);

    CimValue(const CimValue& other) = default;
    CimValue& operator=(const CimValue& other) = default;
    CimValue(CimValue&& other) = default;
    CimValue& operator=(CimValue&& other) = default;
    ~CimValue() = default;

    // Copy of the text of a single value; refused for NUL, INSTANCE and collections.
    std::string getValue() const;
    // The text of a single value, borrowed (valid while this value lives and is not changed), for
    // a reader that only looks at it; same refusals.
    const std::string& text() const;
    // Whether `e` is the refusal of getValue or text for a value that holds none (NUL, or an
    // instance): what reading a key that a path does not give raises.
    static bool isNoValueRead(const env::QelaException& e);
    // Copy of the texts of a collection; refused for NUL, INSTANCE and single values.
    std::vector<std::string> getValueCollection() const;
    // The texts of a collection, borrowed (valid while this value lives and is not changed), for
    // a reader of a long collection that must not copy it; same refusals.
    const std::vector<std::string>& valueCollection() const;
    // The embedded instance, borrowed: valid while this value (or another holder) shares it.
    // Refused for any type but INSTANCE and for an INSTANCE collection.
    CimInstance* getEmbeddedInstance() const;
    // The shared pointer itself, for holders that must keep the instance; same refusals.
    std::shared_ptr<CimInstance> getSharedEmbeddedInstance() const;
    CimValueType getType() const { return m_Type; }
    // Refused for a NUL value.
    bool isCollection() const;
    bool isNul() const { return m_Type == NUL; }
    bool isEmbeddedInstance() const { return m_Type == INSTANCE; }
    // NUL: true; INSTANCE: null pointer; collection: no elements; single: empty text.
    bool isEmpty() const;
    // Text for traces; verbose adds "Type=<name>; Data=" before the content.
    std::string toStr(bool verbose) const;

    // Two NUL values are equal; otherwise same type, same shape and same content (texts byte for
    // byte, instances by pointer).
    bool operator==(const CimValue& other) const;
    bool operator!=(const CimValue& other) const { return !(*this == other); }
    // Overlap: true when either is NUL, or when the types match and any text of one equals any
    // text of the other (instances: same pointer).
    bool compare(const CimValue& other) const;

    // Accepted on a NUL value or a single value that is not INSTANCE.
    void setValue(std::string text, CimValueType type);
    // Accepted on a NUL value or a collection that is not INSTANCE; replaces the texts.
    void setValueCollection(std::vector<std::string> texts, CimValueType type);
    // NUL: becomes a one-element collection of `type`; a collection of `type` (not INSTANCE):
    // appends; anything else is refused.
    void addValue(std::string text, CimValueType type);

    // The byte a two-character hexadecimal text denotes; 0 when the text is not two characters
    // long; throws code 1 on a character that is not a hexadecimal digit.
    static unsigned char hexStrToUChar(const std::string& pair);
    // The text read as hexadecimal byte pairs (a last single character gives 0). Returns the
    // bytes, owned by the caller, and sets `length`; on a bad pair traces at ERROR and returns
    // null, leaving `length` alone.
    std::unique_ptr<unsigned char[]> getUCharValue(unsigned int& length) const;
    // Appends one element per byte of `text`, in text order: the decimal text of the byte's
    // unsigned value, 0 to 255 ("<?" gives "60", "63"), as a UINT8 array element carries it.
    static void addStringToVectorByChar(std::vector<std::string>& out, const std::string& text);

private:
    bool m_IsCollection;
    std::string m_Value;
    std::vector<std::string> m_Values;
    CimValueType m_Type;
    std::shared_ptr<CimInstance> m_EmbeddedInstance;
};

} // namespace cim::adap

#endif // CIM_ADAP_CIMVALUE_H
