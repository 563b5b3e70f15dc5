// Object paths: the parser (slash and backslash forms, failures), the text form and its round
// trip, comparison and the key writers.

#include "cim/adap/CimException.h"
#include "cim/adap/CimObjectPath.h"
#include "env/Trace.h"
#include "tests/env/EnvSandbox.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using cim::adap::CimException;
using cim::adap::CimObjectPath;
using cim::adap::CimValue;

// "host|namespace|class|name=TYPE:value;..." of a parsed path, or "FAIL code message extra".
std::string describe(const std::string& text) {
    // Success and failure both come back as one string, so a single table can hold rows of either
    // kind. A part the text leaves out gives an empty field: "QVK_X" alone becomes "||QVK_X|",
    // with nothing after the last bar because there are no keys.
    try {
        CimObjectPath path(text);
        std::string out = path.getHost() + "|" + path.getNameSpace() + "|" + path.getClassName() + "|";
        // The type is printed next to the value because the parser chooses it, and a change from
        // STRING to REF would not show in the value. Several keys appear in the order getKeys()
        // walks them, so the expected texts depend on that order.
        for (auto const& key : path.getKeys())
            out += key.first + "=" + cim::adap::ValueTypeStrings[key.second.getType()] + ":" +
                   key.second.getValue() + ";";
        return out;
    } catch (CimException& e) {
        // The extra text is part of the result so that the rows also pin what the exception
        // reports: the whole input as it was given, not just the part that was refused.
        return "FAIL " + std::to_string(e.getErrorCode()) + " " + e.getErrorString() + " [" +
               e.getExtra() + "]";
    }
}

// The parser is checked through describe() alone, one row per rule. In these rows a quoted value
// that holds an escaped quote comes back as REF, even a,b.c"d, which is no path; a value with only
// an escaped backslash, or with plain doubled quotes, stays STRING. An unquoted number such as 7
// is STRING too, since the text carries no number type.
TEST(CimObjectPathTest, ParsesTheTextForms) {
    struct Case {
        const char* name;
        std::string text;
        // For the doubled quotes around 7 one quote goes at each end and the inner pair stays in
        // the value, giving "7" with its quotes. K="" is a valid empty value, whereas K= with
        // nothing after it is refused.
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
        {"host without namespace", "//srv1", "FAIL 1 Host specified but no namespace [//srv1]"},
        {"host and a slash only", "//srv1/", "FAIL 1 Host specified but no namespace [//srv1/]"},
        {"host and class without namespace", "//srv1/QVK_X.K=\"a:b\"",
         "FAIL 1 Host specified but no namespace [//srv1/QVK_X.K=\"a:b\"]"},
        {"host, namespace and no class", "//srv1/root/qvk:", "srv1|root/qvk||"},
        {"backslash path", "\\\\srv1\\root\\qvk:QVK_X.K=\"v\"", "srv1|root/qvk|QVK_X|K=STRING:v;"},
        {"comma, dot and quote inside a value", "QVK_X.A=\"a,b.c\\\"d\",B=\"2\"",
         "||QVK_X|A=REF:a,b.c\"d;B=STRING:2;"},
        {"escaped backslash", "QVK_X.A=\"x\\\\\",B=\"y\"", "||QVK_X|A=STRING:x\\;B=STRING:y;"},
        {"reference after a plain key",
         "QVK_A.A=\"1\",Dependent=\"//h/root/qvk:QVK_P.InstanceID=\\\"7\\\",Other=\\\"8\\\"\"",
         "||QVK_A|A=STRING:1;Dependent=REF://h/root/qvk:QVK_P.InstanceID=\"7\",Other=\"8\";"},
        {"quote closed only before a character", "QVK_X.K=\"a\"b,J=1",
         "FAIL 1 Invalid character sequence in input [QVK_X.K=\"a\"b,J=1]"},
        {"unclosed quote", "QVK_X.K=\"abc", "FAIL 1 Invalid character sequence in input [QVK_X.K=\"abc]"},
        {"unclosed quote of a reference", "QVK_A.Dependent=\"root/qvk:QVK_P.InstanceID=\\\"7\\\"",
         "FAIL 1 Invalid character sequence in input [QVK_A.Dependent=\"root/qvk:QVK_P.InstanceID=\\\"7\\\"]"},
        {"key with an empty value", "QVK_X.K=", "FAIL 1 Invalid character sequence in input [QVK_X.K=]"},
        {"key with an empty value before another", "QVK_X.K=,J=1",
         "FAIL 1 Invalid character sequence in input [QVK_X.K=,J=1]"},
        {"empty quoted value", "QVK_X.K=\"\"", "||QVK_X|K=STRING:;"},
        {"comma after the last key", "QVK_X.K=\"1\",", "FAIL 1 Invalid character sequence in input [QVK_X.K=\"1\",]"},
        {"dot without keys", "QVK_X.", "FAIL 1 Invalid character sequence in input [QVK_X.]"},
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
        // Puts the row's name into a failure message; without it a mismatch would point at the
        // same line for any row.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(describe(c.text), c.expected);
    }
}

