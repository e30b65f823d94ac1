#pragma once
// Chat texts made safe for the HTML history view, and the web addresses in a line made into
// links. Both work on characters (code points) of UTF-8 texts, never on single bytes, so a
// no-break space ends an address while the "à" whose UTF-8 holds the byte 0xA0 does not.

#include <optional>
#include <string>
#include <string_view>

namespace qm {

// Replaces "&", "<", ">", the double quote and the line feed by "&amp;", "&lt;", "&gt;",
// "&quot;" and "<br>"; every other character stays.
std::string escapeHtml(std::string_view text);

// Wraps every address that starts with "https://", "http://" or "www." (exact case, also inside
// a word) in <a href="run">run</a>. The run ends before white space (tab, line feed, vertical
// tab, form feed, carriage return, space, no-break space), "<", ">", the double quote and, since
// the line was escaped before, before "&quot;", "&lt;" and "&gt;"; so a run never leaves the
// attribute's quotes. Everything else is copied unchanged.
std::string linkify(std::string_view line);

// The address to open for a clicked link's target as the HTML view reports it (its entities
// decoded, so the "&amp;" of the line is "&" here), or nothing when the target is not one that
// `linkify` makes. A "www." address is opened with "http://" in front.
std::optional<std::string> linkAddress(std::string_view href);

}  // namespace qm
