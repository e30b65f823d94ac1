/*
 * Tests how the login stanza pair is built from the stream id, domain, user, password and
 * resource. Each test calls authStanzas and checks the pair's printed text or walks its trees with
 * elbody, elchildren and firstAttr.
 */
#include "codec/auth_stanzas.h"

#include <gtest/gtest.h>

namespace qm {
namespace {

// printTree puts a newline before the '>' of every end tag, so the expected text has one after
// each closing name. auth1 is a get carrying only the user name; auth2 is a set that adds the
// digest and resource.
TEST(AuthStanzas, PrintExactly) {
    const AuthPair pair = authStanzas("5f3a9c21", "chat.example.net", "seller7", "s3cret", "desk");
    EXPECT_EQ(printTree(pair.auth1),
              "<iq to=\"chat.example.net\" type=\"get\" id=\"auth1\">"
              "<query xmlns=\"jabber:iq:auth\"><username>seller7</username\n></query\n></iq\n>");
    EXPECT_EQ(printTree(pair.auth2),
              "<iq to=\"chat.example.net\" type=\"set\" id=\"auth2\">"
              "<query xmlns=\"jabber:iq:auth\"><username>seller7</username\n>"
              "<digest>377fafae4a4fdcf13ed5705aa8a2b8c66833c9d1</digest\n>"
              "<resource>desk</resource\n></query\n></iq\n>");
}

// The digest text is the one element whose content depends on the stream id and the password.
std::string digestOf(const AuthPair& pair) {
    // Takes the query element inside auth2, then its first digest child, then that element's first
    // child node, which must hold text or std::get throws.
    return std::get<TXNode>(elchildren("digest", elbody(pair.auth2)[0])[0].children[0].node).text;
}

// Rows one and two share id and password but differ in user and resource, and expect one digest.
// Row three only empties the password and gets another digest. Row four puts a non-ASCII id
// through the hash.
TEST(AuthStanzas, DigestCoversConstantIdAndPasswordOnly) {
    EXPECT_EQ(loginConstant.size(), 15u);
    struct Case {
        std::string id, user, password, resource, digest;
    };
    const Case cases[] = {
        {"5f3a9c21", "seller7", "s3cret", "desk", "377fafae4a4fdcf13ed5705aa8a2b8c66833c9d1"},
        {"5f3a9c21", "other", "s3cret", "elsewhere", "377fafae4a4fdcf13ed5705aa8a2b8c66833c9d1"},
        {"5f3a9c21", "seller7", "", "desk", "e23f7928c106902defd37a7352e5857026818675"},
        {"ab\xC3\xA9", "u", "p", "r", "86c15283bf5ac38d845803d9f548639eba18a287"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(digestOf(authStanzas(c.id, "d", c.user, c.password, c.resource)), c.digest)
            << c.id << " " << c.password;
    }
}

// The escaped user name must appear in both printed stanzas. Both queries must also hold equal
// username elements and both iqs must carry the same "to" attribute.
TEST(AuthStanzas, EscapeTheUserNameAndShareIt) {
    const AuthPair pair = authStanzas("1", "d", "a&b<c", "p", "r");
    const std::string escaped = "<username>a&amp;b&lt;c</username\n>";
    EXPECT_NE(printTree(pair.auth1).find(escaped), std::string::npos);
    EXPECT_NE(printTree(pair.auth2).find(escaped), std::string::npos);
    const Tree& query1 = elbody(pair.auth1)[0];
    const Tree& query2 = elbody(pair.auth2)[0];
    EXPECT_EQ(elbody(query1)[0], elbody(query2)[0]);
    EXPECT_EQ(*firstAttr(pair.auth1, "to"), *firstAttr(pair.auth2, "to"));
}

}  // namespace
}  // namespace qm
