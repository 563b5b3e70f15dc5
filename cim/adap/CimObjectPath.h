#ifndef CIM_ADAP_CIMOBJECTPATH_H
#define CIM_ADAP_CIMOBJECTPATH_H

// The name of one CIM object: host, namespace, class name and key properties. An empty host or
// namespace counts as not given, both in the text form and in comparisons.
//
// Text form (slash form), written by toStr and read by the parser:
//   ["//" host "/"] [namespace ":"] class ["." name="value"{,name="value"}]
// keys in ascending name order, every value in double quotes, and every double quote and
// backslash inside a value preceded by a backslash, so that any value (a reference path among
// them) reads back exactly. The parser also accepts unquoted values, and the backslash form of
// other CIM servers (a leading backslash, backslashes as separators, doubled backslashes inside
// reference values), which it first converts to the slash form (backslashConvert).
//
// Parsed key values are single values of type STRING, or REF when the quoted value holds an
// escaped double quote (an embedded path); numeric keys come back as STRING. What is not a path is
// refused: a host without a namespace, a quote that does not close, a key without a value.
//
// An object answers to a path only on its own keys (keysName): every key the path names must
// equal the object's own value of that key, compared as CIM compares it; a key the path leaves out
// is not asked for, nor is a key the object does not have that arrives empty (a server whose schema
// derives the class from its parent class adds the parent's key with no value). A reference, at
// the top of a request or inside one, names an object by the same rule as a whole (names): its
// namespace, taken as the request's when it has none, its class and its keys.
//
// Threads: a value; distinct objects may be used on distinct threads.

#include "cim/adap/CimPropertyMap.h"
#include "cim/adap/CimValue.h"

#include <optional>
#include <string>

namespace cim::adap {

class CimObjectPath {
public:
    CimObjectPath() = default;
    // The four parts unchanged, without checks or conversion.
    CimObjectPath(const std::string& host, const std::string& nameSpace,
                  const std::string& className, const CimPropertyMap& keys);
    // Parses `text`; a text that does not parse throws CimException code 1 with the parser's
    // message ("Invalid characters in host", "... in NameSpace", "... in ClassName", "Invalid
    // character sequence in input", "Host specified but no namespace"), the input as extra text.
    explicit CimObjectPath(std::string text);
    // The same; a null text is refused the same way.
    explicit CimObjectPath(const char* text);

    std::string getHost() const { return m_Host; }
    std::string getNameSpace() const { return m_NameSpace; }
    std::string getClassName() const { return m_ClassName; }
    CimPropertyMap getKeys() const { return m_Keys; }
    // The parts borrowed in place, valid while the path lives and is unchanged (no copy, unlike
    // the getters above).
    const std::string& host() const { return m_Host; }
    const std::string& nameSpace() const { return m_NameSpace; }
    const std::string& className() const { return m_ClassName; }
    const CimPropertyMap& keyMap() const { return m_Keys; }
    // The named key (the exact name, else the first key of that name in another case, as CIM
    // names compare without regard to case), or a NUL value.
    CimValue getKey(const std::string& name) const;
    // Class name empty and no keys (host and namespace do not count).
    bool isEmpty() const { return m_ClassName.empty() && m_Keys.empty(); }

    // Text form; verbose appends a line per part and per key. Every key must be a single value
    // (else env::QelaException code 1 from CimValue::getValue).
    std::string toStr(bool verbose = false) const;
    // The keys part; with verbose and a non-null `details`, appends "    name = value\n" lines.
    std::string keysToStr(bool verbose, std::string* details) const;

    // Namespaces and hosts compared lower-cased when both are given; class names always,
    // lower-cased; then each key of this path must equal the same key of `other` (type, shape and
    // exact text). Keys only `other` has are not examined: not symmetric.
    bool operator==(const CimObjectPath& other) const;
    bool operator!=(const CimObjectPath& other) const { return !(*this == other); }

