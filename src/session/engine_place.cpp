#include <stdexcept>

#include "session/engine_conn.h"

namespace qm {

SessionPlace configuredPlace() {
    throw std::runtime_error("the configuration is not available yet");
}

}  // namespace qm
