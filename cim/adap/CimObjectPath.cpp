#include "cim/adap/CimObjectPath.h"

#include "cim/adap/CimCatch.h"
#include "cim/adap/CimException.h"
#include "cim/adap/CimText.h"
#include "env/FunctionLogger.h"
#include "env/Lasting.h"
#include "env/QelaException.h"
#include "env/Trace.h"

#include <algorithm>
#include <cctype>

namespace cim::adap {

namespace {

constexpr char PARSE_CONTEXT[] = "CimObjectPath::parseObjectPath";
// Code of a parse failure inside the parser; the callers see it as code 1.
constexpr int PARSE_FAILURE_CODE = 4;

void replaceAll(std::string& text, const std::string& from, const std::string& to) {
    std::string::size_type pos = 0;
    while ((pos = text.find(from, pos)) != std::string::npos) {
        text.replace(pos, from.size(), to);
        pos += to.size();
    }
}

// The value text of a key as written in the text form: every double quote and backslash escaped.
std::string escapeValue(const std::string& value) {
    std::string out;
    out.reserve(value.size() + 2);
    for (char c : value) {
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    return out;
}

[[noreturn]] void parseFailure(const char* message, const std::string& input, unsigned int line) {
    throw env::QelaException(PARSE_CONTEXT, PARSE_FAILURE_CODE, message, input, line, __FILE__);
}

// The fields one parse produces; copied into the path only when the whole text parsed.
struct Parsed {
    std::string host;
    std::string nameSpace;
    std::string className;
    CimPropertyMap keys;
};

// Reads the keys part: name=value pairs separated by ",". A value is either quoted (backslash
// escapes the next character; the closing quote is the first unescaped quote followed by "," or
// the end, so that the unescaped inner quotes of a converted backslash path stay in the value) or
// plain up to the next ",". A quoted value that never closes, and a key with no value at all
// ("K=" before a "," or the end), are refused: such a text names no object.
void parseKeys(const std::string& t, const std::string& input, Parsed& out) {
    std::string::size_type const n = t.size();
    std::string::size_type i = 0;
    // A "," after the last value (or a "." before none) announces a key that is not there.
    if (n > 0 && t[n - 1] == ',') {
        env::Trace::traceErrorFormat("%s: BAD: no key after the last \",\"", PARSE_CONTEXT);
        parseFailure("Invalid character sequence in input", input, __LINE__);
    }
    while (i < n) {
        std::string::size_type eq = i;
        while (eq < n && t[eq] != '=' && t[eq] != ',')
            ++eq;
        if (eq == n || t[eq] != '=') {
            std::string const segment = t.substr(i, eq - i);
            env::Trace::traceErrorFormat("%s: BAD: equalChar delim not found in substring %s",
                                         PARSE_CONTEXT, segment.c_str());
            parseFailure("Invalid character sequence in input", input, __LINE__);
        }
        std::string const name = t.substr(i, eq - i);
        // A ":" in a key name would read as a namespace separator once the key is written first
        // in a path without namespace; property names never hold one.
        if (name.find(':') != std::string::npos) {
            env::Trace::traceErrorFormat("%s: BAD: invalid characters in key name: %s",
                                         PARSE_CONTEXT, name.c_str());
            parseFailure("Invalid character sequence in input", input, __LINE__);
        }
        i = eq + 1;

        std::string value;
        bool reference = false;
        bool done = false;
        if (i < n && t[i] == '"') {
            std::string::size_type j = i + 1;
            while (j < n) {
                char const c = t[j];
                if (c == '\\' && j + 1 < n) {
                    if (t[j + 1] == '"')
                        reference = true;
                    value += t[j + 1];
                    j += 2;
                    continue;
                }
                if (c == '"' && (j + 1 == n || t[j + 1] == ',')) {
                    done = true;
                    ++j;
                    break;
                }
                value += c;
                ++j;
            }
            if (!done) {
                env::Trace::traceErrorFormat("%s: BAD: the quoted value of key %s does not close",
                                             PARSE_CONTEXT, name.c_str());
                parseFailure("Invalid character sequence in input", input, __LINE__);
            }
            i = j < n ? j + 1 : n;  // past the "," that follows the closing quote
        }
        if (!done) {
            std::string::size_type comma = t.find(',', i);
            if (comma == std::string::npos)
                comma = n;
            if (comma == i) {
                env::Trace::traceErrorFormat("%s: BAD: key %s has no value", PARSE_CONTEXT, name.c_str());
                parseFailure("Invalid character sequence in input", input, __LINE__);
            }
            value = t.substr(i, comma - i);
            if (!value.empty() && value.front() == '"')
                value.erase(0, 1);
            if (!value.empty() && value.back() == '"')
                value.pop_back();
            i = comma < n ? comma + 1 : n;
        }
        // The first occurrence of a name wins.
        out.keys.emplace(name, CimValue(value, reference ? REF : STRING));
    }
}

Parsed parse(const std::string& input) {
    Parsed out;
    std::string t = input;
    if (!t.empty() && t[0] == '\\')
        t = CimObjectPath::backslashConvert(t);

    if (t.compare(0, 2, "//") == 0) {
        t.erase(0, 2);
        if (!t.empty() && t[0] == '/')
            parseFailure("Host specified but no namespace", input, __LINE__);
        std::string::size_type const slash = t.find('/');
        if (slash == std::string::npos) {
            out.host = t;
            t.clear();
        } else {
            out.host = t.substr(0, slash);
            t.erase(0, slash + 1);
        }
        if (!CimObjectPath::checkValidChars(out.host, "_-.", false, false)) {
            env::Trace::traceErrorFormat("%s - BAD: invalid characters in host: %s", PARSE_CONTEXT,
                                         out.host.c_str());
            parseFailure("Invalid characters in host", input, __LINE__);
        }
    }

    // A ":" names the namespace only when it comes before the first "." or before the first "=";
    // further on it belongs to a key value.
    std::string::size_type const c = t.find(':');
    std::string::size_type const d = t.find('.');
    std::string::size_type const e = t.find('=');
    if (c != std::string::npos && (d == std::string::npos || c < d || c < e)) {
        out.nameSpace = t.substr(0, c);
        t.erase(0, c + 1);
        if (!CimObjectPath::checkValidChars(out.nameSpace, ":.,\"", true, false)) {
            env::Trace::traceErrorFormat("%s: BAD: invalid characters in NameSpace: %s",
                                         PARSE_CONTEXT, out.nameSpace.c_str());
            parseFailure("Invalid characters in NameSpace", input, __LINE__);
        }
    }
    // A host names a server; the object is named by the namespace and the class that follow it
    // ("//host" alone, or a host and a class without namespace, is not a path).
    if (!out.host.empty() && out.nameSpace.empty()) {
        env::Trace::traceErrorFormat("%s - BAD: host %s without namespace", PARSE_CONTEXT, out.host.c_str());
        parseFailure("Host specified but no namespace", input, __LINE__);
    }

    std::string::size_type const dot = t.find('.');
    if (dot == std::string::npos) {
        out.className = t;
        t.clear();
    } else {
        out.className = t.substr(0, dot);
        t.erase(0, dot + 1);
        if (t.empty()) {
            env::Trace::traceErrorFormat("%s: BAD: no key after the \".\"", PARSE_CONTEXT);
            parseFailure("Invalid character sequence in input", input, __LINE__);
        }
    }
    if (!CimObjectPath::checkValidChars(out.className, ":./,\\\"", true, false)) {
        env::Trace::traceErrorFormat("%s: BAD: invalid characters in ClassName: %s", PARSE_CONTEXT,
                                     out.className.c_str());
        parseFailure("Invalid characters in ClassName", input, __LINE__);
    }

    parseKeys(t, input, out);
    return out;
}

// The key of `keys` named `name` in another case (CIM names compare without regard to case), or
// null.
const CimValue* findKey(const CimPropertyMap& keys, const std::string& name) {
    std::string const wanted = toLowerAscii(name);
    for (auto const& entry : keys)
        if (entry.first.size() == name.size() && toLowerAscii(entry.first) == wanted)
            return &entry.second;
    return nullptr;
}

// CreationClassName, SystemCreationClassName and the like hold class names.
bool isClassNameKey(const std::string& name) {
    static const std::string& SUFFIX = env::lastingText("classname");
    return name.size() >= SUFFIX.size() && toLowerAscii(name.substr(name.size() - SUFFIX.size())) == SUFFIX;
}

// The decimal integer `text` in one form (no "+", no leading zeros, "0" for minus zero), or
// nothing when it is not one: an optional sign and at least one digit, nothing else.
std::optional<std::string> canonicalInteger(const std::string& text) {
    std::string::size_type i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    if (i == text.size())
        return std::nullopt;
    for (std::string::size_type j = i; j < text.size(); ++j)
        if (text[j] < '0' || text[j] > '9')
            return std::nullopt;
    while (i + 1 < text.size() && text[i] == '0')
        ++i;
    std::string digits = text.substr(i);
    if (digits == "0")
        return digits;
    return negative ? "-" + digits : digits;
}

// The namespace name as sameNameSpace compares it: lower-cased, backslashes as slashes, without a
// leading separator.
std::string comparableNameSpace(const std::string& nameSpace) {
    std::string text = toLowerAscii(nameSpace);
    std::replace(text.begin(), text.end(), '\\', '/');
    std::string::size_type const first = text.find_first_not_of('/');
    return first == std::string::npos ? std::string() : text.substr(first);
}

// Whether the reference text `asked` (a request's, taken in `nameSpace` when it names none) names
// the object the reference `own` names (CimObjectPath::names). Texts that do not parse compare
// byte for byte.
bool referenceNames(const std::string& asked, const std::string& own, const std::string& nameSpace) {
    Parsed theirs;
    Parsed mine;
    try {
        theirs = parse(asked);
        mine = parse(own);
    } catch (const env::QelaException&) {
        return asked == own;
    }
    return CimObjectPath(theirs.host, theirs.nameSpace, theirs.className, theirs.keys)
        .names(CimObjectPath(mine.host, mine.nameSpace, mine.className, mine.keys), nameSpace);
}

} // namespace

CimObjectPath::CimObjectPath(const std::string& host, const std::string& nameSpace,
                             const std::string& className,
                             const CimPropertyMap& keys)
    : m_ClassName(className), m_NameSpace(nameSpace), m_Host(host), m_Keys(keys) {}

CimObjectPath::CimObjectPath(std::string text) {
    cimBoundary(QVK_CALL_SITE("CimObjectPath::constructor() for string input"),
                CimExceptionStep::CONVERT, [&]() { parseObjectPath(text); });
}

CimObjectPath::CimObjectPath(const char* text) {
    cimBoundary(QVK_CALL_SITE("CimObjectPath::constructor() for const char* input"),
                CimExceptionStep::CONVERT, [&]() {
                    QVK_VERIFY(text != nullptr, "CimObjectPath::constructor() for const char* input",
                               "Null text");
                    parseObjectPath(text);
                });
}

void CimObjectPath::parseObjectPath(const std::string& text) {
    Parsed parsed = cimBoundary(QVK_CALL_SITE(PARSE_CONTEXT), CimExceptionStep::CONVERT,
                                [&]() { return parse(text); });
    m_Host = std::move(parsed.host);
    m_NameSpace = std::move(parsed.nameSpace);
    m_ClassName = std::move(parsed.className);
    m_Keys = std::move(parsed.keys);
}

CimValue CimObjectPath::getKey(const std::string& name) const {
    auto const it = m_Keys.find(name);
    if (it != m_Keys.end())
        return it->second;
    const CimValue* other = findKey(m_Keys, name);
    return other != nullptr ? *other : CimValue();
}

void CimObjectPath::setNameSpace(const std::string& nameSpace) {
    m_NameSpace = nameSpace.empty() ? std::string() : backslashConvert(nameSpace);
}

void CimObjectPath::setKey(const std::string& name, const CimValue& value) {
    m_Keys.insert_or_assign(name, value);
}

void CimObjectPath::setKeys(const CimPropertyMap& keys) {
    for (auto const& entry : keys)
        m_Keys.insert_or_assign(entry.first, entry.second);
}

bool CimObjectPath::names(const CimObjectPath& own, const std::string& nameSpace) const {
    std::string const& mine = m_NameSpace.empty() ? nameSpace : m_NameSpace;
    if (!mine.empty() && !own.m_NameSpace.empty() && !sameNameSpace(mine, own.m_NameSpace))
        return false;
    if (!m_Host.empty() && !own.m_Host.empty() && toLowerAscii(m_Host) != toLowerAscii(own.m_Host))
        return false;
    if (toLowerAscii(m_ClassName) != toLowerAscii(own.m_ClassName))
        return false;
    return keysNameIn(own.m_Keys, nullptr, mine);
}

bool CimObjectPath::keysName(const CimPropertyMap& own, std::string* refused) const {
    return keysNameIn(own, refused, m_NameSpace);
}

bool CimObjectPath::keysNameIn(const CimPropertyMap& own, std::string* refused, const std::string& nameSpace) const {
    for (auto const& asked : m_Keys) {
        auto const exact = own.find(asked.first);
        const CimValue* mine = exact != own.end() ? &exact->second : findKey(own, asked.first);
        // A key the object does not have, sent with no value, asks for nothing: a server that
        // derives the class from its parent class adds the parent's key to every path it writes.
        if (mine == nullptr && isEmptyText(asked.second))
            continue;
        if (mine == nullptr || !keyValueNames(asked.first, asked.second, *mine, nameSpace)) {
            if (refused != nullptr)
                *refused = asked.first;
            return false;
        }
    }
    return true;
}

bool CimObjectPath::sameNameSpace(const std::string& a, const std::string& b) {
    std::string const first = comparableNameSpace(a);
    return !first.empty() && first == comparableNameSpace(b);
}

bool CimObjectPath::isEmptyText(const CimValue& value) {
    return !value.isNul() && !value.isEmbeddedInstance() && !value.isCollection() && value.text().empty();
}

bool CimObjectPath::keyValueNames(const std::string& name, const CimValue& asked, const CimValue& own,
                                  const std::string& nameSpace) {
    if (asked.isNul() || asked.isEmbeddedInstance() || asked.isCollection())
        return false;
    if (own.isNul() || own.isEmbeddedInstance() || own.isCollection())
        return false;
    std::string const& mine = own.text();
    std::string const& theirs = asked.text();
    switch (own.getType()) {
    case UINT8:
    case SINT8:
    case UINT16:
    case SINT16:
    case UINT32:
    case SINT32:
    case UINT64:
    case SINT64:
    case CHAR16: {
        std::optional<std::string> const value = canonicalInteger(mine);
        if (!value)
            return mine == theirs;
        return canonicalInteger(theirs) == value;
    }
    case REF:
        return referenceNames(theirs, mine, nameSpace);
    case BOOLEAN:
        return toLowerAscii(theirs) == toLowerAscii(mine);
    default:
        break;
    }
    if (isClassNameKey(name))
        return theirs.size() == mine.size() && toLowerAscii(theirs) == toLowerAscii(mine);
    return theirs == mine;
}

std::optional<CimObjectPath> CimObjectPath::ofReference(const CimValue& value, const char* context) {
    if (value.isNul() || value.isEmbeddedInstance() || value.isCollection()) {
        env::Trace::traceErrorFormat("%s: the reference is not one text (%s)", context,
                                     value.isNul() ? "no value" : "not a single value");
        return std::nullopt;
    }
    CimObjectPath path;
    try {
        path.parseObjectPath(value.text());
    } catch (const env::QelaException& e) {
        env::Trace::traceErrorFormat("%s: the reference is not a path: %s", context, e.toStr().c_str());
        return std::nullopt;
    }
    return path;
}

CimObjectPath CimObjectPath::referenceOrNone(const CimValue& value, const char* context) {
    std::optional<CimObjectPath> path = ofReference(value, context);
    return path ? std::move(*path) : CimObjectPath();
}

std::string CimObjectPath::toStr(bool verbose) const {
    std::string text;
    if (!m_Host.empty())
        text += "//" + m_Host + "/";
    if (!m_NameSpace.empty())
        text += m_NameSpace + ":";
    text += m_ClassName;
    std::string details;
    if (verbose) {
        details += "  host      = " + m_Host + "\n";
        details += "  namespace = " + m_NameSpace + "\n";
        details += "  class     = " + m_ClassName + "\n";
    }
    if (!m_Keys.empty())
        text += "." + keysToStr(verbose, &details);
    if (verbose)
        text += "\n" + details;
    return text;
}

std::string CimObjectPath::keysToStr(bool verbose, std::string* details) const {
    std::string text;
    bool first = true;
    for (auto const& entry : m_Keys) {
        std::string const value = escapeValue(entry.second.getValue());
        if (!first)
            text += ",";
        first = false;
        text += entry.first + "=\"" + value + "\"";
        if (verbose && details != nullptr)
            *details += "    " + entry.first + " = " + value + "\n";
    }
    return text;
}

bool CimObjectPath::operator==(const CimObjectPath& other) const {
    env::FunctionLogger fl("CimObjectPath::operator==");
    if (!m_NameSpace.empty() && !other.m_NameSpace.empty() &&
        toLowerAscii(m_NameSpace) != toLowerAscii(other.m_NameSpace)) {
        env::Trace::traceDebugFormat("%s:  namespace mismatch: %s != %s", fl.name(),
                                     m_NameSpace.c_str(), other.m_NameSpace.c_str());
        return false;
    }
    if (!m_Host.empty() && !other.m_Host.empty() && toLowerAscii(m_Host) != toLowerAscii(other.m_Host)) {
        env::Trace::traceDebugFormat("%s:  host mismatch: %s != %s", fl.name(), m_Host.c_str(),
                                     other.m_Host.c_str());
        return false;
    }
    if (toLowerAscii(m_ClassName) != toLowerAscii(other.m_ClassName)) {
        env::Trace::traceDebugFormat("%s:  classname mismatch: %s != %s", fl.name(),
                                     m_ClassName.c_str(), other.m_ClassName.c_str());
        return false;
    }
    for (auto const& entry : m_Keys) {
        if (!(entry.second == other.getKey(entry.first))) {
            env::Trace::traceDebugFormat("%s:  keyPair mismatch, %s != %s", fl.name(),
                                         keysToStr(false, nullptr).c_str(),
                                         other.keysToStr(false, nullptr).c_str());
            return false;
        }
    }
    return true;
}

bool CimObjectPath::checkValidChars(const std::string& text, const std::string& set,
                                    bool forbidden, bool only) {
    if (forbidden)
        return text.find_first_of(set) == std::string::npos;
    for (char c : text) {
        bool const inSet = set.find(c) != std::string::npos;
        if (only) {
            if (!inSet)
                return false;
        } else if (!inSet && !std::isalnum(static_cast<unsigned char>(c))) {
            return false;
        }
    }
    return true;
}

// 1. Backslashes before the first ":" become "/". 2. Without a run of four backslashes the text
// is done. 3. Runs of four backslashes become "//", remaining pairs "/". 4. Reference values
// ("=//") get their quotes: an opening quote after the first "=", and at the second "=" an
// opening quote, a closing quote after the last quote before it, and one at the end.
std::string CimObjectPath::backslashConvert(std::string text) {
    std::string::size_type const colon = text.find(':');
    std::string::size_type const end = colon == std::string::npos ? text.size() : colon;
    std::replace(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(end), '\\', '/');
    if (text.find("\\\\\\\\") == std::string::npos)
        return text;
    replaceAll(text, "\\\\\\\\", "//");
    replaceAll(text, "\\\\", "/");

    std::string::size_type const first = text.find("=//");
    if (first == std::string::npos)
        return text;
    text.insert(first + 1, "\"");
    std::string::size_type const second = text.find("=//", first + 2);
    if (second == std::string::npos)
        return text;
    text.insert(second + 1, "\"");
    std::string::size_type const quote = findLastEscQuote(text, second);
    if (quote == std::string::npos) {
        env::Trace::traceErrorFormat("%s - did not find escape quote in string", "backslashConvert");
        return text;
    }
    text.insert(quote + 1, "\"");
    text += "\"";
    return text;
}

std::string::size_type CimObjectPath::findLastEscQuote(const std::string& text,
                                                       std::string::size_type pos) {
    env::FunctionLogger fl("CimObjectPath::findLastEscQuote");
    std::string::size_type const limit = std::min(pos, text.size());
    for (std::string::size_type i = limit; i > 1; --i) {
        if (text[i - 1] == '"')
            return i - 1;
    }
    return std::string::npos;
}

} // namespace cim::adap
