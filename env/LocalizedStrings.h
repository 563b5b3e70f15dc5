#ifndef ENV_LOCALIZEDSTRINGS_H
#define ENV_LOCALIZEDSTRINGS_H

// The message catalogue: user-visible texts kept as printf-style formats in
// DATA_DIR/resource_default.properties (resource_en.properties under the locale
// "English_United States.1252"), one "KEY=format" per line, looked up by key prefix.
//
// The formats come from a file, so each is checked against the arguments actually given before
// it is used: an entry whose conversions do not match the arguments (count or kind), or that holds
// %n, is refused with an ERROR trace and the key itself is returned as the text. Output is cut at
// 1023 characters.
//
// Usage:   std::string text = env::i18n::LocalizedStrings::getString("ERR_1", driveNumber);
// Arguments may be integers (any width, %d %i %u %o %x %X %c and '*'), floating point (%e %f %g
// %a), C strings or std::string (%s) and pointers (%p).
//
// Threads: safe for concurrent use.

#include <cstddef>
#include <string>
#include <type_traits>

namespace env::i18n {

// One argument of a catalogue format, with the kind of conversion it may fill.
class FormatArg {
public:
    enum Kind { NONE, SIGNED, UNSIGNED, FLOATING, STRING, POINTER };

    FormatArg() : m_Kind(NONE) { m_Unsigned = 0; }
    template <typename T, std::enable_if_t<std::is_integral<T>::value && std::is_signed<T>::value,
                                           int> = 0>
    FormatArg(T value) : m_Kind(SIGNED) { m_Signed = value; }
    template <typename T, std::enable_if_t<std::is_integral<T>::value && !std::is_signed<T>::value,
                                           int> = 0>
    FormatArg(T value) : m_Kind(UNSIGNED) { m_Unsigned = value; }
    template <typename T, std::enable_if_t<std::is_enum<T>::value, int> = 0>
    FormatArg(T value) : m_Kind(SIGNED) { m_Signed = static_cast<long long>(value); }
    FormatArg(double value) : m_Kind(FLOATING) { m_Floating = value; }
    FormatArg(const char* value) : m_Kind(STRING) { m_String = value; }
    FormatArg(const std::string& value) : m_Kind(STRING) { m_String = value.c_str(); }
    FormatArg(const void* value) : m_Kind(POINTER) { m_Pointer = value; }

    Kind kind() const { return m_Kind; }
    long long asSigned() const { return m_Kind == UNSIGNED ? static_cast<long long>(m_Unsigned) : m_Signed; }
    unsigned long long asUnsigned() const {
        return m_Kind == SIGNED ? static_cast<unsigned long long>(m_Signed) : m_Unsigned;
    }
    double asFloating() const { return m_Floating; }
    const char* asString() const { return m_String; }
    const void* asPointer() const { return m_Pointer; }

private:
    Kind m_Kind;
    union {
        long long m_Signed;
        unsigned long long m_Unsigned;
        double m_Floating;
        const char* m_String;
        const void* m_Pointer;
    };
};

class LocalizedStrings {
public:
    // The catalogue's text for `key` formatted with `args`; "" when the catalogue cannot be opened
    // (DEBUG trace) or holds no line beginning with the key; the key itself when the entry does not
    // fit the arguments (ERROR trace).
    template <typename... Args>
    static std::string getString(const std::string& key, const Args&... args) {
        const FormatArg list[] = {FormatArg(args)..., FormatArg()};
        return getStringImpl(key, list, sizeof...(Args));
    }

    // Formats `format` with `args` when every conversion fits the arguments, into at most
    // `limit` - 1 characters. Returns false (and leaves `out` empty) when it does not fit.
    static bool formatChecked(const std::string& format, const FormatArg* args, std::size_t count,
                              std::size_t limit, std::string& out);

private:
    static std::string getStringImpl(const std::string& key, const FormatArg* args,
                                     std::size_t count);
};

} // namespace env::i18n

#endif // ENV_LOCALIZEDSTRINGS_H
