/*
 * Classifies one parsed stanza in a fixed order. A non-element is dropped and a stream error ends
 * the session. A stanza not sent by the component is dropped, and a reply iq becomes an ItemReply.
 * An error-typed stanza either ends the session or is dropped, and a message becomes an ItemNote;
 * anything else is dropped as "Wrong packet". Drops come back as Result failure texts, and session
 * endings as a thrown ConnErrRaised.
 */
#include "session/engine_dispatch.h"

#include "codec/xmlrpc_parse.h"
#include "session/notification_decode.h"

namespace qm {

namespace {

const char* const streamsNs = "urn:ietf:params:xml:ns:xmpp-streams";
const char* const stanzasNs = "urn:ietf:params:xml:ns:xmpp-stanzas";

Failure wrongPacket() { return fail("Wrong packet"); }

// An element child with this name that carries xmlns = ns.
bool hasChildIn(StanzaNode t, std::string_view name, std::string_view ns) {
    for (const StanzaNode c : t.children())
        if (c.isElementNamed(name) && c.attribute("xmlns") == ns) return true;
    return false;
}

}  // namespace

Failure checkStanzaError(StanzaNode stanza, ConnErr err) {
    for (const StanzaNode c : stanza.children()) {
        if (!c.isElementNamed("error")) continue;
        if (hasChildIn(c, "service-unavailable", stanzasNs)) throw ConnErrRaised(err);
    }
    return wrongPacket();
}

Result<EngineItem> dispatchStanza(StanzaNode e, const std::string& component,
                                  const std::string& ns) {
    if (!e.isElement()) return wrongPacket();
    const std::string_view name = e.name();
    // Checked before the sender test, so a stream error ends the session whatever its "from"; only
    // the conflict condition counts as signed in elsewhere.
    if (name == "stream:error")
        throw ConnErrRaised(hasChildIn(e, "conflict", streamsNs) ? ConnErr::LoggedInElsewhere
                                                                  : ConnErr::ConnLost);
    const auto id = e.attribute("id");
    const auto from = e.attribute("from");
    const auto type = e.attribute("type");
    if (!from || *from != component) return wrongPacket();

    if (const auto response = replyResponse(e)) {
        auto parsed = parseResponse(*response);
        if (!parsed) return parsed.failure();
        // Dereferencing id is sound here because replyResponse only matches an iq that carries an
        // "id" attribute.
        return EngineItem{ItemReply{std::string(*id), std::move(parsed).value()}};
    }
    const bool error = type && *type == "error";
    if (error && name == "presence") return checkStanzaError(e, ConnErr::ConnFailed);
    if (error) return checkStanzaError(e, ConnErr::ConnLost);
    if (name == "message") {
        auto event = decodeMessage(e, ns);
        if (!event) return event.failure();
        return EngineItem{ItemNote{std::move(event).value()}};
    }
    return wrongPacket();
}

}  // namespace qm
