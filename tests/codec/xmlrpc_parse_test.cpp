/*
 * Checks parseValue, parseCall and parseResponse on trees that the stream reader builds from XML
 * text. Each test feeds the expected value or the exact failure text and compares Result objects
 * directly. The tables pin down which element shapes are refused, including stray attributes,
 * extra children, whitespace text and empty scalars, and which failure message each level gives.
 * Failures in nested items surface as the first error in document order.
 */
#include "codec/xmlrpc_parse.h"

#include <gtest/gtest.h>

#include <cmath>
#include <variant>

#include "codec/stream_reader.h"

namespace qm {
namespace {

// The stanza the stream reader makes of one XML text.
Stanza xml(const std::string& text) {
    // The text is wrapped in a stream opener and closer so the reader accepts it as one stanza.
    // finish() after feed() lets the closing tag be processed before the events are read.
    StreamParser parser;
    parser.feed("<stream:stream id='t'>" + text + "</stream:stream>");
    parser.finish();
    // The first event must be StreamOpened and the second the stanza. On a mismatch, EXPECT
    // records the failure and an empty Stanza is returned, so the row fails instead of the test
    // crashing.
    auto opened = parser.next();
    EXPECT_TRUE(opened && std::holds_alternative<StreamOpened>(*opened));
    auto stanza = parser.next();
    EXPECT_TRUE(stanza && std::holds_alternative<Stanza>(*stanza)) << text;
    return stanza && std::holds_alternative<Stanza>(*stanza) ? std::get<Stanza>(std::move(*stanza)) : Stanza{};
}

struct Row {
    std::string xml;
    Result<Value> expected;
};

// Each row's XML goes through the helper above. The row text is streamed into the failure message,
// so a failing row names its XML.
void expectRows(const std::vector<Row>& rows) {
    for (const auto& row : rows) EXPECT_EQ(parseValue(xml(row.xml).top()), row.expected) << row.xml;
}

// These wrappers let plain values and failure texts sit side by side as Result<Value> in one
// braced row list.
Result<Value> value(Value v) { return v; }
Result<Value> failure(const std::string& text) { return fail(text); }

// Type names are matched with case, so I4 and long are unknown. int and double trim surrounding
// spaces, but boolean accepts only exactly 1, true, 0 or false. double refuses a comma and a
// leading plus. The dashed dateTime form is refused while the compact form further down is
// accepted.
TEST(XmlRpcParseValue, Scalars) {
    expectRows({
        {"<value><i4>42</i4></value>", value(ValueInt{42})},
        {"<value><int> 42 </int></value>", value(ValueInt{42})},
        {"<value><I4>42</I4></value>", failure("fromXRValue: Unknown scalar type 'I4'")},
        {"<value><long>5</long></value>", failure("fromXRValue: Unknown scalar type 'long'")},
        {"<value><i4>4x</i4></value>", failure("Error parsing integer: '4x'")},
        {"<value><boolean>1</boolean></value>", value(ValueBool{true})},
        {"<value><boolean>true</boolean></value>", value(ValueBool{true})},
        {"<value><boolean>0</boolean></value>", value(ValueBool{false})},
        {"<value><boolean>false</boolean></value>", value(ValueBool{false})},
        {"<value><boolean>True</boolean></value>", failure("Error parsing boolean: 'True'")},
        {"<value><boolean>yes</boolean></value>", failure("Error parsing boolean: 'yes'")},
        {"<value><boolean> 1</boolean></value>", failure("Error parsing boolean: ' 1'")},
        {"<value><double> 2.5 </double></value>", value(ValueDouble{2.5})},
        {"<value><double>-Infinity</double></value>", value(ValueDouble{-INFINITY})},
        {"<value><double>2,5</double></value>", failure("Error parsing double: '2,5'")},
        {"<value><double>+2.5</double></value>", failure("Error parsing double: '+2.5'")},
        {"<value><base64>AP8=</base64></value>", value(ValueBase64{std::string("\0\xff", 2)})},
        {"<value><dateTime.iso8601>2006-06-16T09:05:03</dateTime.iso8601></value>",
         failure("Error parsing dateTime '2006-06-16T09:05:03'")},
        // Strings: entity references resolved, nested elements dropped, nothing trimmed.
        {"<value><string>a&amp;b</string></value>", value(ValueString{"a&b"})},
        {"<value><string/></value>", value(ValueString{""})},
        {"<value><string>x<b>y</b>z</string></value>", value(ValueString{"xz"})},
        {"<value><string> a </string></value>", value(ValueString{" a "})},
        {"<value><string>caf\xC3\xA9 &lt;&#x20AC;&gt;</string></value>", value(ValueString{"caf\xC3\xA9 <\xE2\x82\xAC>"})},
        // An empty base64 reads back as the writer's empty payload, like an empty string.
        {"<value><base64/></value>", value(ValueBase64{""})},
        {"<value><base64></base64></value>", value(ValueBase64{""})},
    });
    // NaN is checked with std::isnan because NaN never compares equal, so a row with EXPECT_EQ
    // could never pass.
    EXPECT_TRUE(std::isnan(std::get<ValueDouble>(*parseValue(xml("<value><double>NaN</double></value>").top())).value));
    // The compact form with no dashes parses, and the test expects the weekday field derived from
    // that date to be 5.
    auto t = parseValue(xml("<value><dateTime.iso8601>20060616T09:05:03</dateTime.iso8601></value>").top());
    ASSERT_TRUE(t.ok());
    EXPECT_EQ(std::get<ValueDateTime>(*t).value().weekday, 5);
}

// A value must be an element with no attributes and exactly one element child, and a whitespace
// text child counts as an extra child. An empty scalar or an attributed type element gives "Wrong
// value". A struct or array holding only whitespace falls through to the scalar lookup, which
// names it as unknown.
TEST(XmlRpcParseValue, ShapesThatAreRefused) {
    expectRows({
        {"<value>abc</value>", failure("Wrong value")},
        {"<value/>", failure("Value expected")},
        {"<value a='1'><i4>1</i4></value>", failure("Value expected")},
        {"<value> <i4>1</i4></value>", failure("Value expected")},
        {"<value><i4>1</i4><i4>2</i4></value>", failure("Value expected")},
        {"<values><i4>1</i4></values>", failure("Value expected")},
        {"<value><nil/></value>", failure("Wrong value")},
        {"<value><i4/></value>", failure("Wrong value")},
        {"<value><double/></value>", failure("Wrong value")},
        {"<value><boolean/></value>", failure("Wrong value")},
        {"<value><dateTime.iso8601/></value>", failure("Wrong value")},
        {"<value><i4 a='1'>1</i4></value>", failure("Wrong value")},
        {"<value><string a='1'>x</string></value>", failure("Wrong value")},
        {"<value><struct xmlns='x'/></value>", failure("Wrong value")},
        {"<value><i4><b/></i4></value>", failure("Wrong value")},
        {"<value><array/></value>", failure("Wrong value")},
        {"<value><array><data/><data/></array></value>", failure("Wrong value")},
        {"<value><array><data a='1'/></array></value>", failure("Wrong value")},
        {"<value><struct> </struct></value>", failure("fromXRValue: Unknown scalar type 'struct'")},
        {"<value><array> </array></value>", failure("fromXRValue: Unknown scalar type 'array'")},
    });
}

// Duplicate member names are kept in order, and names have references resolved without trimming. A
// member must hold exactly a non-empty name followed by one value element, with nothing after it.
// An array needs one data element, whose children must all be values.
TEST(XmlRpcParseValue, StructsAndArrays) {
    const std::string i1 = "<value><i4>1</i4></value>";
    expectRows({
        {"<value><struct/></value>", value(ValueStruct{})},
        {"<value><array><data/></array></value>", value(ValueArray{})},
        {"<value><struct><member><name>id</name>" + i1 + "</member><member><name>id</name><value><string>b</string></value></member></struct></value>",
         value(ValueStruct{{{"id", ValueInt{1}}, {"id", ValueString{"b"}}}})},
        {"<value><struct><member><name> a&amp;b </name>" + i1 + "</member></struct></value>",
         value(ValueStruct{{{" a&b ", ValueInt{1}}}})},
        {"<value><struct><member><name/>" + i1 + "</member></struct></value>", failure("Wrong member")},
        {"<value><struct><member>" + i1 + "<name>a</name></member></struct></value>", failure("Wrong member")},
        {"<value><struct><member><name>a</name>" + i1 + i1 + "</member></struct></value>", failure("Wrong member")},
        {"<value><struct><member><name>a</name></member></struct></value>", failure("Wrong member")},
        {"<value><struct><member><name>a</name><i4>1</i4></member></struct></value>", failure("Value expected")},
        {"<value><struct><member><name>a</name>" + i1 + "</member> </struct></value>", failure("Wrong member")},
        {"<value><array><data>" + i1 + "<value><i4>2</i4></value></data></array></value>",
         value(ValueArray{{ValueInt{1}, ValueInt{2}}})},
        {"<value><array><data><i4>1</i4></data></array></value>", failure("Value expected")},
        // The first broken item in document order decides.
        {"<value><array><data><value><i4>x</i4></value><value><boolean>y</boolean></value></data></array></value>",
         failure("Error parsing integer: 'x'")},
    });
}

// The reader resolves every reference into the text; comments and instructions in a string
// give nothing and do not split it.
TEST(XmlRpcParseValue, StringTextAroundCommentsAndInstructions) {
    // Both rows use the ampersand reference, the comment and the instruction together, showing
    // that the pieces of text join into one string.
    expectRows({
        {"<value><string>x<!--c-->&amp;<?pi y?>z</string></value>", value(ValueString{"x&z"})},
        {"<value><string><!--c--></string></value>", value(ValueString{""})},
    });
}

// A methodCall must have no attributes and exactly a methodName holding only non-empty text,
// followed by one params element. params must have no attributes and contain only param elements,
// and each param holds exactly one value. The failure text names the level that broke: call,
// params or param.
TEST(XmlRpcParseCall, ShapesAndFailures) {
    const std::string name = "<methodName>m</methodName>";
    const std::string param = "<param><value><i4>1</i4></value></param>";
    struct CallRow {
        std::string xml;
        Result<MethodCall> expected;
    };
    const CallRow rows[] = {
        {"<methodCall>" + name + "<params/></methodCall>", MethodCall{"m", {}}},
        {"<methodCall>" + name + "<params>" + param + param + "</params></methodCall>",
         MethodCall{"m", {ValueInt{1}, ValueInt{1}}}},
        {"<methodCall>" + name + "</methodCall>", fail("Wrong method call")},
        {"<methodCall>" + name + "<params/><params/></methodCall>", fail("Wrong method call")},
        {"<methodCall xmlns='x'>" + name + "<params/></methodCall>", fail("Wrong method call")},
        {"<methodCall><methodName/><params/></methodCall>", fail("Wrong method call")},
        {"<methodCall><methodName>m<b/></methodName><params/></methodCall>", fail("Wrong method call")},
        {"<methodCall> " + name + "<params/></methodCall>", fail("Wrong method call")},
        {"<methodCall>" + name + param + "</methodCall>", fail("Wrong params")},
        {"<methodCall>" + name + "<params a='1'/></methodCall>", fail("Wrong params")},
        {"<methodCall>" + name + "<params> </params></methodCall>", fail("Wrong param")},
        {"<methodCall>" + name + "<params><param/></params></methodCall>", fail("Wrong param")},
        {"<methodCall>" + name + "<params><param><value><i4>1</i4></value> </param></params></methodCall>",
         fail("Wrong param")},
    };
    // Each row compares the parsed call or failure with its expected Result and prints the row's
    // XML on a mismatch.
    for (const auto& row : rows) EXPECT_EQ(parseCall(xml(row.xml).top()), row.expected) << row.xml;
}

TEST(XmlRpcParseResponse, ReturnsFaultsAndFailures) {
    auto member = [](const std::string& n, const std::string& v) {
        return "<member><name>" + n + "</name><value>" + v + "</value></member>";
    };
    // Wraps a fault's inner value in the fixed methodResponse and fault elements, so each row only
    // spells out what varies.
    auto fault = [](const std::string& v) { return "<methodResponse><fault><value>" + v + "</value></fault></methodResponse>"; };
    const std::string param = "<param><value><i4>1</i4></value></param>";
    struct ResponseRow {
        std::string xml;
        Result<RpcResponse> expected;
    };
    // A successful response needs exactly one param, and all params are parsed before they are
    // counted. A fault value must be a struct with an int faultCode and a string faultString;
    // extra members are ignored. A type mismatch reports the offending value in its printed form,
    // with the line feeds of its end tags.
    const ResponseRow rows[] = {
        {"<methodResponse><params>" + param + "</params></methodResponse>", RpcResponse{Return{ValueInt{1}}}},
        {"<methodResponse><params/></methodResponse>", fail("Method returned no result")},
        {"<methodResponse><params>" + param + param + "</params></methodResponse>",
         fail("Method returned more than one result")},
        // Every parameter is read before they are counted.
        {"<methodResponse><params>" + param + "<param><value><i4>z</i4></value></param></params></methodResponse>",
         fail("Error parsing integer: 'z'")},
        {fault("<struct>" + member("faultString", "<string>no</string>") + member("faultCode", "<i4>-3</i4>") +
               member("extra", "<i4>0</i4>") + "</struct>"),
         RpcResponse{Fault{-3, "no"}}},
        {fault("<i4>3</i4>"), fail("Pattern match failure in do expression at ./XmlRpc:529:4-21")},
        {fault("<struct>" + member("faultString", "<string>no</string>") + "</struct>"),
         fail("struct member \"faultCode\" not found")},
        {fault("<struct>" + member("faultCode", "<string>3</string>") + "</struct>"),
         fail("Wanted: int', got: '<value><string>3</string\n></value\n>'")},
        {fault("<struct>" + member("faultCode", "<i4>3</i4>") + member("faultString", "<i4>4</i4>") + "</struct>"),
         fail("Wanted: string', got: '<value><i4>4</i4\n></value\n>'")},
        {"<methodResponse><params/><fault/></methodResponse>", fail("Wrong method response")},
        {"<methodResponse/>", fail("Wrong method response")},
        {"<methodResponse><fault a='1'><value><struct/></value></fault></methodResponse>", fail("Wrong method response")},
        {"<methodResponse><fault/></methodResponse>", fail("Wrong method response")},
        {"<methodResponse a='1'><params>" + param + "</params></methodResponse>", fail("Wrong method response")},
        {"<methodResponse><param/></methodResponse>", fail("Wrong method response")},
    };
    // Each response row compares the parsed response or failure with its expected Result, printing
    // the row's XML on a mismatch.
    for (const auto& row : rows) EXPECT_EQ(parseResponse(xml(row.xml).top()), row.expected) << row.xml;
}

}  // namespace
}  // namespace qm