// In the backslash form the outer path uses single backslashes and the references inside it
// doubled ones, and the references have no quotes around them. The test checks the conversion
// alone first, then the constructor on the same unconverted text.
TEST(CimObjectPathTest, AnAssociationPathInBackslashFormConvertsAndParses) {
    std::string const text =
        "\\\\srv1\\root\\qvk:QVK_A.Antecedent=\\\\\\\\srv1\\\\root\\\\qvk:QVK_Pool.InstanceID=\"7\","
        "Dependent=\\\\\\\\srv1\\\\root\\\\qvk:QVK_Pool.InstanceID=\"8\"";
    // Doubled and single backslashes both end up as one slash: \\\\srv1\\root becomes //srv1/root.
    // The conversion also puts quotes around each reference, but leaves the quotes around 7 and 8
    // unescaped, so the value ends in two quotes in a row.
    EXPECT_EQ(CimObjectPath::backslashConvert(text),
              "//srv1/root/qvk:QVK_A.Antecedent=\"//srv1/root/qvk:QVK_Pool.InstanceID=\"7\"\","
              "Dependent=\"//srv1/root/qvk:QVK_Pool.InstanceID=\"8\"\"");
    // The constructor gets the unconverted text, so it has to convert by itself. The inner quotes
    // survive although they are not escaped, and both values are STRING here, not REF as with
    // escaped inner quotes.
    EXPECT_EQ(describe(text),
              "srv1|root/qvk|QVK_A|Antecedent=STRING://srv1/root/qvk:QVK_Pool.InstanceID=\"7\";"
              "Dependent=STRING://srv1/root/qvk:QVK_Pool.InstanceID=\"8\";");
    // The search runs backwards from the given position. In "ab"c the quotes are at 0 and 3, so
    // starting from 5 the answer is 3.
    EXPECT_EQ(CimObjectPath::findLastEscQuote("\"ab\"c", 5), 3u);
    EXPECT_EQ(CimObjectPath::findLastEscQuote("\"abc", 4), std::string::npos);  // position 0 unseen
    // A start beyond the end of an empty text must answer npos and not read outside the text.
    EXPECT_EQ(CimObjectPath::findLastEscQuote("", 3), std::string::npos);
}

