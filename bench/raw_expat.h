#pragma once
// The baseline the stream benchmarks are measured against: expat with empty handlers, fed the
// same bytes in the same chunks, with reparse deferral off as in the stream reader.

#include <expat.h>

#include <algorithm>
#include <cstddef>
#include <string>

namespace qm::bench {

// Parses `bytes` once; false when expat refuses them.
inline bool rawExpatParse(const std::string& bytes, std::size_t chunk) {
    struct Empty {
        static void XMLCALL start(void*, const XML_Char*, const XML_Char**) {}
        static void XMLCALL end(void*, const XML_Char*) {}
        static void XMLCALL text(void*, const XML_Char*, int) {}
    };
    XML_Parser parser = XML_ParserCreate("UTF-8");
    XML_SetElementHandler(parser, Empty::start, Empty::end);
    XML_SetCharacterDataHandler(parser, Empty::text);
    XML_SetReparseDeferralEnabled(parser, XML_FALSE);
    bool ok = true;
    for (std::size_t at = 0; at < bytes.size() && ok; at += chunk) {
        const std::size_t n = std::min(chunk, bytes.size() - at);
        ok = XML_Parse(parser, bytes.data() + at, static_cast<int>(n), XML_FALSE) == XML_STATUS_OK;
    }
    XML_ParserFree(parser);
    return ok;
}

}  // namespace qm::bench
