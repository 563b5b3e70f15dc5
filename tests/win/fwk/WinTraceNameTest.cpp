// Function names in the traces of shared code on Windows: QVK_FUNCTION_NAME gives the fully
// qualified name of the enclosing function (the Linux build the bare name, which its own tests
// read), and the repository's operations trace and raise under those names.

#include "env/FunctionName.h"
#include "env/QelaException.h"
#include "env/Trace.h"
#include "fwk/dvapi/TransactionId.h"
#include "fwk/dvapi/UpdateDeliveryIntf.h"
#include "fwk/rep/EventDistributor.h"
#include "tests/env/EnvSandbox.h"

#include <gtest/gtest.h>

#include <string>

namespace qvktest::names {

class Widget {
public:
    Widget() : made(QVK_FUNCTION_NAME("Widget")) {}
    static std::string member() { return QVK_FUNCTION_NAME("member"); }
    std::string inLambda() const {
        auto inner = [] { return std::string(QVK_FUNCTION_NAME("inLambda")); };
        return inner();
    }
    template <typename T>
    std::string templated(T) const { return QVK_FUNCTION_NAME("templated"); }
    static std::string helperFor() { return QVK_FUNCTION_NAME_FOR("operation"); }
    std::string made;
};

namespace {
std::string hidden() { return QVK_FUNCTION_NAME("hidden"); }
} // namespace

} // namespace qvktest::names

std::string outermost() { return QVK_FUNCTION_NAME("outermost"); }

namespace {

using qvktest::names::Widget;

TEST(WinTraceNameTest, TheEnclosingFunctionIsNamedWithItsNamespacesAndClass) {
    struct Row {
        const char* name;
        std::string given;
        std::string expected;
    } const rows[] = {
        {"constructor", Widget().made, "qvktest::names::Widget::Widget"},
        {"static member", Widget::member(), "qvktest::names::Widget::member"},
        {"inside a lambda: the function around it", Widget().inLambda(), "qvktest::names::Widget::inLambda"},
        {"template, without its arguments", Widget().templated(42), "qvktest::names::Widget::templated"},
        {"on behalf of another member", Widget::helperFor(), "qvktest::names::Widget::operation"},
        {"anonymous namespace", qvktest::names::hidden(), "qvktest::names::{anonymous}::hidden"},
        {"global function", outermost(), "outermost"},
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.expected, row.given);
    }
}

// An event for a transaction nobody opened: the look-up raises under its qualified name, and
// each operation on the way traces it under its own.
TEST(WinTraceNameTest, TheRepositoryRaisesAndTracesUnderQualifiedNames) {
    envtest::resetAll();
    env::Trace::setLevel(env::TRACE_DEBUG, env::DEVICE_ALL);
    fwk::rep::EventDistributor::createInstance();
    std::string context;
    try {
        fwk::dvapi::UpdateDeliveryIntf::deliverCreationEvent(fwk::dvapi::TransactionId(-7), nullptr);
    } catch (env::QelaException& e) {
        context = e.getContext();
    }
    fwk::rep::EventDistributor::cleanup();
    EXPECT_EQ("fwk::rep::EventDistributor::findTransaction", context);
    std::string log;
    for (std::string const& line : envtest::logLines())
        log += line + "\n";
    for (const char* name : {"fwk::rep::EventDistributor::findTransaction: caught QelaException",
                             "fwk::rep::EventDistributor::deliverCreationImpl: caught QelaException"}) {
        SCOPED_TRACE(name);
        EXPECT_NE(std::string::npos, log.find(name)) << log;
    }
}

} // namespace
