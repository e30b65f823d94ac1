#pragma once
// The one filler of configured line templates: chat lines, history lines and bill lines.

#include <string>
#include <string_view>

namespace qm {

// One pass over `tmpl`: "%n" gives `name`, "%t" gives `text`, "%%" gives "%"; a "%" before any
// other character, or at the end, stays as it is. The inserted texts are not scanned again, and
// nothing is escaped: callers escape what came from the server or the seller first.
std::string fillTemplate(std::string_view name, std::string_view text, std::string_view tmpl);

}  // namespace qm
