/*
 * Finds resource files and turns a named .ico into wxWidgets icons. resourceDir picks the folder
 * and findResourceFile scans it ignoring case. loadIconBundle reads every image of the file, and
 * loadSmallIcon and setWindowIcons take what they need from that bundle. shellOpen passes its
 * target to the platform layer.
 */
#include "shell/icons.h"

#include "platform/platform.h"

#include <wx/image.h>
#include <wx/log.h>
#include <wx/settings.h>
#include <wx/stdpaths.h>
#include <wx/toplevel.h>

#include <algorithm>
#include <cctype>
#include <system_error>

#ifndef QM_SOURCE_RESOURCES
#define QM_SOURCE_RESOURCES ""
#endif

namespace qm {
namespace {

std::string lower(std::string s) {
    // The cast to unsigned char is needed because std::tolower on a negative char, such as a UTF-8
    // byte, is undefined; only ASCII letters change, so "Icon.ICO" matches "icon.ico".
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

}  // namespace

std::filesystem::path resourceDir() {
    // Errors land in ec, so a missing or unreadable folder makes is_directory false instead of
    // throwing.
    std::error_code ec;
    std::filesystem::path exe(wxStandardPaths::Get().GetExecutablePath().utf8_string());
    auto beside = exe.parent_path() / "resources";
    if (std::filesystem::is_directory(beside, ec)) return beside;
    return std::filesystem::path(QM_SOURCE_RESOURCES);
}

std::optional<std::filesystem::path> findIconFile(const std::filesystem::path& dir,
                                                  const std::string& name) {
    return findResourceFile(dir, name + ".ico");
}

std::optional<std::filesystem::path> findResourceFile(const std::filesystem::path& dir,
                                                      const std::string& fileName) {
    const std::string wanted = lower(fileName);
    std::error_code ec;
    std::filesystem::directory_iterator it(dir, ec), end;
    // A folder that cannot be opened, or an error while iterating, ends the scan with nothing
    // found. The first entry whose lowered name matches and is a regular file wins, so a directory
    // with the same name is skipped.
    for (; !ec && it != end; it.increment(ec)) {
        if (lower(it->path().filename().string()) == wanted && it->is_regular_file(ec))
            return it->path();
    }
    return std::nullopt;
}

wxIconBundle loadIconBundle(const std::string& name) {
    auto file = findIconFile(resourceDir(), name);
    if (!file) return wxIconBundle();
    // The ICO image handler is registered on first need; the check keeps repeated loads from
    // adding it twice.
    if (!wxImage::FindHandler(wxBITMAP_TYPE_ICO)) wxImage::AddHandler(new wxICOHandler);
    wxLogNull quiet;  // an unreadable file gives an empty bundle, not an error dialog
    return wxIconBundle(wxString::FromUTF8(file->string()), wxBITMAP_TYPE_ICO);
}

wxSize smallIconSize(const wxWindow* window) {
    int x = wxSystemSettings::GetMetric(wxSYS_SMALLICON_X, window);
    int y = wxSystemSettings::GetMetric(wxSYS_SMALLICON_Y, window);
    if (x <= 0 || y <= 0) return wxSize(16, 16);
    return wxSize(x, y);
}

wxIcon loadSmallIcon(const std::string& name) {
    wxIconBundle bundle = loadIconBundle(name);
    if (bundle.IsEmpty()) return wxNullIcon;
    // When no image has exactly the small size, the nearest larger one is taken, for example a 32
    // × 32 image when the system asks for 16 × 16.
    return bundle.GetIcon(smallIconSize(), wxIconBundle::FALLBACK_NEAREST_LARGER);
}

void setWindowIcons(wxTopLevelWindow& window, const std::string& name) {
    wxIconBundle bundle = loadIconBundle(name);
    if (!bundle.IsEmpty()) window.SetIcons(bundle);
}

void shellOpen(const std::string& target) { platform().openUrl(target); }

}  // namespace qm
