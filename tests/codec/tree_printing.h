#pragma once
// Readable test failure messages for trees and stream events: their printed XML.

#include <ostream>

#include "codec/result.h"
#include "codec/stream_reader.h"
#include "codec/tree.h"

namespace qm {

inline void PrintTo(const Tree& tree, std::ostream* os) {
    *os << printTree(tree);
}
inline void PrintTo(const Stanza& stanza, std::ostream* os) {
    *os << printTree(treeOf(stanza));
}
inline void PrintTo(const Failure& failure, std::ostream* os) {
    *os << "failure: " << failure.text;
}
inline void PrintTo(const StreamOpened& opened, std::ostream* os) {
    *os << "opened: " << opened.id;
}
inline void PrintTo(const StreamEnd&, std::ostream* os) {
    *os << "end";
}

}  // namespace qm
