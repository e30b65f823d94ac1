#pragma once
// Start-up of the engine: the program's one local TLS relay and the port it bound, which every
// sign-in connects to.

#include <cstdint>
#include <string>

#include "relay/relay.h"
#include "session/config.h"

namespace qm {

// Starts the relay on "local-host" from "local-port" upward, towards "host" and "port" (section
// "server"). This is the first use of the configuration, so a bad file or setting raises its
// ConfigError here; a relay that cannot start raises FatalError "Could not initialise SSL".
// Once a relay runs, further calls do nothing. `start` starts the relay's thread (tests make it
// fail).
void initEngine(const Settings& s = settings(), const ThreadStart& start = {});

// Lets the relay read the system trust store now, off the caller's thread. The program calls it
// once its window shows, so the reading neither delays the window nor the first sign-in. Does
// nothing before initEngine succeeded.
void readRelayTrustStore();

// The port the relay bound; FatalError "SSL is not initialised" before initEngine succeeded.
std::uint16_t relayPort();
// The relay's numeric address (Relay::address), which every sign-in connects to; the same
// FatalError before initEngine succeeded.
std::string relayAddress();

}  // namespace qm
