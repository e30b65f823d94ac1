/*
 * Checks requestText against a reference built through the tree. For each call, the text written
 * directly must equal, byte for byte, the printed iq of type set whose only child is a
 * jabber:iq:rpc query holding the rendered call. A keep-alive is a space and a line feed.
 */
#include "session/request_text.h"

#include <gtest/gtest.h>

#include "codec/tree.h"
#include "codec/xmlrpc_render.h"

namespace qm {
namespace {

// The writer prints calls straight into their iq; the tree printer is the reference it must
// match byte for byte.
std::string throughTheTree(const std::string& id, const std::string& to, const MethodCall& call) {
    std::vector<Tree> rpc;
    rpc.push_back(renderCall(call));
    std::vector<Tree> query;
    query.push_back(mkElement("query", {{"xmlns", "jabber:iq:rpc"}}, std::move(rpc)));
    return printTree(mkIq(id, "set", to, std::move(query)));
}

TEST(RequestText, CallIsTheIqTheTreePrints) {
    // The calls cover a call with no params, a struct holding every value kind with escapes and
    // non-UTF-8 bytes, and a method name that needs escaping.
    const MethodCall calls[] = {
        {"clientOnline", {}},
        {"sellerMessage",
         {ValueStruct{{{"cliId", ValueInt{1042}},
                       {"text", ValueString{"a < b & \"c\" \xFF\x01 caf\xC3\xA9"}},
                       {"priv", ValueBool{false}},
                       {"when", ValueDateTime{}},
                       {"price", ValueDouble{-0.5}},
                       {"file", ValueBase64{std::string("\0\xFF", 2)}},
                       {"ids", ValueArray{{ValueInt{1}, ValueArray{}, ValueStruct{}}}}}}}},
        {"m&<>", {ValueString{""}, ValueBase64{}}},
    };
    for (const MethodCall& call : calls) {
        // The to address holds an apostrophe, a quote and an ampersand, so attribute escaping is
        // compared too.
        EXPECT_EQ(requestText(SendCall{"17", call}, "rpc.x'\"&"),
                  throughTheTree("17", "rpc.x'\"&", call))
            << debugText(call);
    }
}

TEST(RequestText, KeepAliveIsASpaceAndALineFeed) {
    EXPECT_EQ(requestText(KeepAlive{}, "rpc.x"), " \n");
}

}  // namespace
}  // namespace qm
