/*
 * Checks the exact bytes that the XML-RPC renderer and the tree printer produce together.
 * renderValue, renderCall and renderResponse build a tree, and printTree turns it into text, so
 * each expectation covers both steps at once. The expected strings show the printer's layout: it
 * puts a newline before the ">" of each end tag and writes an element with no children as "<x/>".
 */
#include "codec/xmlrpc_render.h"

#include <gtest/gtest.h>

#include <limits>

namespace qm {
namespace {

// Shorthand for the printed form of one value, so that each table row needs only a single
// comparison.
std::string printed(const Value& v) { return printTree(renderValue(v)); }

TEST(XmlRpcRender, EachKindHasOneTypeElementWithOneText) {
    DateTime t;
    t.year = 2006;
    t.month = 6;
    t.day = 16;
    t.hour = 9;
    t.minute = 5;
    t.second = 3;
    struct Row {
        Value value;
        const char* xml;
    };
    // The rows also fix the text forms of the scalars: booleans print as 1 or 0, and the two bytes
    // 0x00 0xFF encode to "AP8=". A whole double keeps its ".0", and infinity is spelled out.
    // Struct members keep their order, and duplicate names are kept too.
    const Row rows[] = {
        {ValueInt{-7}, "<value><i4>-7</i4\n></value\n>"},
        {ValueBool{true}, "<value><boolean>1</boolean\n></value\n>"},
        {ValueBool{false}, "<value><boolean>0</boolean\n></value\n>"},
        // Texts are stored raw and escaped once, by the printer.
        {ValueString{"a<b&c>\"'"}, "<value><string>a&lt;b&amp;c&gt;\"'</string\n></value\n>"},
        // Empty texts keep their one empty text node: start and end tag, never "/>".
        {ValueString{""}, "<value><string></string\n></value\n>"},
        {ValueBase64{""}, "<value><base64></base64\n></value\n>"},
        {ValueBase64{std::string("\0\xff", 2)}, "<value><base64>AP8=</base64\n></value\n>"},
        {ValueDouble{100}, "<value><double>100.0</double\n></value\n>"},
        {ValueDouble{-std::numeric_limits<double>::infinity()}, "<value><double>-Infinity</double\n></value\n>"},
        {ValueDateTime{t}, "<value><dateTime.iso8601>20060616T09:05:03</dateTime.iso8601\n></value\n>"},
        {ValueStruct{}, "<value><struct/></value\n>"},
        {ValueArray{}, "<value><array><data/></array\n></value\n>"},
        {ValueStruct{{{"a", ValueInt{1}}, {"a", ValueInt{2}}}},
         "<value><struct><member><name>a</name\n><value><i4>1</i4\n></value\n></member\n>"
         "<member><name>a</name\n><value><i4>2</i4\n></value\n></member\n></struct\n></value\n>"},
        {ValueArray{{ValueInt{1}, ValueString{"x"}}},
         "<value><array><data><value><i4>1</i4\n></value\n><value><string>x</string\n></value\n></data\n></array\n></value\n>"},
    };
    for (const auto& row : rows) EXPECT_EQ(printed(row.value), row.xml);
}

TEST(XmlRpcRender, CallsAndResponses) {
    // A call with no parameters still has its params element, which prints empty as "<params/>".
    EXPECT_EQ(printTree(renderCall(MethodCall{"ping", {}})),
              "<methodCall><methodName>ping</methodName\n><params/></methodCall\n>");
    EXPECT_EQ(printTree(renderCall(MethodCall{"m", {ValueInt{1}, ValueBool{false}}})),
              "<methodCall><methodName>m</methodName\n><params><param><value><i4>1</i4\n></value\n></param\n>"
              "<param><value><boolean>0</boolean\n></value\n></param\n></params\n></methodCall\n>");
    // A return wraps its one value in params and param. A fault, tested next, is instead a struct
    // under fault, with faultCode and then faultString.
    EXPECT_EQ(printTree(renderResponse(Return{ValueInt{1}})),
              "<methodResponse><params><param><value><i4>1</i4\n></value\n></param\n></params\n></methodResponse\n>");
    EXPECT_EQ(printTree(renderResponse(Fault{3, "abc"})),
              "<methodResponse><fault><value><struct><member><name>faultCode</name\n><value><i4>3</i4\n></value\n>"
              "</member\n><member><name>faultString</name\n><value><string>abc</string\n></value\n></member\n>"
              "</struct\n></value\n></fault\n></methodResponse\n>");
}

}  // namespace
}  // namespace qm
