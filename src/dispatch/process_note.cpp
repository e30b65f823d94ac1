#include "dispatch/process_note.h"

#include "session/engine_conn.h"

namespace qm {

// The reactions to notifications come with the roster and room pages; until then each
// notification is noted and changes nothing.
void processNote(GuiState&, const SellerEvent& event) {
    debugLog("processNote: no reaction yet to notification kind " + std::to_string(event.index()));
}

}  // namespace qm
