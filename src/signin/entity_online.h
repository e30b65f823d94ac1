#pragma once
// Announcing the seller online in each served entity.

#include <vector>

namespace qm {

struct GuiState;
struct SelEntInfo;

// Announces the seller online in each served entity, one "sellerOnline" call at a time; each
// accepted entity gets its bold roster item and its state in the current session.
void entityOnline(GuiState& gui, const std::vector<SelEntInfo>& entities);

}  // namespace qm