// The written form has to be stable: keys in name order, every value quoted whether or not it was
// quoted on input, and escapes that the parser undoes exactly.
TEST(CimObjectPathTest, TextFormSortsQuotesAndEscapesAndReadsBack) {
    CimObjectPath parsed("//srv1/root/qvk:QVK_X.B=2,A=\"1\"");
    // B=2,A="1" comes out as A="1",B="2", so the order and quoting of the input are not kept.
    EXPECT_EQ(parsed.toStr(false), "//srv1/root/qvk:QVK_X.A=\"1\",B=\"2\"");

    // A reference to a path whose keys hold quotes, commas and backslashes, nested one level.
    CimObjectPath inner("h", "root/qvk", "QVK_Pool",
                        {{"ID", CimValue("a\"b,c\\d", cim::adap::STRING)}, {"Z", CimValue("9", cim::adap::UINT8)}});
    // The reference value is itself a finished path text that already holds escapes. Writing the
    // outer path escapes it once more, and each parse must take off exactly one of the two layers.
    CimObjectPath outer("", "root/qvk", "QVK_A",
                        {{"Antecedent", CimValue("x", cim::adap::STRING)},
                         {"Dependent", CimValue(inner.toStr(false), cim::adap::REF)}});
    std::string const text = outer.toStr(false);
    CimObjectPath back(text);
    // Writing what was parsed must give the same text again; a layer of escapes lost or added on
    // the way would show here.
    EXPECT_EQ(back.toStr(false), text);
    EXPECT_EQ(back.getKey("Dependent").getValue(), inner.toStr(false));
    EXPECT_EQ(back.getKey("Dependent").getType(), cim::adap::REF);
    // The second parse removes the inner layer and must arrive at the original a"b,c\d, with its
    // quote, comma and backslash.
    CimObjectPath innerBack(back.getKey("Dependent").getValue());
    EXPECT_EQ(innerBack.getKey("ID").getValue(), "a\"b,c\\d");

    CimObjectPath verbose("h", "ns", "C", {{"K", CimValue("v", cim::adap::STRING)}});
    // The verbose form begins with the same line as the short one and adds one indented line per
    // part. In those lines the key value stands without quotes.
    EXPECT_EQ(verbose.toStr(true),
              "//h/ns:C.K=\"v\"\n  host      = h\n  namespace = ns\n  class     = C\n    K = v\n");

    // The constructor accepts a key with a NUL value; the failure comes only when the path is
    // written as text.
    CimObjectPath bad("", "", "C", {{"K", CimValue()}});
    EXPECT_THROW(bad.toStr(false), env::QelaException);
}

// Comparison with == has a direction: the left path decides what is asked. Host and namespace
// missing on the left are not compared, and only the left path's keys are looked up on the right.
TEST(CimObjectPathTest, ComparisonIgnoresCaseOfNamesAndMissingParts) {
    CimObjectPath a("//SRV/Root/QVK:qvk_x.K=\"v\"");
    CimObjectPath b("//srv/root/qvk:QVK_X.K=\"v\"");
    EXPECT_TRUE(a == b);
    // Key values, unlike the names around them, compare exactly, so "v" and "V" are different
    // objects.
    EXPECT_FALSE(a == CimObjectPath("//srv/root/qvk:QVK_X.K=\"V\""));
    EXPECT_TRUE(CimObjectPath("QVK_X.K=\"v\"") == b);
    EXPECT_FALSE(CimObjectPath("QVK_Y.K=\"v\"") == b);
    CimObjectPath one("QVK_X.K1=\"1\"");
    CimObjectPath two("QVK_X.K1=\"1\",K2=\"2\"");
    // K1 of the left path is found on the right and the extra K2 there does not matter. The other
    // way round K2 is asked for and missing, so swapping the operands changes the answer.
    EXPECT_TRUE(one == two);
    EXPECT_FALSE(two == one);
    EXPECT_TRUE(two != one);
}

// setKey and setKeys both write into the keys already there. They replace a key of the same name
// and leave the others alone, and a replacement brings its own type along.
TEST(CimObjectPathTest, WritersReplaceKeysAndConvertNamespaces) {
    // The values written win over those a path (a request's) held.
    CimObjectPath path("QVK_X.K=\"1\",L=\"2\"");
    path.setKey("K", CimValue("9", cim::adap::STRING));
    EXPECT_EQ(path.getKey("K").getValue(), "9");
    // The path held K and L. L is replaced and M is added, while K keeps the 9 written above,
    // hence three keys and not two.
    path.setKeys({{"M", CimValue("3", cim::adap::STRING)}, {"L", CimValue("x", cim::adap::UINT16)}});
    EXPECT_EQ(path.getKeys().size(), 3u);
    EXPECT_EQ(path.getKey("L").getValue(), "x");
    EXPECT_EQ(path.getKey("L").getType(), cim::adap::UINT16);
    // Key names are CIM names: another case finds the key.
    EXPECT_EQ(path.getKey("k").getValue(), "9");
    // Asking for a missing key gives a NUL value, not an exception, so callers can test with
    // isNul().
    EXPECT_TRUE(path.getKey("N").isNul());

    // The setter turns backslashes into slashes as the parser does, so a namespace has one
    // spelling however it was set.
    path.setNameSpace("root\\qvk");
    EXPECT_EQ(path.getNameSpace(), "root/qvk");
    // An empty text is accepted and clears the namespace.
    path.setNameSpace("");
    EXPECT_EQ(path.getNameSpace(), "");

    CimObjectPath hostOnly("//srv1/root/qvk:");
    // Host and namespace are both set here, yet the path counts as empty because it has no class.
    // A class alone is enough to make it non-empty.
    EXPECT_TRUE(hostOnly.isEmpty());
    EXPECT_FALSE(CimObjectPath("QVK_X").isEmpty());

    // A failed parse leaves the path as it was.
    EXPECT_THROW(path.parseObjectPath("QVK_X.K"), CimException);
    // The refused text names the same class and one key, so a parse that wrote its parts before it
    // had finished would show as a different number of keys.
    EXPECT_EQ(path.getKeys().size(), 3u);
}

