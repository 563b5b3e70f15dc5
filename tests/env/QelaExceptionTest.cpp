/*
 * Checks the text and accessors of QelaException, the verify check with its macros, and the
 * wrappers that trace and convert what a callable throws. Tests that look for a trace line set the
 * level first, run the call, then read the sandbox's log and expect exactly one line. Several
 * tests compare recorded source positions with __LINE__ arithmetic, so the distance between those
 * statements is part of the test.
 */
#include "env/CatchConvention.h"
#include "env/QelaException.h"
#include "env/Trace.h"
#include "tests/env/EnvSandbox.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace {

class QelaExceptionTest : public ::testing::Test {
protected:
    // The reset also covers the trace level, so a test that expects trace output has to set its
    // own.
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
        // Exceptions may be copied when thrown or caught by value, so a copy has to give the same
        // text.
        const env::QelaException copy(row.exception);
        EXPECT_EQ(copy.toStr(), row.expected);
    }
}

TEST_F(QelaExceptionTest, AccessorsAndAppend) {
    env::QelaException e("C", 4, "M", "X", 12, "F.cpp");
    // Goes to the message, not to the extra text: "M" becomes "M more" and "X" stays.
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
    // With errors traced, an empty log shows that verify wrote nothing, not that tracing was off.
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
    // The two forms order the parts differently: the trace puts the context before the message
    // ("C: M: X"), the exception's text puts it last ("M : X: C:").
    const Row rows[] = {
        {"without extra", "", " [ERROR  ] (INTERNAL) - Assert failed, C: M (F.cpp:96)",
         "Exception: 1 (0x1): M : C:(F.cpp:96)"},
        {"with extra", "X", " [ERROR  ] (INTERNAL) - Assert failed, C: M: X (F.cpp:96)",
         "Exception: 1 (0x1): M : X: C:(F.cpp:96)"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row expects exactly one line, so the line of the row before has to go.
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
        // An assertion that ends the test, because the next line indexes the first entry.
        ASSERT_EQ(lines.size(), 1u);
        // Drops the 19 characters of the time stamp "MM/DD/YYYY hh:mm:ss", which differ from run
        // to run.
        EXPECT_EQ(lines[0].substr(19), row.traced);
    }
}

TEST_F(QelaExceptionTest, FailedVerifyWithTracingOffStillThrows) {
    // No level is set here, so the log stays empty; the throw must not depend on the trace.
    EXPECT_THROW(env::QelaException::verify(false, "C", "M", 1, "F"), env::QelaException);
    EXPECT_TRUE(envtest::logLines().empty());
}

// A check that holds builds none of its texts; one that fails builds each once.
TEST_F(QelaExceptionTest, VerifyBuildsItsTextsOnlyWhenTheCheckFails) {
    int built = 0;
    auto text = [&built](const char* t) {
        ++built;
        return std::string(t);
    };
    int checked = 0;
    // The condition has a side effect on purpose, to show that the macro evaluates it once. Here
    // checked becomes 1 and the check holds; in the second use it becomes 2, the check fails and
    // the three texts are built, one call each.
    QVK_VERIFY(++checked == 1, text("C"), text("M"), text("X"));
    EXPECT_EQ(1, checked);
    EXPECT_EQ(0, built);
    EXPECT_THROW(QVK_VERIFY(++checked == 1, text("C"), text("M"), text("X")), env::QelaException);
    EXPECT_EQ(2, checked);
    EXPECT_EQ(3, built);
}

// The macros record where they are written, not where the check or the convention is defined.
TEST_F(QelaExceptionTest, MacrosRecordTheCallersPosition) {
    env::Trace::setLevel(env::TRACE_ERROR, env::DEVICE_ALL);
    // Names the line of the QVK_VERIFY below, two lines further down; anything inserted between
    // them changes the offset.
    const unsigned int verifyLine = __LINE__ + 2;
    try {
        QVK_VERIFY(false, "C", "M", "X");
        FAIL() << "QVK_VERIFY did not throw";
    } catch (const env::QelaException& e) {
        EXPECT_EQ(e.getLine(), verifyLine);
        EXPECT_EQ(e.getFile(), __FILE__);
        EXPECT_EQ(e.getExtra(), "X");
    }
    const auto lines = envtest::logLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("Assert failed, C: M: X (" + std::string(__FILE__) + ":" +
                            std::to_string(verifyLine) + ")"),
              std::string::npos)
        << lines[0];

    // The next statement expects this one directly above it, as it takes __LINE__ - 1.
    const env::QelaException made = QVK_EXCEPTION("C", 2, "M");
    EXPECT_EQ(made.getLine(), static_cast<unsigned int>(__LINE__ - 1));
    EXPECT_EQ(made.getFile(), __FILE__);
    // The extra text may be left out.
    EXPECT_NO_THROW(QVK_VERIFY(true, "C", "M"));
}

