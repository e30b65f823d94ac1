#pragma once
// Turning the server's stanzas into program values: a notification message into a SellerEvent,
// a remote-call reply iq into its RpcResponse. Pure; every failure is a Result text, which the
// session drops with the stanza.

#include <optional>
#include <string>

#include "codec/result.h"
#include "codec/stanza.h"
#include "codec/xmlrpc.h"
#include "session/seller_event.h"

namespace qm {

// A notification call: exactly one struct parameter, else
// "Pattern match failure in do expression at ./IOengine:371:10-45"; the method name (exact match)
// selects the kind, else the failure is the debug text of (method, members), e.g.
// ("sellerRoomPeer",[("cliId",ValueInt 5)]), cut to quotedValueBytes; then the kind's members are
// read in field order and the first missing or mistyped one is the failure.
Result<SellerEvent> decodeNotification(const MethodCall& call);

// A "message" stanza (its name is the caller's test): exactly one child, a "data" element with
// exactly one attribute, "xmlns" equal to `ns`, and exactly one child, else "Wrong packet"; that
// child is read with parseCall and decoded with decodeNotification.
Result<SellerEvent> decodeMessage(StanzaNode message, const std::string& ns);

// The "methodResponse" of a remote-call reply: an "iq" with an "id", type "result" and exactly one
// child, a "query" whose only attribute is xmlns="jabber:iq:rpc" and whose only child is a
// "methodResponse" element. Nothing when the stanza has another shape. The caller checks "from"
// and reads the response with parseResponse.
std::optional<StanzaNode> replyResponse(StanzaNode iq);

}  // namespace qm
