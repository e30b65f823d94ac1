#include "rooms/line_template.h"

namespace qm {

std::string fillTemplate(std::string_view name, std::string_view text, std::string_view tmpl) {
    std::string out;
    out.reserve(tmpl.size() + name.size() + text.size());
    for (std::size_t i = 0; i < tmpl.size(); ++i) {
        const char c = tmpl[i];
        const char next = i + 1 < tmpl.size() ? tmpl[i + 1] : '\0';
        if (c == '%' && next == 'n') {
            out += name;
            ++i;
        } else if (c == '%' && next == 't') {
            out += text;
            ++i;
        } else if (c == '%' && next == '%') {
            out += '%';
            ++i;
        } else {
            out += c;  // a lone "%" stays; the character after it is read on its own
        }
    }
    return out;
}

}  // namespace qm
