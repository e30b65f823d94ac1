/*
 * Splits version texts at their dots and compares them numerically, part by part, then turns a
 * two-word version file into an update offer. decideUpdate gets the words from versionWords and
 * calls compareVersions twice, testing the minimum (second word) before the latest (first word).
 * readPart strips blanks and parses each part as it is reached. Any failure travels back unchanged
 * as the Result's failure.
 */
#include "signin/version_order.h"

#include <charconv>
#include <cstdint>
#include <optional>

namespace qm {

namespace {

// Space and the bytes 9 to 13 (tab, newline, vertical tab, form feed, carriage return).
bool isBlank(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

bool isWordSeparator(char c) {
    // Byte 160 splits words but is not trimmed from a version part, so a part that carries it
    // fails to read.
    return isBlank(c) || static_cast<unsigned char>(c) == 160;
}

// Always gives at least one part: "" gives one empty part and "1..2" an empty middle one, and
// readPart rejects empty parts.
std::vector<std::string_view> splitParts(std::string_view text) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (;;) {
        std::size_t dot = text.find('.', start);
        if (dot == std::string_view::npos) {
            parts.push_back(text.substr(start));
            return parts;
        }
        parts.push_back(text.substr(start, dot - start));
        start = dot + 1;
    }
}

Result<std::int32_t> readPart(std::string_view part) {
    while (!part.empty() && isBlank(part.front())) part.remove_prefix(1);
    while (!part.empty() && isBlank(part.back())) part.remove_suffix(1);
    std::int32_t n = 0;
    // from_chars accepts a leading '-' but not '+'; a value beyond 32 bits gives
    // result_out_of_range, and text after the digits ("7a") leaves end short, so each of these
    // fails.
    auto [end, ec] = std::from_chars(part.data(), part.data() + part.size(), n);
    if (part.empty() || ec != std::errc() || end != part.data() + part.size())
        return fail("bad version part \"" + std::string(part) + "\"");
    return n;
}

}  // namespace

Result<std::strong_ordering> compareVersions(std::string_view a, std::string_view b) {
    const auto as = splitParts(a);
    const auto bs = splitParts(b);
    for (std::size_t i = 0; i < as.size() || i < bs.size(); ++i) {
        std::optional<std::int32_t> x;
        if (i < as.size()) {
            auto r = readPart(as[i]);
            if (!r) return r.failure();
            x = *r;
        }
        if (i < bs.size()) {
            auto r = readPart(bs[i]);
            if (!r) return r.failure();
            std::int32_t y = *r;
            if (x) {
                if (*x != y) return *x <=> y;
            } else if (y != 0) {
                return std::strong_ordering::less;
            }
        } else if (*x != 0) {
            return std::strong_ordering::greater;
        }
    }
    return std::strong_ordering::equal;
}

// Runs of separators are skipped, so leading, trailing or repeated separators give no empty words.
std::vector<std::string> versionWords(std::string_view body) {
    std::vector<std::string> words;
    std::size_t i = 0;
    while (i < body.size()) {
        while (i < body.size() && isWordSeparator(body[i])) ++i;
        std::size_t start = i;
        while (i < body.size() && !isWordSeparator(body[i])) ++i;
        if (i > start) words.emplace_back(body.substr(start, i - start));
    }
    return words;
}

// With body "0.3 0.2" and own "0.2.1", the minimum 0.2 is less and the latest 0.3 is greater, so
// this is OptionalUpdate{"0.3"}; with "0.3 0.3" it is CriticalUpdate.
Result<UpdateOffer> decideUpdate(std::string_view body, std::string_view own) {
    auto words = versionWords(body);
    if (words.size() != 2) return fail("the version file does not hold two words");
    auto minimum = compareVersions(words[1], own);
    if (!minimum) return minimum.failure();
    if (*minimum == std::strong_ordering::greater) return UpdateOffer{CriticalUpdate{}};
    auto latest = compareVersions(words[0], own);
    if (!latest) return latest.failure();
    if (*latest == std::strong_ordering::greater) return UpdateOffer{OptionalUpdate{words[0]}};
    return UpdateOffer{NoUpdate{}};
}

}  // namespace qm
