#include "env/QelaException.h"
#include "env/Trace.h"
#include "tests/env/EnvSandbox.h"

#include <gtest/gtest.h>

namespace {

class QelaExceptionTest : public ::testing::Test {
protected:
    void SetUp() override { envtest::resetAll(); }
};

TEST_F(QelaExceptionTest, TextFormOfEveryConstructor) {
    struct Row {
        const char* name;
        env::QelaException exception;
        const char* expected;
    };
    const Row rows[] = {
        {"code form, no line", env::QelaException(5, "M", 0, "F"), "Exception: 5 (0x5): M : "},
        {"context form", env::QelaException("C", 1, "M", 96, "F"), "Exception: 1 (0x1): M : C:(F:96)"},
        {"full form", env::QelaException("C", 2, "M", "X", 7, "F"),
         "Exception: 2 (0x2): M : X: C:(F:7)"},
        {"empty message", env::QelaException("C", 1, "", 3, "F"), "Exception: 1 (0x1):  : C:(F:3)"},
        {"negative code", env::QelaException(-1, "M", 0, ""), "Exception: -1 (0xffffffff): M : "},
        {"code 63 empty texts", env::QelaException("", 63, "", 0, ""), "Exception: 63 (0x3f):  : "},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.exception.toStr(), row.expected);
        const env::QelaException copy(row.exception);
        EXPECT_EQ(copy.toStr(), row.expected);
    }
}

TEST_F(QelaExceptionTest, AccessorsAndAppend) {
    env::QelaException e("C", 4, "M", "X", 12, "F.cpp");
    e.appendString(" more");
    e.setErrorCode(9);
    EXPECT_EQ(e.getErrorString(), "M more");
    EXPECT_EQ(e.getErrorCode(), 9);
    EXPECT_EQ(e.getLine(), 12u);
    EXPECT_EQ(e.getFile(), "F.cpp");
    EXPECT_EQ(e.getContext(), "C");
    EXPECT_EQ(e.getExtra(), "X");
}

TEST_F(QelaExceptionTest, DerivedExceptionIsCaughtAsBase) {
    struct Derived : env::QelaException {
        Derived() : env::QelaException("D", 7, "derived", 0, "") {}
    };
    try {
        throw Derived();
    } catch (const env::QelaException& e) {
        EXPECT_EQ(e.getErrorCode(), 7);
        return;
    }
    FAIL() << "not caught as QelaException";
}

TEST_F(QelaExceptionTest, VerifyThatHoldsDoesNothing) {
    env::Trace::setLevel(env::TRACE_ERROR, env::DEVICE_ALL);
    EXPECT_NO_THROW(env::QelaException::verify(true, "C", "M", 1, "F"));
    EXPECT_TRUE(envtest::logLines().empty());
}

TEST_F(QelaExceptionTest, FailedVerifyTracesThenThrowsCodeOne) {
    env::Trace::setLevel(env::TRACE_ERROR, env::DEVICE_ALL);
    struct Row {
        const char* name;
        const char* extra;
        const char* traced;
        const char* text;
    };
    const Row rows[] = {
        {"without extra", "", " [ERROR  ] (INTERNAL) - Assert failed, C: M (F.cpp:96)",
         "Exception: 1 (0x1): M : C:(F.cpp:96)"},
        {"with extra", "X", " [ERROR  ] (INTERNAL) - Assert failed, C: M: X (F.cpp:96)",
         "Exception: 1 (0x1): M : X: C:(F.cpp:96)"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        envtest::removeLog();
        try {
            env::QelaException::verify(false, "C", "M", 96, "F.cpp", row.extra);
            FAIL() << "verify did not throw";
        } catch (const env::QelaException& e) {
            EXPECT_EQ(e.getErrorCode(), 1);
            EXPECT_EQ(e.getExtra(), row.extra);
            EXPECT_EQ(e.toStr(), row.text);
        }
        const auto lines = envtest::logLines();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].substr(19), row.traced);
    }
}

TEST_F(QelaExceptionTest, FailedVerifyWithTracingOffStillThrows) {
    EXPECT_THROW(env::QelaException::verify(false, "C", "M", 1, "F"), env::QelaException);
    EXPECT_TRUE(envtest::logLines().empty());
}

} // namespace
