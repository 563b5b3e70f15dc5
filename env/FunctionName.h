#ifndef ENV_FUNCTIONNAME_H
#define ENV_FUNCTIONNAME_H

// The enclosing function's name where shared code traces it (the catch convention's operation
// name, a check's context, a trace line's "%s"):
//
//   env::catchConvention(QVK_CALL_SITE(QVK_FUNCTION_NAME("findIndex")), [&]() { ... });
//
// The Linux build writes the bare name as given ("findIndex"); the Windows build writes the fully
// qualified name ("fwk::rep::Repository::findIndex"), made at compile time from the compiler's
// signature of the enclosing function (of the function around a lambda, inside one), without
// template arguments of the function itself. The Windows build checks that the given name is the
// enclosing function's, so a moved or renamed function cannot trace another's name.
//
// A helper that checks or traces on behalf of a function of its own class or namespace names that
// function with QVK_FUNCTION_NAME_FOR("deleteObjectFromRepositoryImpl"): the bare name on Linux,
// the helper's qualifier followed by "::" and the name on Windows.
//
// The result is a string literal or a static array: it outlives every caller. Threads: constant.

#include <cstddef>

namespace env::detail {

template <std::size_t N>
struct FunctionNameText {
    char text[N];
};

// The qualified name in a GCC signature "<return type> <name>(<parameters>)<rest>": the text
// before the first "(" outside template brackets, from after the last blank before it that is
// outside template brackets, without a trailing template argument list.
template <std::size_t N>
constexpr FunctionNameText<N> qualifiedFunctionName(const char (&signature)[N]) {
    std::size_t end = 0;
    int depth = 0;
    for (; end + 1 < N; ++end) {
        char const c = signature[end];
        if (c == '<')
            ++depth;
        else if (c == '>')
            --depth;
        else if (c == '(' && depth == 0)
            break;
    }
    std::size_t begin = 0;
    depth = 0;
    for (std::size_t i = end; i > 0; --i) {
        char const c = signature[i - 1];
        if (c == '>')
            ++depth;
        else if (c == '<')
            --depth;
        else if (c == ' ' && depth == 0) {
            begin = i;
            break;
        }
    }
    if (end > begin && signature[end - 1] == '>') {
        depth = 0;
        for (std::size_t i = end; i > begin; --i) {
            char const c = signature[i - 1];
            if (c == '>')
                ++depth;
            else if (c == '<' && --depth == 0) {
                end = i - 1;
                break;
            }
        }
    }
    FunctionNameText<N> name{};
    for (std::size_t i = begin; i < end; ++i)
        name.text[i - begin] = signature[i];
    return name;
}

// The qualified name of `bare` beside the function of `signature`: that function's qualifier,
// "::" and `bare` (just `bare` for a function without qualifier).
template <std::size_t N, std::size_t M>
constexpr FunctionNameText<N + M + 2> siblingFunctionName(const char (&signature)[N], const char (&bare)[M]) {
    FunctionNameText<N> const own = qualifiedFunctionName(signature);
    std::size_t length = 0;
    while (own.text[length] != '\0')
        ++length;
    std::size_t scope = 0;  // the qualifier's end: the last "::" outside template brackets
    int depth = 0;
    for (std::size_t i = 0; i + 1 < length; ++i) {
        char const c = own.text[i];
        if (c == '<')
            ++depth;
        else if (c == '>')
            --depth;
        else if (c == ':' && own.text[i + 1] == ':' && depth == 0)
            scope = i;
    }
    FunctionNameText<N + M + 2> name{};
    std::size_t out = 0;
    if (scope > 0) {
        for (std::size_t i = 0; i < scope; ++i)
            name.text[out++] = own.text[i];
        name.text[out++] = ':';
        name.text[out++] = ':';
    }
    for (std::size_t i = 0; i + 1 < M; ++i)
        name.text[out++] = bare[i];
    return name;
}

// True when `qualified` is `bare`, or ends in "::" followed by `bare`.
constexpr bool namesFunction(const char* qualified, const char* bare) {
    std::size_t q = 0;
    while (qualified[q] != '\0')
        ++q;
    std::size_t b = 0;
    while (bare[b] != '\0')
        ++b;
    if (b > q)
        return false;
    for (std::size_t i = 0; i < b; ++i)
        if (qualified[q - b + i] != bare[i])
            return false;
    return q == b || (q - b >= 2 && qualified[q - b - 1] == ':' && qualified[q - b - 2] == ':');
}

} // namespace env::detail

#if defined(_WIN32)
#define QVK_FUNCTION_NAME(bare)                                                                   \
    ([]() -> const char* {                                                                        \
        static constexpr auto qvkFunctionName = ::env::detail::qualifiedFunctionName(__PRETTY_FUNCTION__); \
        static_assert(::env::detail::namesFunction(qvkFunctionName.text, bare),                   \
                      "QVK_FUNCTION_NAME(" bare ") is not the name of the enclosing function");  \
        return qvkFunctionName.text;                                                              \
    }())
#define QVK_FUNCTION_NAME_FOR(bare)                                                               \
    ([]() -> const char* {                                                                        \
        static constexpr auto qvkFunctionName = ::env::detail::siblingFunctionName(__PRETTY_FUNCTION__, bare); \
        return qvkFunctionName.text;                                                              \
    }())
#else
#define QVK_FUNCTION_NAME(bare) (bare)
#define QVK_FUNCTION_NAME_FOR(bare) (bare)
#endif

#endif // ENV_FUNCTIONNAME_H