    void setHost(const std::string& host) { m_Host = host; }
    void setClassName(const std::string& className) { m_ClassName = className; }
    // An empty text empties the namespace; any other goes through backslashConvert.
    void setNameSpace(const std::string& nameSpace);
    // Sets the key: a new name is added, an existing one takes the new value.
    void setKey(const std::string& name, const CimValue& value);
    // setKey for every entry (their values win); keys not among them stay.
    void setKeys(const CimPropertyMap& keys);

    // Whether this path, a client's name of an object (a request's path, a reference key or a
    // reference argument), names the object whose own path is `own`: the namespaces compared as
    // sameNameSpace says, this path's empty one taken as `nameSpace` (the request's; a namespace
    // still empty on either side names any); the hosts without regard to case where both give
    // one; the class names without regard to case; then the keys by keysName, inner references
    // taken in this path's namespace. Not symmetric: keys this path leaves out are not asked for.
    bool names(const CimObjectPath& own, const std::string& nameSpace = std::string()) const;
    // Whether the keys of this path (a request's) name the object whose own keys are `own`: every
    // key of this path is among them (names compared without regard to case) with a value that
    // keyValueNames accepts, a reference without namespace taken in this path's namespace; keys
    // this path leaves out are not asked for, nor are keys `own` lacks that this path gives as an
    // empty text. On false, `refused` (may be null) receives the name of the first key that names
    // something else.
    bool keysName(const CimPropertyMap& own, std::string* refused = nullptr) const;
    // Whether the key `name` valued `asked` in a request names an object whose own value of that
    // key is `own`. Class names (a key whose name ends in "ClassName") compare without regard to
    // case, as CIM compares class names; a number (`own` of an integer type or CHAR16) by its value,
    // whatever type or decimal text the request gives it (no blanks, no other base); a reference by
    // the object it names (names, a reference without namespace taken in `nameSpace`, the
    // request's); a boolean in any case; any other text byte for byte. A request value that is not
    // one text (NUL, an array, an embedded instance) names nothing; a value of another type than
    // `own` is compared by its text, never taken as the object's.
    static bool keyValueNames(const std::string& name, const CimValue& asked, const CimValue& own,
                              const std::string& nameSpace = std::string());
    // Whether two namespace names name one namespace: compared without regard to case, as CIM
    // compares them, backslash separators as slashes and a leading separator aside. An empty
    // name is no namespace: it names none (false).
    static bool sameNameSpace(const std::string& a, const std::string& b);
    // True for a key value that is one empty text (what a server sends for a key it adds).
    static bool isEmptyText(const CimValue& value);
    // The path a reference argument names: the text of a single value (REF or STRING) that parses
    // as a path. Nothing for a NUL value, an array, an embedded instance or a text that is not a
    // path (traced at ERROR with `context`): a method answers it as a path that names no object.
    static std::optional<CimObjectPath> ofReference(const CimValue& value, const char* context);
    // ofReference, or the empty path (of no class, which names no object) for what is not a path:
    // for a method whose checks refuse a path of another class the way they refuse one naming no
    // object, so that a text that does not parse is answered as the latter.
    static CimObjectPath referenceOrNone(const CimValue& value, const char* context);

    // Replaces this path's fields with those parsed from `text`; on failure throws CimException
    // code 1 and leaves this path unchanged.
    void parseObjectPath(const std::string& text);

    // With `forbidden`: true when `text` holds no character of `set`. Else with `only`: true when
    // every character is in `set`. Else: every character is a letter, digit or in `set`.
    static bool checkValidChars(const std::string& text, const std::string& set, bool forbidden,
                                bool only);
    // The slash form of a backslash path (see the source for the steps).
    static std::string backslashConvert(std::string text);
    // Position of the last double quote before `pos`, searching down to position 1; npos if none.
    static std::string::size_type findLastEscQuote(const std::string& text, std::string::size_type pos);

private:
    // keysName with the inner references without namespace taken in `nameSpace`.
    bool keysNameIn(const CimPropertyMap& own, std::string* refused, const std::string& nameSpace) const;

    std::string m_ClassName;
    std::string m_NameSpace;
    std::string m_Host;
    CimPropertyMap m_Keys;
};

} // namespace cim::adap

#endif // CIM_ADAP_CIMOBJECTPATH_H