// How a request's key value is compared with the object's own: class names in any case, numbers by
// value whatever type or text, references by the object they name, other texts exactly, and
// values that are not one text never.
TEST(CimObjectPathTest, AKeyNamesTheObjectOnlyByItsOwnValue) {
    using cim::adap::CimValueType;
    // The object's own reference has two keys and no host. The asking references in the rows may
    // name fewer keys and still mean this object.
    std::string const own = "root/qvk:QVK_Drive.CreationClassName=\"QVK_Drive\",DeviceID=\"252_1\"";
    struct Row {
        const char* name;
        // The key's name matters as well as the values: under CreationClassName and
        // SystemCreationClassName the case is ignored, under DeviceID it counts.
        const char* key;
        CimValue asked;
        // In these rows the type of the object's own value picks the rule. A STRING "3" equals a
        // UINT16 3 as a number, and a STRING that spells a path equals a REF as a path, but a REF
        // asked against a STRING names nothing.
        CimValue mine;
        // The huge number is 2^64 + 3. A conversion that wrapped at 64 bits would turn it into 3
        // and name the wrong object, so the row expects false.
        bool names;
    } const rows[] = {
        {"same text", "DeviceID", CimValue("252_1", cim::adap::STRING), CimValue("252_1", cim::adap::STRING), true},
        {"text in another case", "DeviceID", CimValue("ABC", cim::adap::STRING), CimValue("abc", cim::adap::STRING), false},
        {"text with blanks", "DeviceID", CimValue(" 252_1", cim::adap::STRING), CimValue("252_1", cim::adap::STRING), false},
        {"prefix", "DeviceID", CimValue("252_", cim::adap::STRING), CimValue("252_1", cim::adap::STRING), false},
        {"class name in another case", "SystemCreationClassName", CimValue("qvk_quorvanhba", cim::adap::STRING),
         CimValue("QVK_QuorvanHBA", cim::adap::STRING), true},
        {"class name key of any case", "creationclassname", CimValue("QVK_X", cim::adap::STRING),
         CimValue("qvk_x", cim::adap::STRING), true},
        {"class name of another byte", "CreationClassName", CimValue("QVK_X\xff", cim::adap::STRING),
         CimValue("QVK_X", cim::adap::STRING), false},
        {"number as text", "ResourceType", CimValue("3", cim::adap::STRING), CimValue("3", cim::adap::UINT16), true},
        {"number with sign and zeros", "ResourceType", CimValue("+003", cim::adap::UINT32), CimValue("3", cim::adap::UINT16), true},
        {"minus zero", "Index", CimValue("-0", cim::adap::SINT8), CimValue("0", cim::adap::SINT8), true},
        {"another number", "ResourceType", CimValue("9", cim::adap::UINT16), CimValue("3", cim::adap::UINT16), false},
        {"number with a blank", "ResourceType", CimValue("3 ", cim::adap::STRING), CimValue("3", cim::adap::UINT16), false},
        {"number in hexadecimal", "ResourceType", CimValue("0x3", cim::adap::STRING), CimValue("3", cim::adap::UINT16), false},
        {"huge number", "ResourceType", CimValue("18446744073709551619", cim::adap::STRING),
         CimValue("3", cim::adap::UINT16), false},
        {"boolean in any case", "Flag", CimValue("true", cim::adap::STRING), CimValue("TRUE", cim::adap::BOOLEAN), true},
        {"reference of other spelling", "Dependent",
         CimValue("//HOST/root/QVK:qvk_drive.deviceid=\"252_1\"", cim::adap::STRING), CimValue(own, cim::adap::REF), true},
        {"reference of another object", "Dependent",
         CimValue("root/qvk:QVK_Drive.DeviceID=\"252_2\"", cim::adap::REF), CimValue(own, cim::adap::REF), false},
        {"reference of another namespace", "Dependent",
         CimValue("root/other:QVK_Drive.DeviceID=\"252_1\"", cim::adap::REF), CimValue(own, cim::adap::REF), false},
        {"reference that does not parse", "Dependent",
         CimValue("root/qvk:QVK_Drive.DeviceID=\"252_1", cim::adap::REF), CimValue(own, cim::adap::REF), false},
        {"reference where a text is due", "SystemName", CimValue("root/qvk:QVK_X.K=\"1\"", cim::adap::REF),
         CimValue("500605B000000000", cim::adap::STRING), false},
        {"no value", "DeviceID", CimValue(), CimValue("252_1", cim::adap::STRING), false},
        {"an array", "DeviceID", CimValue(std::vector<std::string>{"252_1"}, cim::adap::STRING),
         CimValue("252_1", cim::adap::STRING), false},
        {"an embedded instance", "DeviceID", CimValue(std::shared_ptr<cim::adap::CimInstance>()),
         CimValue("252_1", cim::adap::STRING), false},
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(row.name);
        // The order of the arguments matters: the value asked for comes first, the object's own
        // second.
        EXPECT_EQ(row.names, CimObjectPath::keyValueNames(row.key, row.asked, row.mine));
    }

    // A path names an object when each of its keys does; keys it leaves out are not asked for, a
    // key the object has not names nothing, and names compare in any case.
    cim::adap::CimPropertyMap const keys{{"CreationClassName", CimValue("QVK_Drive", cim::adap::STRING)},
                                               {"DeviceID", CimValue("252_1", cim::adap::STRING)}};
    // Receives the name of the key that did not match. The pointer is optional, as the calls
    // without it show.
    std::string refused;
    EXPECT_TRUE(CimObjectPath("QVK_Drive.deviceid=\"252_1\"").keysName(keys));
    // A path with a class and no keys asks for nothing, so any set of keys satisfies it.
    EXPECT_TRUE(CimObjectPath("QVK_Drive").keysName(keys));
    EXPECT_FALSE(CimObjectPath("QVK_Drive.DeviceID=\"252_1\",Other=\"x\"").keysName(keys, &refused));
    EXPECT_EQ("Other", refused);
    // DeviceID matches here; the wrong class name alone is enough to refuse, and it is the key
    // reported.
    EXPECT_FALSE(CimObjectPath("QVK_Drive.CreationClassName=\"QVK_X\",DeviceID=\"252_1\"").keysName(keys, &refused));
    EXPECT_EQ("CreationClassName", refused);
}