TEST_F(QelaExceptionTest, CatchConventionPassesResultsTracesAndConverts) {
    env::Trace::setLevel(env::TRACE_ERROR, env::DEVICE_ALL);
    // A body that returns has its result handed through, and nothing is traced even at the error
    // level.
    EXPECT_EQ(env::catchConvention(QVK_CALL_SITE("op"), [] { return 5; }), 5);
    EXPECT_TRUE(envtest::logLines().empty());

    struct Row {
        const char* name;
        bool qela;              // the body throws a QelaException (else a std::runtime_error)
        bool unexpectedOnly;    // catchUnexpected instead of catchConvention
        int code;               // code of what leaves the call
        const char* traced;
    };
    // The first and third rows throw the same exception with code 7. catchConvention lets it
    // through with its code, whereas catchUnexpected treats it like a foreign one, so 63 leaves
    // the call.
    const Row rows[] = {
        {"QelaException passes unchanged", true, false, 7, "op: caught QelaException: Exception: 7"},
        {"other exception becomes 63", false, false, 63, "op: caught unexpected exception"},
        {"unexpected-only converts a QelaException", true, true, 63, "op: caught unexpected exception"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        envtest::removeLog();
        // Both paths throw, so the return type has to be written out; it would otherwise be
        // deduced as void.
        auto body = [&]() -> int {
            if (row.qela)
                throw env::QelaException("inner", 7, "M", 1, "inner.cpp");
            throw std::runtime_error("boom");
        };
        // Three lines down is the catchUnexpected call and two further the catchConvention call,
        // hence line or line + 2 in the check below. Keep the distances when editing the try
        // block.
        const unsigned int line = __LINE__ + 3;
        try {
            if (row.unexpectedOnly)
                env::catchUnexpected(QVK_CALL_SITE("op"), body);
            else
                env::catchConvention(QVK_CALL_SITE("op"), body);
            FAIL() << "nothing thrown";
        } catch (const env::QelaException& e) {
            EXPECT_EQ(e.getErrorCode(), row.code);
            // A converted exception carries the call site's name and position and an empty
            // message; neither "boom" nor inner.cpp is found in these fields. One passed on keeps
            // the position where it was first thrown.
            if (row.code == env::UNEXPECTED_EXCEPTION_CODE) {
                EXPECT_EQ(e.getContext(), "op");
                EXPECT_EQ(e.getErrorString(), "");
                EXPECT_EQ(e.getFile(), __FILE__);
                EXPECT_EQ(e.getLine(), row.unexpectedOnly ? line : line + 2);
            } else {
                EXPECT_EQ(e.getFile(), "inner.cpp");
            }
        }
        const auto lines = envtest::logLines();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_NE(lines[0].find(row.traced), std::string::npos) << lines[0];
    }

    envtest::removeLog();
    // catchAndTrace swallows the exception after tracing it; one that got out would fail the test.
    // An int is thrown because it has no std::exception base, so only a catch for everything can
    // stop it.
    env::catchAndTrace("quiet", [] { throw 42; });
    const auto lines = envtest::logLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("quiet: caught unexpected exception"), std::string::npos) << lines[0];
}

} // namespace
