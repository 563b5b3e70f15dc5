#include "env/System.h"
#include "env/b64.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::string encode(const std::string& bytes, unsigned flags = 0, int lineLen = 0) {
    B64_RC rc = B64_RC_DATA_ERROR;
    const size_t size = b64_encode2(bytes.data(), bytes.size(), nullptr, 0, flags, lineLen, &rc);
    std::string out(size, '\0');
    const size_t written = b64_encode2(bytes.data(), bytes.size(), &out[0], out.size(), flags,
                                       lineLen, &rc);
    EXPECT_EQ(written, size);
    return out;
}

std::string decode(const std::string& text, unsigned flags = 0, B64_RC* rcOut = nullptr,
                   const char** bad = nullptr) {
    std::vector<unsigned char> out(b64_decode(text.data(), text.size(), nullptr, 0) + 1);
    B64_RC rc;
    const char* badChar = nullptr;
    const size_t n =
        b64_decode2(text.data(), text.size(), out.data(), out.size(), flags, &badChar, &rc);
    if (rcOut != nullptr)
        *rcOut = rc;
    if (bad != nullptr)
        *bad = badChar;
    return std::string(out.begin(), out.begin() + static_cast<long>(n));
}

TEST(Base64Test, Encoding) {
    struct Row {
        std::string bytes;
        const char* text;
    };
    const Row rows[] = {{"abc", "YWJj"}, {"a", "YQ=="}, {"ab", "YWI="}, {"", ""},
                        {std::string("\xff\xfe\x00", 3), "//4A"}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(encode(row.bytes), row.text);
        EXPECT_EQ(decode(row.text), row.bytes);
    }
}

TEST(Base64Test, EncodingBuffers) {
    char dest[8] = {'#', '#', '#', '#', '#', '#', '#', '#'};
    EXPECT_EQ(b64_encode("abcd", 4, nullptr, 0), 8u);
    B64_RC rc = B64_RC_OK;
    EXPECT_EQ(b64_encode2("abcd", 4, dest, 7, 0, 0, &rc), 0u);
    EXPECT_EQ(rc, B64_RC_INSUFFICIENT_BUFFER);
    EXPECT_EQ(dest[0], '#');
    EXPECT_EQ(b64_encode("abc", 3, dest, sizeof dest), 4u);
    EXPECT_EQ(dest[4], '#');  // no terminating NUL written
    EXPECT_EQ(env::System::encodeB64("abc", 3, nullptr, 0), 4ul);
    EXPECT_EQ(env::System::encodeB64("abc", 3, dest, 3), 0ul);
}

TEST(Base64Test, LineBreaks) {
    const std::string b48(48, 'x');
    const std::string b49(49, 'x');
    EXPECT_EQ(encode(b48, B64_F_LINE_LEN_64).size(), 64u);
    const std::string text = encode(b49, B64_F_LINE_LEN_64);
    ASSERT_EQ(text.size(), 70u);
    EXPECT_EQ(text.substr(64, 2), "\r\n");
    EXPECT_EQ(decode(text), b49);
    EXPECT_EQ(encode(b49, B64_F_LINE_LEN_USE_PARAM, -1), text);
    EXPECT_EQ(encode(b49, B64_F_LINE_LEN_INFINITE).size(), 68u);
    EXPECT_EQ(encode(std::string(57, 'x'), B64_F_LINE_LEN_76).size(), 76u);

    B64_RC rc = B64_RC_OK;
    EXPECT_EQ(b64_encode2("abc", 3, nullptr, 0, 4, 0, &rc), 0u);
    EXPECT_EQ(rc, B64_RC_DATA_ERROR);
    rc = B64_RC_OK;
    EXPECT_EQ(b64_encode2("abc", 3, nullptr, 0, B64_F_LINE_LEN_USE_PARAM, 10, &rc), 0u);
    EXPECT_EQ(rc, B64_RC_DATA_ERROR);
}