// A reference names an object as a whole, wherever it is compared: its namespace (the request's
// when it gives none; compared as CIM compares namespace names), its class in any case and its
// keys by the key rule, a key the object does not have passed over only when it arrives empty.
TEST(CimObjectPathTest, AReferenceNamesTheObjectWhole) {
    // This reference carries a host, so asking for //srv2 is refused, while asking without a host
    // is not. In the test before, the object's reference has no host and //HOST passes: hosts
    // count only when both sides give one.
    std::string const own =
        "//srv1/root/qvk:QVK_DiagnosticResultsLog.CreationClassName=\"QVK_DiagnosticResultsLog\",Name=\"1\"";
    struct Row {
        const char* name;
        std::string asked;
        // The namespace for references that give none themselves. An empty text means it is not
        // known, and then a reference without a namespace is not refused for that.
        const char* requestNameSpace;
        bool names;
    } const rows[] = {
        {"itself", own, "root/qvk", true},
        {"namespace and class in another case", "root/QVK:qvk_diagnosticresultslog.Name=\"1\"", "", true},
        {"namespace with a leading slash and backslashes", "/root\\qvk:QVK_DiagnosticResultsLog.Name=\"1\"", "", true},
        {"another namespace", "Xroot/qvk:QVK_DiagnosticResultsLog.Name=\"1\"", "root/qvk", false},
        {"no namespace, taken in the request's", "QVK_DiagnosticResultsLog.Name=\"1\"", "root/qvk", true},
        {"no namespace in a request of another namespace", "QVK_DiagnosticResultsLog.Name=\"1\"", "root/other", false},
        {"no namespace and none known", "QVK_DiagnosticResultsLog.Name=\"1\"", "", true},
        {"another host", "//srv2/root/qvk:QVK_DiagnosticResultsLog.Name=\"1\"", "", false},
        {"another class", "root/qvk:QVK_EventLog.Name=\"1\"", "", false},
        {"another key value", "root/qvk:QVK_DiagnosticResultsLog.Name=\"2\"", "", false},
        {"the parent class's key added empty",
         "//srv1/root/qvk:QVK_DiagnosticResultsLog.CreationClassName=\"QVK_DiagnosticResultsLog\",InstanceID=\"\","
         "Name=\"1\"",
         "", true},
        {"a key it does not have, with a value",
         "root/qvk:QVK_DiagnosticResultsLog.InstanceID=\"x\",Name=\"1\"", "", false},
        {"a text", "zzNoSuch", "root/qvk", false},
        {"an empty text", "", "root/qvk", false},
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.names, CimObjectPath::keyValueNames("Antecedent", CimValue(row.asked, cim::adap::REF),
                                                          CimValue(own, cim::adap::REF), row.requestNameSpace));
    }

    // The same rule at the top of a request and inside one: an empty key the object does not have
    // is passed over, a reference without namespace is taken in the request's.
    cim::adap::CimPropertyMap const keys{
        {"Antecedent", CimValue(own, cim::adap::REF)},
        {"Dependent", CimValue("root/qvk:QVK_QuorvanHBA.Name=\"500605B000000000\"", cim::adap::REF)}};
    std::string refused;
    // The inner reference has no namespace and takes root/qvk from the path around it. InstanceID
    // is not among the object's keys, but it is empty and so passed over.
    EXPECT_TRUE(CimObjectPath("root/qvk:QVK_UseOfLog.Dependent=\"QVK_quorvanhba.Name=\\\"500605B000000000\\\"\","
                              "InstanceID=\"\"")
                    .keysName(keys));
    // Only the outer namespace changes. The inner reference now lies in Xroot/qvk while the
    // object's own is in root/qvk, so Dependent is refused although its class and key match.
    EXPECT_FALSE(CimObjectPath("Xroot/qvk:QVK_UseOfLog.Dependent=\"QVK_QuorvanHBA.Name=\\\"500605B000000000\\\"\"")
                     .keysName(keys, &refused));
    EXPECT_EQ("Dependent", refused);
    EXPECT_FALSE(CimObjectPath("root/qvk:QVK_UseOfLog.InstanceID=\"x\"").keysName(keys, &refused));
    EXPECT_EQ("InstanceID", refused);

    // Whole paths: names() asks this path's keys of the object, in either direction only as far as
    // the asking path names them.
    CimObjectPath const object(own);
    EXPECT_TRUE(CimObjectPath("QVK_DiagnosticResultsLog.Name=\"1\"").names(object, "root/qvk"));
    // The asking path has no namespace of its own, so it is taken in root/interop, which is not
    // the object's.
    EXPECT_FALSE(CimObjectPath("QVK_DiagnosticResultsLog.Name=\"1\"").names(object, "root/interop"));
    // Turned round, the full path asks for CreationClassName, which the shorter one does not hold.
    EXPECT_FALSE(object.names(CimObjectPath("root/qvk:QVK_DiagnosticResultsLog.Name=\"1\"")));

    // Case, the kind of slash and a leading separator do not count: \ROOT\QVK is root/qvk.
    EXPECT_TRUE(CimObjectPath::sameNameSpace("root/qvk", "\\ROOT\\QVK"));
    // Two empty namespaces are not the same one, so a caller has to deal with a missing namespace
    // before it asks.
    EXPECT_FALSE(CimObjectPath::sameNameSpace("", ""));
    EXPECT_FALSE(CimObjectPath::sameNameSpace("root/qvk", "root/qvk2"));
}

