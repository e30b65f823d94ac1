// Server bytes after the stream header through the stream reader, then every stanza through
// notification decoding and reply parsing, as the session reads them. Whatever parses as a call or
// response must also print, and the call's direct printing must match the tree printer's.

#include <cstdint>
#include <cstdlib>
#include <string>
#include <variant>

#include "codec/stream_reader.h"
#include "codec/xmlrpc_parse.h"
#include "codec/xmlrpc_render.h"
#include "session/notification_decode.h"

namespace {

const std::string ns = "quillmere:notify";

void check(bool ok) {
    if (!ok) std::abort();
}

void readCall(qm::StanzaNode e) {
    auto call = qm::parseCall(e);
    if (!call) return;
    std::string direct;
    qm::appendCall(direct, *call);
    check(direct == qm::printTree(qm::renderCall(*call)));
    (void)qm::debugText(*call);
    (void)qm::decodeNotification(*call);
}

void readStanza(qm::StanzaNode stanza) {
    (void)qm::decodeMessage(stanza, ns);
    if (const auto response = qm::replyResponse(stanza)) {
        auto parsed = qm::parseResponse(*response);
        if (parsed) check(!qm::printTree(qm::renderResponse(*parsed)).empty());
    }
    // A call anywhere one level down, whatever wraps it.
    for (const qm::StanzaNode child : stanza.children()) {
        readCall(child);
        for (const qm::StanzaNode grandchild : child.children()) readCall(grandchild);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    qm::StreamParser parser;
    parser.feed("<stream:stream xmlns:stream='http://etherx.jabber.org/streams' xmlns='jabber:client' id='f'>");
    parser.feed(reinterpret_cast<const char*>(data), size);
    parser.finish();
    while (auto event = parser.next()) {
        if (std::holds_alternative<qm::StreamOpened>(*event)) continue;
        const auto* stanza = std::get_if<qm::Stanza>(&*event);
        if (!stanza) break;
        readStanza(stanza->top());
    }
    return 0;
}
