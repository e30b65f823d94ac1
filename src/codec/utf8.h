#pragma once
// UTF-8 between texts of characters (code points, as std::u32string) and byte texts. Sequences of
// up to six bytes are written and read; over-long sequences are refused.

#include <optional>
#include <string>
#include <string_view>

#include "codec/result.h"

namespace qm {

// Appends the UTF-8 form of one code, the shortest that holds it. Throws std::range_error for a
// code of 2^31 or more, which no text of the program holds.
void appendUTF8(std::string& out, char32_t code);
std::string encodeUTF8(std::u32string_view text);

// Shortens a text of more than `limit` bytes to its first `limit`, less the start of a character
// cut in two, followed by "..." to show the cut.
void cutText(std::string& text, std::size_t limit);

// The whole text, or the failure of the first malformed sequence in input order.
Result<std::u32string> decodeUTF8(std::string_view bytes);

// Incremental decoding of an unending byte stream: each character is delivered as soon as the last
// byte of its sequence has been fed. After a failure the decoder stays failed and delivers nothing.
class Utf8Decoder {
  public:
    // Appends the characters completed by these bytes to `out`; the first malformed sequence gives
    // its failure (the characters before it are already in `out`).
    std::optional<Failure> feed(std::string_view bytes, std::u32string& out);
    // The input has ended: a failure when it ended inside a sequence.
    std::optional<Failure> finish();

  private:
    std::optional<Failure> failed_;
    char32_t value_ = 0;
    int pending_ = 0;  // continuation bytes still expected
    int length_ = 0;   // continuation bytes of the current sequence
};

}  // namespace qm
