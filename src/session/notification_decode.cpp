/*
 * Decodes the server's incoming stanzas without side effects. A message goes through
 * decodeMessage, which checks the data wrapper and its namespace, parses the inner call with
 * parseCall and hands it to decodeNotification. That function looks the method name up in a static
 * table of per-kind decoders. Each decoder reads the struct members into one SellerEvent kind
 * through a Reads accumulator that keeps only the first failure. A reply iq goes through
 * replyResponse, which only locates the methodResponse element and leaves parsing and the sender
 * check to the caller.
 */
#include "session/notification_decode.h"

#include <string_view>
#include <utility>
#include <vector>

#include "codec/utf8.h"
#include "codec/xmlrpc_parse.h"

namespace qm {

namespace {

// Member reads in order; after the first failure nothing more is looked at and the values read
// are placeholders, so an event built from them is thrown away with the failure.
struct Reads {
    // Borrowed from the caller's struct, so a Reads must not outlive the Members it reads.
    const Members& members;
    // Empty until a read fails; then it holds that first failure, and every later read returns at
    // once without looking up its member.
    std::optional<Failure> failure;

    template <class T>
    T required(const char* name) {
        if (failure) return T{};
        Result<T> r = getMember<T>(name, members);
        if (!r) {
            failure = r.failure();
            return T{};
        }
        return std::move(r).value();
    }

    template <class T>
    std::optional<T> optional(const char* name) {
        if (failure) return std::nullopt;
        // A success may still hold no value, which becomes an empty field of the event; only a
        // failed Result latches the failure, as a required read does.
        Result<std::optional<T>> r = getMemberMaybe<T>(name, members);
        if (!r) {
            failure = r.failure();
            return std::nullopt;
        }
        return std::move(r).value();
    }