TEST(Base64Test, LenientAndStrictDecoding) {
    struct Row {
        const char* name;
        std::string text;
        unsigned flags;
        B64_RC rc;
        std::string bytes;
        long badAt;  // -1: none
    };
    const Row rows[] = {
        {"plain", "YWJj", 0, B64_RC_OK, "abc", -1},
        {"blank skipped", "YW Jj", 0, B64_RC_OK, "abc", -1},
        {"line break skipped", "YW\r\nJj", 0, B64_RC_OK, "abc", -1},
        {"unknown skipped", "YW*Jj", 0, B64_RC_OK, "abc", -1},
        {"high byte skipped", "YW\xc3Jj", 0, B64_RC_OK, "abc", -1},
        {"blank stops", "YW Jj", B64_F_STOP_ON_BAD_CHAR, B64_RC_DATA_ERROR, "", 2},
        {"unknown stops", "YW*Jj", B64_F_STOP_ON_UNKNOWN_CHAR, B64_RC_DATA_ERROR, "", 2},
        {"unknown not a blank", "YW*Jj", B64_F_STOP_ON_BAD_CHAR, B64_RC_OK, "abc", -1},
        {"line break never stops", "YW\nJj", B64_F_STOP_ON_BAD_CHAR | B64_F_STOP_ON_UNKNOWN_CHAR,
         B64_RC_OK, "abc", -1},
        {"padded group ends the stream", "YQ==YWJj", 0, B64_RC_OK, "a", -1},
        {"one pad", "YWI=YWJj", 0, B64_RC_OK, "ab", -1},
        {"incomplete last group dropped", "YWJjYQ", 0, B64_RC_OK, "abc", -1},
        {"two pads give one byte", "QQ==", 0, B64_RC_OK, "A", -1},
        {"malformed three pads", "Q===YWJj", 0, B64_RC_OK, std::string("@\0\0", 3), -1},
        {"malformed four pads", "====", 0, B64_RC_OK, std::string(3, '\0'), -1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        B64_RC rc = B64_RC_INSUFFICIENT_BUFFER;
        const char* bad = nullptr;
        EXPECT_EQ(decode(row.text, row.flags, &rc, &bad), row.bytes);
        EXPECT_EQ(rc, row.rc);
        if (row.badAt < 0)
            EXPECT_EQ(bad, nullptr);
        else
            EXPECT_EQ(bad - row.text.data(), row.badAt);
    }
}

TEST(Base64Test, DecodingBuffers) {
    EXPECT_EQ(b64_decode("YWJjYWJj", 8, nullptr, 0), 6u);
    EXPECT_EQ(b64_decode("!!!!!!!!", 8, nullptr, 0), 6u);
    EXPECT_EQ(b64_decode("YWJ", 3, nullptr, 0), 3u);
    unsigned char out[8];
    EXPECT_EQ(b64_decode("YWJjYQ==", 8, out, 5), 0u);  // needs 6 although 4 would do
    B64_RC rc = B64_RC_OK;
    EXPECT_EQ(b64_decode2("YWJj", 4, out, 2, 0, nullptr, &rc), 0u);
    EXPECT_EQ(rc, B64_RC_INSUFFICIENT_BUFFER);
    EXPECT_EQ(env::System::decodeB64("YWJj", 4, nullptr, 0), 3ul);
    EXPECT_EQ(env::System::decodeB64("YWJj", 4, out, 3), 3ul);
    EXPECT_EQ(std::string(out, out + 3), "abc");
}

TEST(Base64Test, ErrorTexts) {
    EXPECT_STREQ(b64_getErrorString(B64_RC_DATA_ERROR), "Invalid data");
    EXPECT_EQ(b64_getErrorStringLength(B64_RC_DATA_ERROR), 12u);
    EXPECT_STREQ(b64_getErrorString(B64_RC_OK), "Operation was successful");
    EXPECT_STREQ(b64_getErrorString(static_cast<B64_RC>(7)), "");
    EXPECT_EQ(b64_getErrorStringLength(static_cast<B64_RC>(7)), 0u);
}

TEST(Base64Test, RoundTripOfEveryByteValue) {
    std::string bytes;
    for (int i = 0; i < 256; ++i)
        bytes += static_cast<char>(i);
    for (std::size_t n = 0; n <= bytes.size(); n += 37) {
        SCOPED_TRACE(n);
        const std::string part = bytes.substr(0, n);
        EXPECT_EQ(decode(encode(part, B64_F_LINE_LEN_76)), part);
    }
}

} // namespace
