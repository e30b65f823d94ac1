// What each incoming stanza of a signed-in session becomes.

#include <gtest/gtest.h>

#include "codec/stream_reader.h"
#include "engine_test_support.h"
#include "session/engine_dispatch.h"

namespace qm {
namespace {

// The component address that replies and errors must come from; the same stanzas sent from any
// other address, or with no from at all, are dropped in the cases below.
const std::string component = "rpc.test";
// The namespace that the data element of a notification message must carry; the same message in
// "urn:other" is dropped.
const std::string ns = "urn:qm:events";

// The stanza as the stream reader delivers it.
Stanza stanza(const std::string& xml) {
    // A fresh parser is used for each stanza and fed a stream header first, so the first event
    // must be StreamOpened and the second the stanza itself.
    StreamParser parser;
    parser.feed("<stream:stream xmlns:stream='http://etherx.jabber.org/streams' id='s'>" + xml);
    auto opened = parser.next();
    // These are EXPECT and ADD_FAILURE rather than ASSERT because gtest's ASSERT macros only work
    // in functions that return void.
    EXPECT_TRUE(opened && std::holds_alternative<StreamOpened>(*opened));
    auto event = parser.next();
    if (!event || !std::holds_alternative<Stanza>(*event)) {
        ADD_FAILURE() << "not one stanza: " << xml;
        // An empty Stanza is returned on failure so that the calling test goes on and shows the
        // failure above.
        return Stanza{};
    }
    return std::get<Stanza>(std::move(*event));
}

// Reply and Note are the two kinds of item dispatchStanza returns, Dropped is an empty result, and
// the last three are the connection errors it throws.
enum class Outcome { Reply, Note, Dropped, ConnLost, Conflict, Failed };

// Folds the three ways dispatchStanza can end (an item, an empty result or a thrown ConnErrRaised)
// into one Outcome. When replyId is given and the item is a reply, the reply's id is written
// through it.
Outcome outcomeOf(const std::string& xml, std::string* replyId = nullptr) {
    try {
        auto item = dispatchStanza(stanza(xml).top(), component, ns);
        // An empty result means the stanza was ignored.
        if (!item) return Outcome::Dropped;
        if (auto* reply = std::get_if<ItemReply>(&*item)) {
            if (replyId) *replyId = reply->id;
            return Outcome::Reply;
        }
        // Any item that is not an ItemReply counts as a notification.
        return Outcome::Note;
    } catch (const ConnErrRaised& e) {
        switch (e.err) {
            case ConnErr::LoggedInElsewhere: return Outcome::Conflict;
            case ConnErr::ConnFailed: return Outcome::Failed;
            case ConnErr::ConnLost: return Outcome::ConnLost;
            // AuthFailed breaks out of the switch to the failure below. The switch has no default,
            // so each ConnErr value is named here.
            case ConnErr::AuthFailed: break;
        }
        ADD_FAILURE() << "a stanza never fails the login";
        return Outcome::Dropped;
    }
}

// A response whose single parameter is a struct with one int member "time".
// AReplyCarriesItsIdAndResponse checks that member's name.
const std::string response =
    "<methodResponse><params><param><value><struct><member><name>time</name><value><int>5</int>"
    "</value></member></struct></value></param></params></methodResponse>";
// The exact reply payload: a query with the single attribute xmlns='jabber:iq:rpc' and the
// response as its only content. An extra attribute, or white space before the query, drops the
// reply.
const std::string query = "<query xmlns='jabber:iq:rpc'>" + response + "</query>";
const std::string& peerOnline = test::peerOnlineCall;
// Service-unavailable in the stanzas namespace. Inside a presence error from the component it
// gives Failed; inside an iq or message error it gives ConnLost.
const std::string unavailable =
    "<error type='cancel'><service-unavailable xmlns='urn:ietf:params:xml:ns:xmpp-stanzas'/></error>";

// Builds a message from the component that holds one data element in the given namespace, with no
// white space between the elements.
std::string message(const std::string& payload, const std::string& space = ns) {
    return "<message from='rpc.test' to='u@test/r'><data xmlns='" + space + "'>" + payload +
           "</data></message>";
}

struct Case {
    const char* name;
    std::string xml;
    Outcome outcome;
};

TEST(DispatchStanza, DecidesByTheFirstConditionThatApplies) {
    // Each case differs from an accepted stanza in one condition, and that condition decides the
    // outcome. For example, a conflict stream error needs the xmpp-streams namespace to give
    // Conflict; in "urn:other" it falls through to ConnLost like any other stream error. A
    // presence error whose condition is not service-unavailable is dropped rather than lost.
    const std::vector<Case> cases = {
        {"reply", "<iq from='rpc.test' type='result' id='12'>" + query + "</iq>", Outcome::Reply},
        {"reply with white space before query",
         "<iq from='rpc.test' type='result' id='12'> " + query + "</iq>", Outcome::Dropped},
        {"reply whose query has a second attribute",
         "<iq from='rpc.test' type='result' id='12'><query xmlns='jabber:iq:rpc' a='b'>" + response +
             "</query></iq>",
         Outcome::Dropped},
        {"reply without id", "<iq from='rpc.test' type='result'>" + query + "</iq>", Outcome::Dropped},
        {"reply from another sender", "<iq from='evil.test' type='result' id='12'>" + query + "</iq>",
         Outcome::Dropped},
        {"reply without from", "<iq type='result' id='12'>" + query + "</iq>", Outcome::Dropped},
        {"reply whose response does not parse",
         "<iq from='rpc.test' type='result' id='12'><query xmlns='jabber:iq:rpc'><methodResponse/>"
         "</query></iq>",
         Outcome::Dropped},
        {"stream error with conflict",
         "<stream:error><conflict xmlns='urn:ietf:params:xml:ns:xmpp-streams'/></stream:error>",
         Outcome::Conflict},
        {"stream error with conflict in another namespace",
         "<stream:error><conflict xmlns='urn:other'/></stream:error>", Outcome::ConnLost},
        {"stream error with another condition",
         "<stream:error><system-shutdown xmlns='urn:ietf:params:xml:ns:xmpp-streams'/></stream:error>",
         Outcome::ConnLost},
        {"presence error, service unavailable",
         "<presence from='rpc.test' type='error'>" + unavailable + "</presence>", Outcome::Failed},
        {"iq error, service unavailable", "<iq from='rpc.test' type='error' id='3'>" + unavailable + "</iq>",
         Outcome::ConnLost},
        {"message error, service unavailable",
         "<message from='rpc.test' type='error'>" + unavailable + "</message>", Outcome::ConnLost},
        {"presence error, other condition",
         "<presence from='rpc.test' type='error'><error><item-not-found "
         "xmlns='urn:ietf:params:xml:ns:xmpp-stanzas'/></error></presence>",
         Outcome::Dropped},
        {"service unavailable in another namespace",
         "<presence from='rpc.test' type='error'><error><service-unavailable xmlns='urn:x'/></error>"
         "</presence>",
         Outcome::Dropped},
        {"error from another sender", "<presence from='evil.test' type='error'>" + unavailable + "</presence>",
         Outcome::Dropped},
        {"notification", message(peerOnline), Outcome::Note},
        {"notification in another namespace", message(peerOnline, "urn:other"), Outcome::Dropped},
        {"notification of an unknown method",
         message("<methodCall><methodName>sellerNothing</methodName><params><param><value><struct>"
                 "</struct></value></param></params></methodCall>"),
         Outcome::Dropped},
        {"notification with two parameters",
         message("<methodCall><methodName>sellerPeerOnline</methodName><params><param><value><int>1"
                 "</int></value></param><param><value><int>2</int></value></param></params>"
                 "</methodCall>"),
         Outcome::Dropped},
        {"message with white space around data",
         "<message from='rpc.test'> <data xmlns='" + ns + "'>" + peerOnline + "</data></message>",
         Outcome::Dropped},
        {"iq result of the wrong shape", "<iq from='rpc.test' type='result' id='4'/>", Outcome::Dropped},
        {"anything else", "<presence from='rpc.test'/>", Outcome::Dropped},
    };
    for (const auto& c : cases) {
        // SCOPED_TRACE adds the case name to any failure reported in this loop body.
        SCOPED_TRACE(c.name);
        // Only the outcome is compared here; replyId is left null.
        EXPECT_EQ(outcomeOf(c.xml), c.outcome);
    }
}

TEST(DispatchStanza, AReplyCarriesItsIdAndResponse) {
    // The exact reply shape must yield an ItemReply, so if any other alternative comes back, the
    // std::get below throws bad_variant_access.
    auto item = dispatchStanza(stanza("<iq from='rpc.test' type='result' id='12'>" + query + "</iq>").top(),
                               component, ns);
    ASSERT_TRUE(item);
    const auto& reply = std::get<ItemReply>(*item);
    EXPECT_EQ(reply.id, "12");
    // The parsed response is a Return whose value is a ValueStruct. Its members are name/value
    // pairs, so first is the member name.
    const auto& members = std::get<ValueStruct>(std::get<Return>(reply.response).value).members;
    ASSERT_EQ(members.size(), 1u);
    EXPECT_EQ(members[0].first, "time");
}

TEST(DispatchStanza, ANonElementIsAWrongPacket) {
    // The message's only child is a single white-space text node, so onlyChild yields a text node,
    // not an element.
    const Stanza withText = stanza("<message from='rpc.test'> </message>");
    auto item = dispatchStanza(*withText.top().onlyChild(), component, ns);
    // Given a non-element, dispatchStanza returns an empty result carrying the error text rather
    // than throwing.
    ASSERT_FALSE(item);
    EXPECT_EQ(item.error(), "Wrong packet");
}

}  // namespace
}  // namespace qm
