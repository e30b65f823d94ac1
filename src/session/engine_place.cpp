/*
 * Combines the running relay's address and port with the "server" settings; raises FatalError
 * before initEngine succeeded.
 */
#include "session/config.h"
#include "session/engine_conn.h"
#include "session/engine_init.h"

namespace qm {

SessionPlace configuredPlace() {
    const Settings& s = settings();
    return SessionPlace{relayAddress(), relayPort(), serverDomain(s), serverResource(s),
                        serverComponent(s), serverNs(s)};
}

}  // namespace qm
