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
// escaped double quote (an embedded path); numeric keys come back as STRING.
//
// Threads: a value; distinct objects may be used on distinct threads.

#include "cim/adap/CimValue.h"

#include <map>
#include <string>

namespace cim::adap {

class CimObjectPath {
public:
    CimObjectPath() = default;
    // The four parts unchanged, without checks or conversion.
    CimObjectPath(const std::string& host, const std::string& nameSpace,
                  const std::string& className, const std::map<std::string, CimValue>& keys);
    // Parses `text`; a text that does not parse throws CimException code 1 with the parser's
    // message ("Invalid characters in host", "... in NameSpace", "... in ClassName", "Invalid
    // character sequence in input", "Host specified but no namespace"), the input as extra text.
    explicit CimObjectPath(std::string text);
    // The same; a null text is refused the same way.
    explicit CimObjectPath(const char* text);

    std::string getHost() const { return m_Host; }
    std::string getNameSpace() const { return m_NameSpace; }
    std::string getClassName() const { return m_ClassName; }
    std::map<std::string, CimValue> getKeys() const { return m_Keys; }
    // The parts borrowed in place, valid while the path lives and is unchanged (no copy, unlike
    // the getters above).
    const std::string& host() const { return m_Host; }
    const std::string& nameSpace() const { return m_NameSpace; }
    const std::string& className() const { return m_ClassName; }
    const std::map<std::string, CimValue>& keyMap() const { return m_Keys; }
    // The named key (exact name), or a NUL value.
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
    // Adds the key when the name is new; an existing key keeps its value.
    void setKey(const std::string& name, const CimValue& value);
    // setKey for every entry; keys already held stay.
    void setKeys(const std::map<std::string, CimValue>& keys);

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
    std::string m_ClassName;
    std::string m_NameSpace;
    std::string m_Host;
    std::map<std::string, CimValue> m_Keys;
};

} // namespace cim::adap

#endif // CIM_ADAP_CIMOBJECTPATH_H
