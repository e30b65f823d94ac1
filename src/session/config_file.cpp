/*
 * Parses the configuration text by recursive descent into a Config tree, lays one Config over
 * another, and reads a file into a Config. ConfigParser walks a view of the bytes with a single
 * cursor. Each form method returns false on failure and leaves furthest_ at the deepest byte
 * reached, so whole() can report where reading stopped. Every nested form passes through inParens,
 * which also counts nesting depth. Texts are built by stringLiteral, escape and numeric, and codes
 * are written as UTF-8. readConfigFile collects all bytes, then hands them to parseConfig.
 */
#include "session/config_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <functional>

#include "codec/utf8.h"

namespace qm {
namespace {

// Sections nested deeper than this, or forms in more parentheses, are refused rather than
// risking the stack.
constexpr int kMaxDepth = 200;

bool isSpace(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r') || c == 0xA0; }
bool isAsciiLetter(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isDigit(unsigned char c) { return c >= '0' && c <= '9'; }
// Letters of the one-byte character set, as a word may hold them.
bool isLetter(unsigned char c) {
    return isAsciiLetter(c) || c == 0xAA || c == 0xB5 || c == 0xBA ||
           (c >= 0xC0 && c != 0xD7 && c != 0xF7);
}
bool isWordChar(unsigned char c) { return isLetter(c) || isDigit(c) || c == '_' || c == '\''; }

// Any non-hex character maps to 99, above every base used here, so it gives -1 like a digit too
// large for the base: digitIn('9', 8) is -1, digitIn('b', 16) is 11.
int digitIn(unsigned char c, int base) {
    int d = isDigit(c) ? c - '0' : (c >= 'a' && c <= 'f') ? c - 'a' + 10 : (c >= 'A' && c <= 'F') ? c - 'A' + 10 : 99;
    return d < base ? d : -1;
}

// The control characters by their ASCII names, codes 0 to 32 and 127.
constexpr std::array<std::pair<std::string_view, char32_t>, 35> kControlNames = {{
    {"NUL", 0},  {"SOH", 1},  {"STX", 2},  {"ETX", 3},  {"EOT", 4},  {"ENQ", 5},  {"ACK", 6},
    {"BEL", 7},  {"BS", 8},   {"HT", 9},   {"LF", 10},  {"VT", 11},  {"FF", 12},  {"CR", 13},
    {"SO", 14},  {"SI", 15},  {"DLE", 16}, {"DC1", 17}, {"DC2", 18}, {"DC3", 19}, {"DC4", 20},
    {"NAK", 21}, {"SYN", 22}, {"ETB", 23}, {"CAN", 24}, {"EM", 25},  {"SUB", 26}, {"ESC", 27},
    {"FS", 28},  {"GS", 29},  {"RS", 30},  {"US", 31},  {"SP", 32},  {"DEL", 127},
}};

// Each form method starts at i_, advances past what it read and returns true, or returns false
// without rewinding in general, so a caller that tries alternatives must reset the cursor itself,
// as node does.
class ConfigParser {
public:
    explicit ConfigParser(std::string_view s) : s_(s) {}

    // Succeeds only when the configuration is followed by nothing but white space; trailing text
    // notes its position, so "[] x" reports byte 3.
    Result<Config> whole() {
        Config config;
        if (configuration(config)) {
            skipSpace();
            if (i_ == s_.size()) return config;
            note();
        }
        return fail("no configuration can be read at byte " + std::to_string(furthest_));
    }

private:
    void skipSpace() {
        while (i_ < s_.size() && isSpace(byte())) ++i_;
    }
    unsigned char byte() const { return static_cast<unsigned char>(s_[i_]); }
    bool atEnd() const { return i_ >= s_.size(); }
    // Remembers the furthest point reached, which is where the file stops making sense.
    bool note() {
        furthest_ = std::max(furthest_, i_);
        // Returns false so a failing branch can be written as return note().
        return false;
    }

    // Skips leading white space; on a mismatch nothing past that space is consumed.
    bool punct(char c) {
        skipSpace();
        if (!atEnd() && s_[i_] == c) {
            ++i_;
            return true;
        }
        return note();
    }

    // Reads the whole run of word characters before comparing, so "Keys" or "Key1" does not match
    // "Key"; on a mismatch the cursor goes back to the word's start, after the skipped space.
    bool word(std::string_view expected) {
        skipSpace();
        std::size_t start = i_;
        if (atEnd() || !isLetter(byte())) return note();
        while (!atEnd() && isWordChar(byte())) ++i_;
        if (s_.substr(start, i_ - start) == expected) return true;
        i_ = start;
        return note();
    }

    // `form` in any number of balanced parentheses, at least `minimum` of them.
    bool inParens(int minimum, const std::function<bool()>& form) {
        // Opening parentheses are taken greedily and not given back when too few are found; the
        // form must then be followed by exactly as many ')'. depth_ counts nested inParens calls,
        // the path every recursive form takes, so it bounds the recursion rather than the count of
        // parentheses.
        int opened = 0;
        for (;;) {
            skipSpace();
            if (atEnd() || s_[i_] != '(') break;
            ++i_;
            ++opened;
        }
        if (opened < minimum || ++depth_ > kMaxDepth) return note();
        bool ok = form();
        --depth_;
        for (; ok && opened > 0; --opened) ok = punct(')');
        return ok;
    }

    // "[" items separated by "," "]", each item read by `item`.
    bool list(const std::function<bool()>& item) {
        // An empty list "[]" is accepted; a trailing comma is not, since an item must follow it:
        // "[a,]" fails at ']'.
        if (!punct('[')) return false;
        skipSpace();
        if (!atEnd() && s_[i_] == ']') {
            ++i_;
            return true;
        }
        do {
            if (!item()) return false;
        } while (punct(','));
        return punct(']');
    }

    // Keys are appended in file order, and duplicate names are kept.
    bool configuration(Config& out) {
        return inParens(0, [&] {
            return list([&] {
                Key key;
                if (!keyForm(key)) return false;
                out.push_back(std::move(key));
                return true;
            });
        });
    }

    // A failure anywhere in the name or node fails the whole configuration, so a partly read key
    // is never kept.
    bool keyForm(Key& key) {
        return inParens(0, [&] {
            return word("Key") && text(key.name) && inParens(1, [&] { return node(key.node); });
        });
    }

    // word rewinds only to just after its leading space, so the cursor is reset to `start` before
    // Sub is tried.
    bool node(ConfigNode& node) {
        std::size_t start = i_;
        if (word("Val")) {
            Val val;
            if (!text(val.text)) return false;
            node = std::move(val);
            return true;
        }
        i_ = start;
        if (word("Sub")) {
            Sub sub;
            if (!configuration(sub.keys)) return false;
            node = std::move(sub);
            return true;
        }
        return false;
    }

    // Both spellings append to `out`: "ab" and ['a','b'] give the same text, and "[]" gives an
    // empty one. A leading double quote decides which form is read, so no backtracking is needed.
    bool text(std::string& out) {
        return inParens(0, [&] {
            skipSpace();
            if (!atEnd() && s_[i_] == '"') return stringLiteral(out);
            return list([&] { return inParens(0, [&] { return charLiteral(out); }); });
        });
    }

    // Codes from escapes and character literals are checked here before being written as UTF-8; a
    // rejected code is noted at the byte after the escape that produced it.
    bool put(std::string& out, char32_t code) {
        // Surrogate codes have no UTF-8 form.
        if (code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return note();
        appendUTF8(out, code);
        return true;
    }

    bool stringLiteral(std::string& out) {
        ++i_;  // the opening quote
        for (;;) {
            if (atEnd()) return note();
            unsigned char c = byte();
            ++i_;
            if (c == '"') return true;
            if (c != '\\') {
                // A byte of 0x80 or above is taken as the code of the same value, so it becomes
                // two UTF-8 bytes: byte 0xE9 is written as C3 A9.
                appendUTF8(out, c);  // one character per byte
                continue;
            }
            if (atEnd()) return note();
            if (s_[i_] == '&') {  // separates a numeric escape from a following digit
                // Example: \65\&6 reads as 'A' then '6', where \656 would be the single code 656.
                ++i_;
                continue;
            }
            if (isSpace(byte())) {  // a gap: white space between two backslashes
                skipSpace();
                if (atEnd() || s_[i_] != '\\') return note();
                ++i_;
                continue;
            }
            if (!escape(out)) return false;
        }
    }

    // An empty literal '' is refused and a quote must be written '\''; a plain byte goes through
    // put, which accepts every code up to 0xFF.
    bool charLiteral(std::string& out) {
        skipSpace();
        if (atEnd() || s_[i_] != '\'') return note();
        ++i_;
        if (atEnd() || s_[i_] == '\'') return note();
        unsigned char c = byte();
        ++i_;
        if (c == '\\') {
            if (!escape(out)) return false;
        } else if (!put(out, c)) {
            return false;
        }
        if (atEnd() || s_[i_] != '\'') return note();
        ++i_;
        return true;
    }

    // One escape after its backslash; appends the character it stands for.
    bool escape(std::string& out) {
        if (atEnd()) return note();
        unsigned char c = byte();
        switch (c) {
            case 'n': ++i_; return put(out, '\n');
            case 't': ++i_; return put(out, '\t');
            case 'r': ++i_; return put(out, '\r');
            case 'a': ++i_; return put(out, '\a');
            case 'b': ++i_; return put(out, '\b');
            case 'f': ++i_; return put(out, '\f');
            case 'v': ++i_; return put(out, '\v');
            case '\\': case '"': case '\'': ++i_; return put(out, c);
            case 'x': case 'X': ++i_; return numeric(out, 16);
            case 'o': case 'O': ++i_; return numeric(out, 8);
            case '^':
                ++i_;
                // \^ takes a byte from '@' (64) to '_' (95) and subtracts 64: \^A gives 1, \^@
                // gives 0.
                if (atEnd() || byte() < 64 || byte() > 95) return note();
                return put(out, static_cast<char32_t>(s_[i_++] - 64));
            default:
                break;
        }
        // A decimal escape has no letter prefix: \10 is code 10.
        if (isDigit(c)) return numeric(out, 10);
        // The longest name wins, so SOH is not read as SO followed by H.
        std::size_t best = 0;
        char32_t code = 0;
        // Names are matched case-sensitively as a prefix of the remaining bytes.
        for (const auto& [name, value] : kControlNames)
            if (name.size() > best && s_.substr(i_, name.size()) == name) {
                best = name.size();
                code = value;
            }
        if (best == 0) return note();
        i_ += best;
        return put(out, code);
    }

    // Digits are read greedily while they are valid in `base`, so \o78 reads 7 and leaves '8' as
    // text. The value is clamped at 0x110000, one past the highest code, so a long run such as
    // \x999999999 cannot wrap round, and put refuses it.
    bool numeric(std::string& out, int base) {
        std::size_t start = i_;
        char32_t code = 0;
        while (!atEnd() && digitIn(byte(), base) >= 0) {
            code = std::min<char32_t>(code * base + digitIn(byte(), base), 0x110000);
            ++i_;
        }
        if (i_ == start) return note();
        return put(out, code);
    }

    // Not owned: the text must outlive the parser, as it does inside parseConfig.
    std::string_view s_;
    std::size_t i_ = 0;
    // Byte offset of the deepest failure noted, the position whole() reports.
    std::size_t furthest_ = 0;
    int depth_ = 0;
};

}  // namespace

Result<Config> parseConfig(std::string_view bytes) { return ConfigParser(bytes).whole(); }

namespace {

// Only two sections merge; in every other pairing the fresh node replaces the old, so a value can
// replace a section and the reverse.
ConfigNode mergeNode(const ConfigNode& old, const ConfigNode& fresh) {
    const Sub* oldSub = std::get_if<Sub>(&old);
    const Sub* freshSub = std::get_if<Sub>(&fresh);
    if (oldSub && freshSub) return Sub{mergeConfig(oldSub->keys, freshSub->keys)};
    return fresh;
}

// Only the first entry of the same name is merged into, and duplicates in `over` fold into it in
// turn: base [a=1] with over [a=2, a=3] gives [a=3].
void fold(Config& result, const Key& entry) {
    for (Key& key : result)
        if (key.name == entry.name) {
            key.node = mergeNode(key.node, entry.node);
            return;
        }
    result.push_back(entry);
}

}  // namespace

// The result keeps base's order, with new names appended in over's order.
Config mergeConfig(const Config& base, const Config& over) {
    Config result = base;
    for (const Key& entry : over) fold(result, entry);
    return result;
}

// If open or fstat fails for any reason, or the path is a directory, no entries come back, so
// merging the result leaves the defaults as they are.
Config readConfigFile(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return {};
    struct stat info;
    if (::fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
        ::close(fd);
        return {};
    }
    std::string bytes;
    // Reads 64 KiB chunks until read returns 0, retrying an interrupted read and closing the
    // descriptor on every exit.
    char buf[65536];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            ::close(fd);
            throw ConfigError("Cannot read the configuration file \"" + path + "\"");
        }
        if (n == 0) break;
        bytes.append(buf, static_cast<std::size_t>(n));
    }
    ::close(fd);
    auto config = parseConfig(bytes);
    if (!config) throw ConfigError("Bad configuration file \"" + path + "\": " + config.error());
    return std::move(config).value();
}

}  // namespace qm
