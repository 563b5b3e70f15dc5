// Object paths: the parser (slash and backslash forms, failures), the text form and its round
// trip, comparison and the key writers.

#include "cim/adap/CimException.h"
#include "cim/adap/CimObjectPath.h"
#include "env/Trace.h"
#include "tests/env/EnvSandbox.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using cim::adap::CimException;
using cim::adap::CimObjectPath;
using cim::adap::CimValue;

// "host|namespace|class|name=TYPE:value;..." of a parsed path, or "FAIL code message extra".
std::string describe(const std::string& text) {
    try {
        CimObjectPath path(text);
        std::string out = path.getHost() + "|" + path.getNameSpace() + "|" + path.getClassName() + "|";
        for (auto const& key : path.getKeys())
            out += key.first + "=" + cim::adap::ValueTypeStrings[key.second.getType()] + ":" +
                   key.second.getValue() + ";";
        return out;
    } catch (CimException& e) {
        return "FAIL " + std::to_string(e.getErrorCode()) + " " + e.getErrorString() + " [" +
               e.getExtra() + "]";
    }
}

TEST(CimObjectPathTest, ParsesTheTextForms) {
    struct Case {
        const char* name;
        std::string text;
        std::string expected;
    } const cases[] = {
        {"class only", "QVK_StorageVolume", "||QVK_StorageVolume|"},
        {"namespace", "root/qvk:QVK_StorageVolume", "|root/qvk|QVK_StorageVolume|"},
        {"all parts", "//srv1/root/qvk:QVK_StorageVolume.DeviceID=\"2\"",
         "srv1|root/qvk|QVK_StorageVolume|DeviceID=STRING:2;"},
        {"unquoted value", "QVK_Pool.InstanceID=7", "||QVK_Pool|InstanceID=STRING:7;"},
        {"one quote lost at each end", "QVK_Pool.InstanceID=\"\"7\"\"",
         "||QVK_Pool|InstanceID=STRING:\"7\";"},
        {"colon in a value", "QVK_Job.InstanceID=a:b", "||QVK_Job|InstanceID=STRING:a:b;"},
        {"first key wins", "QVK_X.K=\"1\",K=\"2\"", "||QVK_X|K=STRING:1;"},
        {"underscore in host", "//srv_1/root/qvk:QVK_X", "srv_1|root/qvk|QVK_X|"},
        {"host without namespace", "//srv1", "srv1|||"},
        {"backslash path", "\\\\srv1\\root\\qvk:QVK_X.K=\"v\"", "srv1|root/qvk|QVK_X|K=STRING:v;"},
        {"comma, dot and quote inside a value", "QVK_X.A=\"a,b.c\\\"d\",B=\"2\"",
         "||QVK_X|A=REF:a,b.c\"d;B=STRING:2;"},
        {"escaped backslash", "QVK_X.A=\"x\\\\\",B=\"y\"", "||QVK_X|A=STRING:x\\;B=STRING:y;"},
        {"reference after a plain key",
         "QVK_A.A=\"1\",Dependent=\"//h/root/qvk:QVK_P.InstanceID=\\\"7\\\",Other=\\\"8\\\"\"",
         "||QVK_A|A=STRING:1;Dependent=REF://h/root/qvk:QVK_P.InstanceID=\"7\",Other=\"8\";"},
        {"unterminated quote", "QVK_X.K=\"a\"b,J=1", "||QVK_X|J=STRING:1;K=STRING:a\"b;"},
        {"space in host", "//srv 1/root/qvk:QVK_X",
         "FAIL 1 Invalid characters in host [//srv 1/root/qvk:QVK_X]"},
        {"dot in namespace", "root.x:QVK_X", "FAIL 1 Invalid characters in NameSpace [root.x:QVK_X]"},
        {"slash in class", "QVK/X.K=1", "FAIL 1 Invalid characters in ClassName [QVK/X.K=1]"},
        {"key without value", "QVK_X.K", "FAIL 1 Invalid character sequence in input [QVK_X.K]"},
        {"empty key segment", "QVK_X.K=1,,J=2",
         "FAIL 1 Invalid character sequence in input [QVK_X.K=1,,J=2]"},
        {"colon in a key name", "QVK_X.x=1,a:b=2",
         "FAIL 1 Invalid character sequence in input [QVK_X.x=1,a:b=2]"},
        {"empty host", "///root/qvk:QVK_X",
         "FAIL 1 Host specified but no namespace [///root/qvk:QVK_X]"},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(describe(c.text), c.expected);
    }
}

TEST(CimObjectPathTest, AnAssociationPathInBackslashFormConvertsAndParses) {
    std::string const text =
        "\\\\srv1\\root\\qvk:QVK_A.Antecedent=\\\\\\\\srv1\\\\root\\\\qvk:QVK_Pool.InstanceID=\"7\","
        "Dependent=\\\\\\\\srv1\\\\root\\\\qvk:QVK_Pool.InstanceID=\"8\"";
    EXPECT_EQ(CimObjectPath::backslashConvert(text),
              "//srv1/root/qvk:QVK_A.Antecedent=\"//srv1/root/qvk:QVK_Pool.InstanceID=\"7\"\","
              "Dependent=\"//srv1/root/qvk:QVK_Pool.InstanceID=\"8\"\"");
    EXPECT_EQ(describe(text),
              "srv1|root/qvk|QVK_A|Antecedent=STRING://srv1/root/qvk:QVK_Pool.InstanceID=\"7\";"
              "Dependent=STRING://srv1/root/qvk:QVK_Pool.InstanceID=\"8\";");
    EXPECT_EQ(CimObjectPath::findLastEscQuote("\"ab\"c", 5), 3u);
    EXPECT_EQ(CimObjectPath::findLastEscQuote("\"abc", 4), std::string::npos);  // position 0 unseen
    EXPECT_EQ(CimObjectPath::findLastEscQuote("", 3), std::string::npos);
}

