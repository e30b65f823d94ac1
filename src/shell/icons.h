#pragma once
// Window and taskbar icons from the icon files under the program's resources folder (where the
// sounds are found too), and the opening of web addresses in the user's browser.

#include <wx/gdicmn.h>
#include <wx/iconbndl.h>

#include <filesystem>
#include <optional>
#include <string>

class wxTopLevelWindow;
class wxWindow;

namespace qm {

// The resources folder: "resources" beside the executable, else the one of the source tree.
std::filesystem::path resourceDir();

// The file named `fileName` (any case) in `dir`; nothing when there is none.
std::optional<std::filesystem::path> findResourceFile(const std::filesystem::path& dir,
                                                      const std::string& fileName);

// The icon file named `name` (any case, ".ico") in `dir`; nothing when there is none.
std::optional<std::filesystem::path> findIconFile(const std::filesystem::path& dir,
                                                  const std::string& name);

// Every image of the named icon; empty when the icon is missing or unreadable. Shows nothing.
wxIconBundle loadIconBundle(const std::string& name);

// The size of a small icon: the system's, or 16 × 16 where it gives none.
wxSize smallIconSize(const wxWindow* window = nullptr);

// The named icon at the small-icon size (the nearest image); a null icon when missing.
wxIcon loadSmallIcon(const std::string& name);

// Gives the window every size of the named icon; a missing icon leaves the window without one.
void setWindowIcons(wxTopLevelWindow& window, const std::string& name);

// Opens the target in the user's default program (a web address in the browser).
void shellOpen(const std::string& target);

}  // namespace qm
