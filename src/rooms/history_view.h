#pragma once
// The HTML history view of a room page. Its page only grows: the starting text, then one line
// after another, each added by appendLine. A line is parsed on its own into cells that go at the
// end of the page, so appending costs the same in a long chat as in a short one; the toolkit's
// own append would parse the whole page again for every line.

#include <functional>
#include <string>
#include <string_view>

class wxHtmlWindow;
class wxWindow;

namespace qm {

inline constexpr std::string_view kHistoryStart = "<html><head><title></title></head><body>";

// A new history view under `parent` (sunken border, scroll bars as needed) showing the starting
// page. SetPage on it starts the page over.
wxHtmlWindow* createHtmlView(wxWindow* parent);

// Runs `clicked` with the target of every link released with the left mouse button, as the view
// reports it (its entities decoded). The page never follows a link itself.
void onLinkClicked(wxHtmlWindow& view, std::function<void(const std::string& href)> clicked);

// Appends `line` with its addresses made into links (linkify) and a "<br>" after it, then
// scrolls the view to the end of the page, fully left.
void appendLine(wxHtmlWindow& view, std::string_view line);

// The page's text: the starting text (or what SetPage set) followed by every appended line.
std::string pageSource(const wxHtmlWindow& view);

}  // namespace qm
