#include "signin/signin.h"

namespace qm {

void loginDialog(GuiState&) {}
void signIn(GuiState&, const std::string&, const std::string&) {}
void entityOnline(GuiState&, const std::vector<SelEntInfo>&) {}
void onIOFail(const std::string&, GuiState&) {}
void versionMismatchDialog(GuiState&) {}
UpdateResult checkForUpdates(bool, wxWindow*) { return Continue{}; }
void runUpdateCheck(bool, const std::function<void()>&) {}

}  // namespace qm