// ofReference answers an empty optional where the constructor would throw, and takes a path from a
// STRING as well as from a REF. An empty text gives a path that is present but empty, so having a
// value does not mean there is a class.
TEST(CimObjectPathTest, AReferenceArgumentIsAPathOrNothing) {
    struct Row {
        const char* name;
        CimValue value;
        const char* path;  // null: nothing
    } const rows[] = {
        {"a reference", CimValue("root/qvk:QVK_X.K=\"1\"", cim::adap::REF), "root/qvk:QVK_X.K=\"1\""},
        {"a text", CimValue("root/qvk:QVK_X.K=\"1\"", cim::adap::STRING), "root/qvk:QVK_X.K=\"1\""},
        {"an empty text: the empty path", CimValue("", cim::adap::STRING), ""},
        {"a host alone", CimValue("//host", cim::adap::STRING), nullptr},
        {"an unclosed quote", CimValue("root/qvk:QVK_X.K=\"1", cim::adap::REF), nullptr},
        {"a key without value", CimValue("root/qvk:QVK_X.K=", cim::adap::STRING), nullptr},
        {"no value", CimValue(), nullptr},
        {"an array", CimValue(std::vector<std::string>{"QVK_X"}, cim::adap::REF), nullptr},
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(row.name);
        std::optional<CimObjectPath> const path = CimObjectPath::ofReference(row.value, "test");
        // Presence is compared before the path is read, and the condition below needs both sides,
        // so a wrong row fails as an expectation and an empty optional is never dereferenced.
        EXPECT_EQ(row.path != nullptr, path.has_value());
        if (path && row.path != nullptr) {
            EXPECT_EQ(row.path, path->toStr(false));
        }
    }
}

