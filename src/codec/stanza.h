#pragma once
// A stanza as the stream reader hands it out: one element with everything in it, read through
// StanzaNode views. It is kept compactly, since a hostile server chooses its shape: every node is
// eight bytes in one array (in chunks, so a huge stanza is never copied while it grows), every
// text in one character buffer, each name stored once per stanza. Read only; the element trees
// the program sends are Trees (codec/tree.h).

#include <cstdint>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "codec/tree.h"

namespace qm {

class Stanza;

enum class NodeKind : std::uint8_t { Element, Text, Instruction, Comment, Attribute };

// One node of a stanza; valid while its stanza lives.
class StanzaNode {
  public:
    class Children;
    class Attributes;

    NodeKind kind() const;
    bool isElement() const { return kind() == NodeKind::Element; }
    bool isElementNamed(std::string_view name) const { return isElement() && this->name() == name; }
    // The name of an element, the target of an instruction.
    std::string_view name() const;
    // The characters of a text or a comment, the text of an instruction.
    std::string_view text() const;

    // Elements only (empty for other nodes).
    Attributes attributes() const;
    std::optional<std::string_view> attribute(std::string_view name) const;  // the first one
    Children children() const;
    std::size_t childCount() const;
    // The one child, when there is exactly one.
    std::optional<StanzaNode> onlyChild() const;

    bool operator==(const StanzaNode&) const = default;

  private:
    friend class Stanza;
    StanzaNode(const Stanza* stanza, std::uint32_t at) : stanza_(stanza), at_(at) {}
    std::uint32_t firstChild() const;
    std::uint32_t end() const;
    std::uint32_t after() const;  // the index after this node and what it holds

    const Stanza* stanza_;
    std::uint32_t at_;
};

class StanzaNode::Children {
  public:
    class iterator {
      public:
        using value_type = StanzaNode;
        using difference_type = std::ptrdiff_t;
        iterator() = default;
        StanzaNode operator*() const { return {stanza_, at_}; }
        iterator& operator++() {
            at_ = StanzaNode(stanza_, at_).after();
            return *this;
        }
        iterator operator++(int) {
            iterator was = *this;
            ++*this;
            return was;
        }
        bool operator==(const iterator&) const = default;

      private:
        friend class Children;
        iterator(const Stanza* stanza, std::uint32_t at) : stanza_(stanza), at_(at) {}
        const Stanza* stanza_ = nullptr;
        std::uint32_t at_ = 0;
    };
    iterator begin() const { return {stanza_, first_}; }
    iterator end() const { return {stanza_, end_}; }
    bool empty() const { return first_ == end_; }

  private:
    friend class StanzaNode;
    Children(const Stanza* stanza, std::uint32_t first, std::uint32_t end)
        : stanza_(stanza), first_(first), end_(end) {}
    const Stanza* stanza_;
    std::uint32_t first_, end_;
};

class StanzaNode::Attributes {
  public:
    class iterator {
      public:
        using value_type = std::pair<std::string_view, std::string_view>;
        using difference_type = std::ptrdiff_t;
        iterator() = default;
        value_type operator*() const;
        iterator& operator++() {
            ++at_;
            return *this;
        }
        iterator operator++(int) {
            iterator was = *this;
            ++at_;
            return was;
        }
        bool operator==(const iterator&) const = default;

      private:
        friend class Attributes;
        iterator(const Stanza* stanza, std::uint32_t at) : stanza_(stanza), at_(at) {}
        const Stanza* stanza_ = nullptr;
        std::uint32_t at_ = 0;
    };
    iterator begin() const { return {stanza_, first_}; }
    iterator end() const { return {stanza_, end_}; }
    std::size_t size() const { return end_ - first_; }
    bool empty() const { return first_ == end_; }

  private:
    friend class StanzaNode;
    Attributes(const Stanza* stanza, std::uint32_t first, std::uint32_t end)
        : stanza_(stanza), first_(first), end_(end) {}
    const Stanza* stanza_;
    std::uint32_t first_, end_;
};

class Stanza {
  public:
    // An element named "" with nothing in it.
    Stanza();

    // The stanza's element.
    StanzaNode top() const { return {this, 0}; }
    StanzaNode::Children children() const { return top().children(); }

