/*
 * Tests conversions between XML-RPC values and C++ types (wrapValue, unwrapValue, valueTypeOf),
 * struct member lookup and debugText. A failed unwrap names the wanted XML-RPC type and quotes the
 * printed XML of the value it got, cut to about one KiB. Arrays and structs convert element by
 * element, and only the first failing element is quoted.
 */
#include "codec/xmlrpc.h"

#include <gtest/gtest.h>

#include "codec/utf8.h"
#include "codec/xmlrpc_render.h"

namespace qm {
namespace {

using Ints = std::vector<std::int32_t>;
using IntPairs = std::vector<std::pair<std::string, std::int32_t>>;

// The printed XML of a value as it appears inside a type-mismatch text.
const std::string intFive = "<value><i4>5</i4\n></value\n>";
// These expectations need the printer's exact output, including the newlines inside end tags.
const std::string doubleHalf = "<value><double>2.5</double\n></value\n>";

TEST(XmlRpcConvert, UnwrapsOnlyTheAcceptedKindsAndNamesTheWantedType) {
    EXPECT_EQ(*unwrapValue<std::int32_t>(ValueInt{5}), 5);
    // An int does not widen to double, and a double does not narrow to int.
    EXPECT_EQ(unwrapValue<double>(ValueInt{5}).error(), "Wanted: double', got: '" + intFive + "'");
    EXPECT_EQ(unwrapValue<std::int32_t>(ValueDouble{2.5}).error(), "Wanted: int', got: '" + doubleHalf + "'");
    EXPECT_EQ(unwrapValue<bool>(ValueInt{5}).error(), "Wanted: bool', got: '" + intFive + "'");
    EXPECT_EQ(unwrapValue<DateTime>(ValueInt{5}).error(), "Wanted: dateTime.iso8601', got: '" + intFive + "'");
    EXPECT_EQ(unwrapValue<std::string>(ValueInt{5}).error(), "Wanted: string', got: '" + intFive + "'");
    // A text may arrive as base64 data; wrapping a text always gives a string.
    EXPECT_EQ(*unwrapValue<std::string>(ValueBase64{std::string("a\0b", 3)}), std::string("a\0b", 3));
    EXPECT_EQ(wrapValue(std::string("x")), Value{ValueString{"x"}});
    EXPECT_EQ(*unwrapValue<Value>(ValueString{"s"}), Value{ValueString{"s"}});
    // Value itself maps to no particular XML-RPC type.
    EXPECT_EQ(valueTypeOf<Value>(), ValueType::Unknown);
    // A vector of name and value pairs maps to struct.
    EXPECT_EQ(debugText(valueTypeOf<IntPairs>()), "struct");
}

TEST(XmlRpcConvert, ArraysAndStructsConvertElementWise) {
    // A vector wraps as an array of its element kind, in order.
    Value ints = wrapValue(Ints{1, 2, 3});
    EXPECT_EQ(ints, (Value{ValueArray{{ValueInt{1}, ValueInt{2}, ValueInt{3}}}}));
    EXPECT_EQ(*unwrapValue<Ints>(ints), (Ints{1, 2, 3}));
    // An empty array unwraps to an empty vector rather than failing.
    EXPECT_EQ(*unwrapValue<Ints>(ValueArray{}), Ints{});
    // Pair vectors keep both order and duplicate names in each direction.
    IntPairs pairs{{"b", 2}, {"a", 1}, {"b", 3}};
    Value s = wrapValue(pairs);
    EXPECT_EQ(*unwrapValue<IntPairs>(s), pairs);

    // The wrong container kind fails at the outer level, and the whole value is quoted.
    EXPECT_EQ(unwrapValue<Ints>(ValueStruct{}).error(), "Wanted: array', got: '<value><struct/></value\n>'");
    EXPECT_EQ(unwrapValue<IntPairs>(ValueArray{}).error(),
              "Wanted: struct', got: '<value><array><data/></array\n></value\n>'");
    // Only the failing element is quoted, not the whole array.
    Value third = ValueArray{{ValueInt{1}, ValueInt{2}, ValueString{"x<"}, ValueString{"y"}}};
    // The third element stops the conversion, and its text is quoted as printed, escaping
    // included.
    EXPECT_EQ(unwrapValue<Ints>(third).error(), "Wanted: int', got: '<value><string>x&lt;</string\n></value\n>'");
    Value member = ValueStruct{{{"a", ValueInt{1}}, {"b", ValueBool{true}}}};
    EXPECT_EQ(unwrapValue<IntPairs>(member).error(),
              "Wanted: int', got: '<value><boolean>1</boolean\n></value\n>'");
}

// A value whose XML passes 1 KiB is quoted by its first KiB, less the start of a character cut in
// two, and "..."; up to 1 KiB it is quoted whole. The text goes to the debug log, and a server's
// value can be 16 MiB.
TEST(XmlRpcConvert, AMismatchQuotesAtMostAKibibyteOfTheValue) {
    // Each row's XML goes past 1 KiB in a different way: many short items, escaped characters,
    // two-byte characters, base64, many members, deep nesting, and just one byte over.
    ValueArray ints;
    ints.items.assign(100000, ValueInt{7});
    ValueStruct members;
    for (int i = 0; i < 1000; ++i)
        members.members.emplace_back("m" + std::to_string(i), ValueString{"x"});
    Value nested = ValueInt{1};
    // 200 levels of single-item arrays around one int.
    for (int i = 0; i < 200; ++i) nested = ValueArray{{nested}};
    std::string accents;
    for (int i = 0; i < 3000; ++i) accents += "\xC3\xA9";
    struct Row {
        const char* why;
        Value value;
    };
    const Row rows[] = {
        {"a long array", ints},
        {"a long string of escaped characters", ValueString{std::string(5000, '<')}},
        {"a long string of two-byte characters", ValueString{accents}},
        {"long base64 data", ValueBase64{std::string(5000, '\xFF')}},
        {"many members", members},
        {"deep nesting", nested},
        {"a string one byte past the bound", ValueString{std::string(991, 'x')}},
    };
    const std::string head = "Wanted: int', got: '", tail = "...'";
    for (const Row& row : rows) {
        const std::string whole = printTree(renderValue(row.value));
        const std::string text = unwrapValue<std::int32_t>(row.value).error();
        // The bound is checked through the text alone: the fixed head, then a prefix of the
        // printed value, then "...'".
        ASSERT_GT(text.size(), head.size() + tail.size()) << row.why;
        ASSERT_EQ(text.substr(0, head.size()), head) << row.why;
        ASSERT_EQ(text.substr(text.size() - tail.size()), tail) << row.why;
        const std::string quoted =
            text.substr(head.size(), text.size() - head.size() - tail.size());
        EXPECT_EQ(quoted, whole.substr(0, quoted.size())) << row.why;
        EXPECT_LE(quoted.size(), 1024u) << row.why;
        // At least 1021 bytes remain, because at most three bytes of a cut character are dropped
        // from the 1024.
        EXPECT_GE(quoted.size(), 1021u) << row.why;
        // The cut never leaves part of a character, so the quoted part decodes as UTF-8.
        EXPECT_TRUE(decodeUTF8(quoted)) << row.why;
    }
    // The string wrapper prints 34 bytes, so 990 characters make exactly 1024 and are quoted whole
    // with no "...". The 991 in the table make 1025 and are cut.
    const Value fits = ValueString{std::string(990, 'x')};
    ASSERT_EQ(printTree(renderValue(fits)).size(), 1024u);
    EXPECT_EQ(unwrapValue<std::int32_t>(fits).error(), head + printTree(renderValue(fits)) + "'");
}

TEST(XmlRpcMembers, LookUpTheFirstExactNameOnly) {
    // Names match case-sensitively and the first match wins, so "id" gives 1 and "EntId" is not
    // found.
    Members m{{"id", ValueInt{1}}, {"id", ValueInt{2}}, {"entId", ValueString{"x"}}};
    EXPECT_EQ(*getMember<std::int32_t>("id", m), 1);
    // getMemberMaybe wraps an optional in its result, so a missing member gives an empty optional
    // rather than an error.
    EXPECT_EQ(**getMemberMaybe<std::int32_t>("id", m), 1);
    EXPECT_EQ(getMember<std::int32_t>("EntId", m).error(), "struct member \"EntId\" not found");
    EXPECT_FALSE(getMemberMaybe<std::int32_t>("EntId", m)->has_value());
    EXPECT_EQ(getMember<std::int32_t>("entId", {}).error(), "struct member \"entId\" not found");
    EXPECT_FALSE(getMemberMaybe<std::int32_t>("entId", {})->has_value());
    // Present with the wrong kind fails; it does not count as absent.
    std::string mismatch = "Wanted: int', got: '<value><string>x</string\n></value\n>'";
    EXPECT_EQ(getMember<std::int32_t>("entId", m).error(), mismatch);
    EXPECT_EQ(getMemberMaybe<std::int32_t>("entId", m).error(), mismatch);
    // The missing name is quoted with its quote and backslash characters escaped.
    EXPECT_EQ(getMember<std::int32_t>("a\"b\\", {}).error(), "struct member \"a\\\"b\\\\\" not found");
}

TEST(XmlRpcDebugText, ShowsAlternativesWithTheirFields) {
    struct Row {
        Value value;
        const char* text;
    };
    // Negative numbers are parenthesised, and booleans print as True and False. A newline in a
    // string shows as \10, and a struct lists its name and value pairs in order.
    const Row rows[] = {
        {ValueInt{5}, "ValueInt 5"},
        {ValueInt{-5}, "ValueInt (-5)"},
        {ValueBool{true}, "ValueBool True"},
        {ValueString{"a\"b\\c\n"}, "ValueString \"a\\\"b\\\\c\\10\""},
        {ValueDouble{-2.5}, "ValueDouble (-2.5)"},
        {ValueBase64{"xy"}, "ValueBase64 \"xy\""},
        {ValueStruct{{{"cliId", ValueInt{5}}, {"n", ValueArray{}}}}, "ValueStruct [(\"cliId\",ValueInt 5),(\"n\",ValueArray [])]"},
        {ValueArray{{ValueInt{-1}, ValueBool{false}}}, "ValueArray [ValueInt (-1),ValueBool False]"},
    };
    for (const auto& row : rows) EXPECT_EQ(debugText(row.value), row.text);
    EXPECT_EQ(debugText(MethodCall{"m", {ValueInt{1}}}), "MethodCall \"m\" [ValueInt 1]");
    // A Return's value is parenthesised, while a Fault shows its code and then its string.
    EXPECT_EQ(debugText(RpcResponse{Return{ValueInt{1}}}), "Return (ValueInt 1)");
    EXPECT_EQ(debugText(RpcResponse{Fault{-3, "no"}}), "Fault (-3) \"no\"");
}

}  // namespace
}  // namespace qm
