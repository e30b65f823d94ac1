#pragma once
// What one incoming stanza of a signed-in session becomes: an item for the GUI thread (a reply
// from the component or a notification), a failure text (the stanza is dropped), or a raised
// ConnErrRaised that ends the session.

#include <string>
#include <vector>

#include "codec/result.h"
#include "codec/stanza.h"
#include "session/engine_conn.h"

namespace qm {

// `component` is the only accepted sender and `ns` the namespace of the notification payload.
// Reading is strict: every child node counts, white-space text included.
Result<EngineItem> dispatchStanza(StanzaNode stanza, const std::string& component,
                                  const std::string& ns);

// Raises `err` when an "error" child of the stanza holds the stanzas' "service-unavailable"
// condition; otherwise fails with "Wrong packet".
Failure checkStanzaError(StanzaNode stanza, ConnErr err);

}  // namespace qm