TEST(CimObjectPathTest, TextFormSortsQuotesAndEscapesAndReadsBack) {
    CimObjectPath parsed("//srv1/root/qvk:QVK_X.B=2,A=\"1\"");
    EXPECT_EQ(parsed.toStr(false), "//srv1/root/qvk:QVK_X.A=\"1\",B=\"2\"");

    // A reference to a path whose keys hold quotes, commas and backslashes, nested one level.
    CimObjectPath inner("h", "root/qvk", "QVK_Pool",
                        {{"ID", CimValue("a\"b,c\\d", cim::adap::STRING)}, {"Z", CimValue("9", cim::adap::UINT8)}});
    CimObjectPath outer("", "root/qvk", "QVK_A",
                        {{"Antecedent", CimValue("x", cim::adap::STRING)},
                         {"Dependent", CimValue(inner.toStr(false), cim::adap::REF)}});
    std::string const text = outer.toStr(false);
    CimObjectPath back(text);
    EXPECT_EQ(back.toStr(false), text);
    EXPECT_EQ(back.getKey("Dependent").getValue(), inner.toStr(false));
    EXPECT_EQ(back.getKey("Dependent").getType(), cim::adap::REF);
    CimObjectPath innerBack(back.getKey("Dependent").getValue());
    EXPECT_EQ(innerBack.getKey("ID").getValue(), "a\"b,c\\d");

    CimObjectPath verbose("h", "ns", "C", {{"K", CimValue("v", cim::adap::STRING)}});
    EXPECT_EQ(verbose.toStr(true),
              "//h/ns:C.K=\"v\"\n  host      = h\n  namespace = ns\n  class     = C\n    K = v\n");

    CimObjectPath bad("", "", "C", {{"K", CimValue()}});
    EXPECT_THROW(bad.toStr(false), env::QelaException);
}

TEST(CimObjectPathTest, ComparisonIgnoresCaseOfNamesAndMissingParts) {
    CimObjectPath a("//SRV/Root/QVK:qvk_x.K=\"v\"");
    CimObjectPath b("//srv/root/qvk:QVK_X.K=\"v\"");
    EXPECT_TRUE(a == b);
    EXPECT_FALSE(a == CimObjectPath("//srv/root/qvk:QVK_X.K=\"V\""));
    EXPECT_TRUE(CimObjectPath("QVK_X.K=\"v\"") == b);
    EXPECT_FALSE(CimObjectPath("QVK_Y.K=\"v\"") == b);
    CimObjectPath one("QVK_X.K1=\"1\"");
    CimObjectPath two("QVK_X.K1=\"1\",K2=\"2\"");
    EXPECT_TRUE(one == two);
    EXPECT_FALSE(two == one);
    EXPECT_TRUE(two != one);
}

TEST(CimObjectPathTest, WritersKeepExistingKeysAndConvertNamespaces) {
    CimObjectPath path("QVK_X.K=\"1\",L=\"2\"");
    path.setKey("K", CimValue("9", cim::adap::STRING));
    EXPECT_EQ(path.getKey("K").getValue(), "1");
    path.setKeys({{"M", CimValue("3", cim::adap::STRING)}, {"L", CimValue("x", cim::adap::STRING)}});
    EXPECT_EQ(path.getKeys().size(), 3u);
    EXPECT_EQ(path.getKey("L").getValue(), "2");
    EXPECT_TRUE(path.getKey("k").isNul());

    path.setNameSpace("root\\qvk");
    EXPECT_EQ(path.getNameSpace(), "root/qvk");
    path.setNameSpace("");
    EXPECT_EQ(path.getNameSpace(), "");

    CimObjectPath hostOnly("//srv1/root/qvk:");
    EXPECT_TRUE(hostOnly.isEmpty());
    EXPECT_FALSE(CimObjectPath("QVK_X").isEmpty());

    // A failed parse leaves the path as it was.
    EXPECT_THROW(path.parseObjectPath("QVK_X.K"), CimException);
    EXPECT_EQ(path.getKeys().size(), 3u);
}

TEST(CimObjectPathTest, ANullTextIsRefusedAsCode1) {
    const char* none = nullptr;
    try {
        CimObjectPath path(none);
        FAIL() << "accepted a null text";
    } catch (CimException& e) {
        EXPECT_EQ(e.getErrorCode(), 1);
    }
}

TEST(CimObjectPathTest, AParseFailureTracesTheBadLineAndBothConversions) {
    envtest::removeLog();
    env::Trace::setLevel(env::TRACE_ERROR, env::DEVICE_ALL);
    EXPECT_THROW(CimObjectPath(std::string("root.x:QVK_X")), CimException);
    env::Trace::setLevel(env::TRACE_OFF, env::DEVICE_ALL);
    auto const lines = envtest::logLines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_NE(lines[0].find("CimObjectPath::parseObjectPath: BAD: invalid characters in NameSpace: root.x"),
              std::string::npos);
    EXPECT_NE(lines[1].find("CimObjectPath::parseObjectPath: caught QelaException"), std::string::npos);
    EXPECT_NE(lines[2].find("CimObjectPath::constructor() for string input: caught QelaException"),
              std::string::npos);
}

} // namespace