TEST(CimObjectPathTest, ANullTextIsRefusedAsCode1) {
    // The variable gives the null pointer the type const char*, as a caller's C string would have.
    const char* none = nullptr;
    try {
        CimObjectPath path(none);
        // Reached only if the constructor returns. The try block stands in place of EXPECT_THROW
        // because the error code is checked too.
        FAIL() << "accepted a null text";
    } catch (CimException& e) {
        EXPECT_EQ(e.getErrorCode(), 1);
    }
}

TEST(CimObjectPathTest, AParseFailureTracesTheBadLineAndBothConversions) {
    // The log is emptied first because the test counts its lines; anything left from before would
    // break the count of three.
    envtest::removeLog();
    env::Trace::setLevel(env::TRACE_ERROR, env::DEVICE_ALL);
    // The text is passed as a std::string to reach the constructor whose name the third trace line
    // carries.
    EXPECT_THROW(CimObjectPath(std::string("root.x:QVK_X")), CimException);
    // The trace level is shared by the whole process, so it is switched off before the log is read
    // and before another test runs.
    env::Trace::setLevel(env::TRACE_OFF, env::DEVICE_ALL);
    auto const lines = envtest::logLines();
    // An ASSERT, because the lines are indexed below and a shorter log would be read past its end.
    ASSERT_EQ(lines.size(), 3u);
    // The order follows the failure outwards: the check that refused root.x, then the catch in
    // parseObjectPath, then the one in the constructor.
    EXPECT_NE(lines[0].find("CimObjectPath::parseObjectPath: BAD: invalid characters in NameSpace: root.x"),
              std::string::npos);
    EXPECT_NE(lines[1].find("CimObjectPath::parseObjectPath: caught QelaException"), std::string::npos);
    EXPECT_NE(lines[2].find("CimObjectPath::constructor() for string input: caught QelaException"),
              std::string::npos);
}

} // namespace
