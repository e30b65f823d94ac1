#include "session/engine_dispatch.h"

#include "codec/xmlrpc_parse.h"
#include "session/notification_decode.h"

namespace qm {

namespace {

const char* const streamsNs = "urn:ietf:params:xml:ns:xmpp-streams";
const char* const stanzasNs = "urn:ietf:params:xml:ns:xmpp-stanzas";

Failure wrongPacket() { return fail("Wrong packet"); }

bool isElement(const Tree& t) { return std::holds_alternative<ELNode>(t.node); }

bool isElementNamed(const Tree& t, const std::string& name) {
    return isElement(t) && elname(t) == name;
}

bool hasAttr(const Tree& t, const std::string& name, const std::string& value) {
    const std::string* v = firstAttr(t, name);
    return v && *v == value;
}

// An element child with this name that carries xmlns = ns.
bool hasChildIn(const Tree& t, const std::string& name, const std::string& ns) {
    for (const Tree& c : elchildren(name, t))
        if (hasAttr(c, "xmlns", ns)) return true;
    return false;
}

}  // namespace

Failure checkStanzaError(const std::vector<Tree>& children, ConnErr err) {
    for (const Tree& c : children) {
        if (!isElementNamed(c, "error")) continue;
        if (hasChildIn(c, "service-unavailable", stanzasNs)) throw ConnErrRaised(err);
    }
    return wrongPacket();
}

Result<EngineItem> dispatchStanza(const Tree& e, const std::string& component,
                                  const std::string& ns) {
    if (!isElement(e)) return wrongPacket();
    const std::string& name = elname(e);
    if (name == "stream:error")
        throw ConnErrRaised(hasChildIn(e, "conflict", streamsNs) ? ConnErr::LoggedInElsewhere
                                                                  : ConnErr::ConnLost);
    const std::string* id = firstAttr(e, "id");
    const std::string* from = firstAttr(e, "from");
    const std::string* type = firstAttr(e, "type");
    if (!from || *from != component) return wrongPacket();

    if (const Tree* response = replyResponse(e)) {
        auto parsed = parseResponse(*response);
        if (!parsed) return parsed.failure();
        return EngineItem{ItemReply{*id, std::move(parsed).value()}};
    }
    const bool error = type && *type == "error";
    if (error && name == "presence") return checkStanzaError(elbody(e), ConnErr::ConnFailed);
    if (error) return checkStanzaError(elbody(e), ConnErr::ConnLost);
    if (name == "message") {
        auto event = decodeMessage(e, ns);
        if (!event) return event.failure();
        return EngineItem{ItemNote{std::move(event).value()}};
    }
    return wrongPacket();
}

}  // namespace qm