    // Bytes the stanza holds.
    std::size_t memory() const;

    // A node: the kind in the low three bits of `head`; for an element its name and the index
    // after everything it holds, for an attribute its name and value, for a text or comment its
    // length and characters, for an instruction its target and text. Names and the texts of
    // attributes and instructions end with a NUL in `chars`; XML text cannot hold one.
    struct Slot {
        std::uint32_t head;
        std::uint32_t arg;
    };
    static constexpr std::uint32_t chunkShift = 13;
    static constexpr std::uint32_t chunkSlots = 1u << chunkShift;

  private:
    friend class StanzaNode;
    friend class StanzaBuilder;
    // No node at all: the builder's start, which allocates nothing.
    struct Nothing {};
    explicit Stanza(Nothing) {}

    const Slot& slot(std::uint32_t i) const {
        return i < chunkSlots ? first_[i] : more_[(i >> chunkShift) - 1][i & (chunkSlots - 1)];
    }
    const char* at(std::uint32_t offset) const { return chars_.data() + offset; }

    std::vector<Slot> first_;              // the first chunk of slots
    std::vector<std::vector<Slot>> more_;  // the others, in a stanza that needs them
    std::uint32_t size_ = 0;               // slots in all
    std::string chars_;
};

// Builds stanzas from the reader's events: the outermost element opens the stanza; texts,
// comments, instructions and elements inside it follow; closing it makes the stanza ready to take.
// Reused from stanza to stanza, so a small stanza costs two exact allocations. Each name is found
// again in a few steps, even among names a sender made to collide under a known hash.
class StanzaBuilder {
  public:
    StanzaBuilder();

    bool empty() const { return open_.empty(); }  // no stanza begun
    // `atts` as the XML parser gives them: name, value, ..., then nullptr.
    void open(const char* name, const char** atts);
    void text(const char* chars, std::size_t length);
    void instruction(const char* target, const char* data);
    void comment(const char* text);
    // True when this closed the stanza's element: take() gives the stanza.
    bool close();
    Stanza take();
    // Bytes the stanza being built has taken: the room kept from earlier stanzas for reuse is not
    // counted, so each stanza is judged by what it holds.
    std::size_t memory() const;
    // Drops what was built and the memory it held.
    void reset();

  private:
    void push(NodeKind kind, std::uint32_t payload, std::uint32_t arg);
    Stanza::Slot& slot(std::uint32_t i) {
        return i < Stanza::chunkSlots
                   ? s_.first_[i]
                   : s_.more_[(i >> Stanza::chunkShift) - 1][i & (Stanza::chunkSlots - 1)];
    }
    std::uint32_t name(const char* name);
    std::uint32_t hashOf(std::string_view name) const;
    void rehash(std::size_t size);
    std::uint32_t nulText(const char* text);
    void endText() { textAt_ = none; }
    std::size_t heldBytes() const;
    // A small empty name table, its memory its own (a cleared vector keeps its room).
    void freshNameTable();

    // Room kept for the next stanza: what a small stanza needs. A huge stanza's text and name
    // table are let go rather than held for the rest of the session.
    static constexpr std::size_t keptRoom = 64 << 10;
    static constexpr std::size_t keptNames = 1024;

    static constexpr std::uint32_t none = ~0u;
    Stanza s_;
    std::vector<std::uint32_t> open_;   // the open elements' slots
    std::uint32_t textAt_ = none;       // the text node being extended
    std::vector<std::uint32_t> names_;  // name offsets + 1 by hash; 0 is free
    std::vector<std::uint32_t> namesUsed_;
    bool keyed_ = false;           // names_ is under the keyed hash, for this stanza (see name())
    std::size_t roomAtStart_ = 0;  // heldBytes() when this stanza began
};

// Equal when they hold the same tree.
bool operator==(const Stanza& a, const Stanza& b);

// The stanza as an element tree: for tests, and for printing what was read.
Tree treeOf(StanzaNode node);
inline Tree treeOf(const Stanza& stanza) {
    return treeOf(stanza.top());
}

// Stanza tests on what was read, as on trees (codec/tree.h).
bool isError(StanzaNode stanza);
bool isResult(StanzaNode stanza);
bool isReply(const Tree& sent, StanzaNode received);

}  // namespace qm