    Result<SellerEvent> done(SellerEvent event) {
        // Checked only after all reads, since the event argument is fully built before done runs;
        // the first failure wins over the event.
        if (failure) return *failure;
        return event;
    }
};

using Int = std::int32_t;
using Text = std::string;
using Decoder = Result<SellerEvent> (*)(const Members&);

// Braced initialisers evaluate in order, so each decoder reads its members in field order.
Result<SellerEvent> userSellers(const Members& m) {
    // Example: with accountId missing, the first read latches its failure, the sellers read is
    // skipped, and done returns that failure instead of a UserSellers.
    Reads r{m, {}};
    return r.done(UserSellers{r.required<Int>("accountId"), r.required<std::vector<SelEntInfo>>("sellers")});
}

Result<SellerEvent> clientOnline(const Members& m) {
    Reads r{m, {}};
    return r.done(ClientOnline{r.required<Int>("cliId"), r.required<Int>("catId"), r.required<Int>("entId"),
                               r.required<Text>("name")});
}

Result<SellerEvent> room(const Members& m) {
    Reads r{m, {}};
    // The guest member may be absent; every other Room member is required.
    return r.done(Room{r.required<Int>("cliId"), r.required<Int>("catId"), r.required<Int>("entId"),
                       r.required<bool>("pending"), r.required<Int>("selId"),
                       r.required<std::vector<Int>>("sellerIds"), r.optional<Text>("guest")});
}

Result<SellerEvent> peerOnline(const Members& m) {
    Reads r{m, {}};
    return r.done(PeerOnline{r.required<Int>("entId"), r.required<Int>("selId"), r.required<Text>("nick")});
}

Result<SellerEvent> addCategory(const Members& m) {
    Reads r{m, {}};
    return r.done(AddCategory{r.required<Int>("entId"), r.required<std::vector<CatPathItem>>("cat")});
}

Result<SellerEvent> clientOffline(const Members& m) {
    Reads r{m, {}};
    return r.done(ClientOffline{r.required<Int>("time"), r.required<Int>("cliId"), r.required<Int>("catId"),
                                r.required<Int>("entId")});
}

Result<SellerEvent> peerOffline(const Members& m) {
    Reads r{m, {}};
    return r.done(PeerOffline{r.required<Int>("time"), r.required<Int>("entId"), r.required<Int>("selId")});
}

Result<SellerEvent> clientMessage(const Members& m) {
    Reads r{m, {}};
    return r.done(ClientMessage{r.required<Int>("time"), r.required<Int>("cliId"), r.required<Int>("catId"),
                                r.required<Int>("entId"), r.required<Text>("text")});
}

Result<SellerEvent> peerMessage(const Members& m) {
    Reads r{m, {}};
    return r.done(PeerMessage{r.required<Int>("time"), r.required<Int>("cliId"), r.required<Int>("catId"),
                              r.required<Int>("entId"), r.required<Int>("selId"), r.required<Text>("text"),
                              r.required<bool>("priv")});
}

Result<SellerEvent> historyMessage(const Members& m) {
    Reads r{m, {}};
    // selId is the one optional member of a history message, so a message with no seller id still
    // decodes.
    return r.done(HistoryMessage{r.required<Int>("time"), r.required<Int>("cliId"), r.required<Int>("catId"),
                                 r.required<Int>("entId"), r.optional<Int>("selId"), r.required<Text>("nick"),
                                 r.required<Text>("text"), r.required<bool>("priv")});
}

Result<SellerEvent> peerNewBill(const Members& m) {
    Reads r{m, {}};
    return r.done(PeerNewBill{r.required<Int>("time"), r.required<Int>("cliId"), r.required<Int>("catId"),
                              r.required<Int>("entId"), r.required<Int>("selId"), r.required<Int>("billId"),
                              r.required<double>("price"), r.required<Text>("paymentType"),
                              r.required<Text>("shortdescr"), r.required<Text>("descr")});
}

Result<SellerEvent> billInfo(const Members& m) {
    Reads r{m, {}};
    // info is optional here, while ClientClaimedBill requires it.
    return r.done(BillInfo{r.required<Int>("cliId"), r.required<Int>("catId"), r.required<Int>("entId"),
                           r.required<Int>("billId"), r.required<Text>("status"), r.required<double>("price"),
                           r.required<Text>("paymentType"), r.required<Text>("shortdescr"),
                           r.required<Text>("descr"), r.optional<Text>("info")});
}

Result<SellerEvent> clientCancelledBill(const Members& m) {
    Reads r{m, {}};
    return r.done(ClientCancelledBill{r.required<Int>("time"), r.required<Int>("cliId"), r.required<Int>("catId"),
                                      r.required<Int>("entId"), r.required<Int>("billId")});
}

Result<SellerEvent> clientClaimedBill(const Members& m) {
    Reads r{m, {}};
    return r.done(ClientClaimedBill{r.required<Int>("time"), r.required<Int>("cliId"), r.required<Int>("catId"),
                                    r.required<Int>("entId"), r.required<Int>("billId"), r.required<Text>("info")});
}

Result<SellerEvent> peerDoneBill(const Members& m) {
    Reads r{m, {}};
    return r.done(PeerDoneBill{r.required<Int>("time"), r.required<Int>("cliId"), r.required<Int>("catId"),
                               r.required<Int>("entId"), r.required<Int>("selId"), r.required<Int>("billId")});
}

Result<SellerEvent> billDone(const Members& m) {
    Reads r{m, {}};
    return r.done(BillDone{r.required<Int>("time"), r.required<Int>("cliId"), r.required<Int>("catId"),
                           r.required<Int>("entId"), r.required<Int>("billId")});
}

Result<SellerEvent> roomInvite(const Members& m) {
    Reads r{m, {}};
    return r.done(RoomInvite{r.required<Int>("time"), r.required<Int>("cliId"), r.required<Int>("catId"),
                             r.required<Int>("entId"), r.required<Int>("inviterId"), r.required<Int>("inviteeId")});
}

// Shared by every room-peer kind whose fields are time, cliId, catId, entId and selId in that
// order; Kind picks the SellerEvent alternative.
template <class Kind>
Result<SellerEvent> roomPeer(const Members& m) {
    Reads r{m, {}};
    return r.done(Kind{r.required<Int>("time"), r.required<Int>("cliId"), r.required<Int>("catId"),
                       r.required<Int>("entId"), r.required<Int>("selId")});
}

// The same for room-client kinds, which carry no selId.
template <class Kind>
Result<SellerEvent> roomClient(const Members& m) {
    Reads r{m, {}};
    return r.done(Kind{r.required<Int>("time"), r.required<Int>("cliId"), r.required<Int>("catId"),
                       r.required<Int>("entId")});
}

// Method names and their decoders; looked up by exact name, first match.
const std::vector<std::pair<std::string, Decoder>>& notificationTable() {
    // Built once on first use; the lookup is a linear scan, and since the names are distinct the
    // first match is the only one.
    static const std::vector<std::pair<std::string, Decoder>> table = {
        {"userSellers", userSellers},
        {"sellerClientOnline", clientOnline},
        {"sellerRoom", room},
        {"sellerPeerOnline", peerOnline},
        {"sellerAddCategory", addCategory},
        {"sellerClientOffline", clientOffline},
        {"sellerPeerOffline", peerOffline},
        {"sellerClientMessage", clientMessage},
        {"sellerPeerMessage", peerMessage},
        {"sellerHistoryMessage", historyMessage},
        {"sellerPeerNewBill", peerNewBill},
        {"sellerBillInfo", billInfo},
        {"sellerClientCancelledBill", clientCancelledBill},
        {"sellerClientClaimedBill", clientClaimedBill},
        {"sellerPeerDoneBill", peerDoneBill},
        {"sellerBillDone", billDone},
        {"sellerRoomInvite", roomInvite},
        {"sellerRoomClientOffline", roomClient<RoomClientOffline>},
        {"sellerRoomClientAccepted", roomClient<RoomClientAccepted>},
        {"sellerRoomClientClosed", roomClient<RoomClientClosed>},
        {"sellerRoomClientWaiting", roomClient<RoomClientWaiting>},
        {"sellerRoomPeerOnline", roomPeer<RoomPeerOnline>},
        {"sellerRoomPeerOffline", roomPeer<RoomPeerOffline>},
        {"sellerRoomPeerAccepted", roomPeer<RoomPeerAccepted>},
        {"sellerRoomPeerJoined", roomPeer<RoomPeerJoined>},
        {"sellerRoomPeerClosed", roomPeer<RoomPeerClosed>},
        {"sellerRoomPeerLeft", roomPeer<RoomPeerLeft>},
    };
    return table;
}

// Written only up to quotedValueBytes: the members may be as large as a stanza.
std::string unknownMethodText(const std::string& method, const Members& members) {
    const std::size_t limit = quotedValueBytes + 1;  // one byte more tells whether the text goes on
    std::string out = "(";
    appendQuoted(out, method, limit);
    out += ',';
    appendDebugMembers(out, members, limit);
    out += ')';
    // The whole text, parentheses and comma included, is cut to quotedValueBytes at the end,
    // whatever the two appends wrote.
    cutText(out, quotedValueBytes);
    return out;
}

// The one child of `t` when it is the only one and an element with that name.
std::optional<StanzaNode> onlyElement(StanzaNode t, std::string_view name) {
    // Nothing when onlyChild yields no child, or when that child is text or an element of another
    // name.
    auto child = t.onlyChild();
    return child && child->isElementNamed(name) ? child : std::nullopt;
}

}  // namespace

Result<SellerEvent> decodeNotification(const MethodCall& call) {
    // Anything but exactly one parameter, or one parameter that is not a struct, leaves s null;
    // e.g. a call with two struct parameters fails here even if the first would decode.
    const ValueStruct* s = call.params.size() == 1 ? std::get_if<ValueStruct>(&call.params.front()) : nullptr;
    if (!s) return fail("Pattern match failure in do expression at ./IOengine:371:10-45");
    for (const auto& [method, decoder] : notificationTable())
        if (method == call.method) return decoder(s->members);
    // Reached only when no table name equals the method; the failure text quotes the method and
    // members for debugging.
    return fail(unknownMethodText(call.method, s->members));
}

Result<SellerEvent> decodeMessage(StanzaNode message, const std::string& ns) {
    const auto data = onlyElement(message, "data");
    if (!data) return fail("Wrong packet");
    const auto atts = data->attributes();
    const auto call = data->onlyChild();
    // The size test comes first so that begin() is only dereferenced when the attribute list holds
    // exactly one entry; a data element without an inner call, or with a second attribute, fails
    // the same way.
    if (atts.size() != 1 || (*atts.begin()).first != "xmlns" || !call || (*atts.begin()).second != ns)
        return fail("Wrong packet");
    // A parse failure of the inner call is passed up unchanged rather than mapped to "Wrong
    // packet".
    auto parsed = parseCall(*call);
    if (!parsed) return parsed.failure();
    return decodeNotification(*parsed);
}

std::optional<StanzaNode> replyResponse(StanzaNode iq) {
    // attribute returns an optional, so an iq without a type compares unequal to "result" and
    // yields nothing.
    if (!iq.isElementNamed("iq") || !iq.attribute("id") || iq.attribute("type") != "result")
        return std::nullopt;
    const auto query = onlyElement(iq, "query");
    if (!query) return std::nullopt;
    const auto atts = query->attributes();
    // The pair comparison needs the single attribute to be exactly xmlns with that value; a query
    // with any extra attribute is not a reply.
    if (atts.size() != 1 || *atts.begin() != std::pair<std::string_view, std::string_view>("xmlns", "jabber:iq:rpc"))
        return std::nullopt;
    return onlyElement(*query, "methodResponse");
}

}  // namespace qm
