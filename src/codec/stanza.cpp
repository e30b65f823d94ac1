/*
 * Stores an XML stanza flat: one character buffer plus an array of two-word slots in document
 * order. Each slot packs its node kind into the low three bits of head, with a payload above them
 * and a second word, arg. StanzaBuilder fills it through open, text, instruction, comment and
 * close calls, storing each name once per stanza through an open-addressing table. take hands the
 * stanza out and readies the builder. StanzaNode reads a node by slot index. An element's
 * attributes occupy the slots right after it, and its arg is the index past its last descendant,
 * so index arithmetic finds children and siblings.
 */
#include "codec/stanza.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <random>

namespace qm {

namespace {

// Three bits give the five kinds room, and the payload keeps the other 29 bits of head.
constexpr std::uint32_t kindBits = 3;

NodeKind kindOf(const Stanza::Slot& s) {
    return static_cast<NodeKind>(s.head & ((1u << kindBits) - 1));
}
std::uint32_t payloadOf(const Stanza::Slot& s) {
    return s.head >> kindBits;
}

}  // namespace

NodeKind StanzaNode::kind() const {
    return kindOf(stanza_->slot(at_));
}

namespace {

// Names are stored once per stanza as a length byte (255 for "look for the NUL"), the name and a
// NUL, and referred to by the offset of their first character.
std::string_view storedName(const char* name) {
    // name[-1] is the length byte written just before the name, so "iq" is stored as the byte 2,
    // then 'i', 'q' and a NUL.
    const auto length = static_cast<unsigned char>(name[-1]);
    return length < 255 ? std::string_view(name, length) : std::string_view(name);
}

}  // namespace

std::string_view StanzaNode::name() const {
    const Stanza::Slot& s = stanza_->slot(at_);
    switch (kindOf(s)) {
        case NodeKind::Element:
        case NodeKind::Instruction:
        case NodeKind::Attribute:
            // For these three kinds the payload is the offset of the node's name; text and comment
            // nodes have no name.
            return storedName(stanza_->at(payloadOf(s)));
        default:
            return {};
    }
}

std::string_view StanzaNode::text() const {
    const Stanza::Slot& s = stanza_->slot(at_);
    switch (kindOf(s)) {
        case NodeKind::Text:
        case NodeKind::Comment:
            // Text and comment characters are appended without a NUL, so their length comes from
            // the payload. Instruction data and attribute values were written by nulText with a
            // NUL and are read up to it.
            return {stanza_->at(s.arg), payloadOf(s)};
        case NodeKind::Instruction:
        case NodeKind::Attribute:
            return stanza_->at(s.arg);
        default:
            return {};
    }
}

std::uint32_t StanzaNode::firstChild() const {
    // Attribute slots come right after their element. The first non-attribute slot before end() is
    // therefore the first child, or end() itself when there are none.
    std::uint32_t i = at_ + 1;
    const std::uint32_t stop = end();
    while (i < stop && kindOf(stanza_->slot(i)) == NodeKind::Attribute) ++i;
    return i;
}

std::uint32_t StanzaNode::end() const {
    const Stanza::Slot& s = stanza_->slot(at_);
    // close sets an element's arg to the index just past its last descendant; every other kind
    // spans exactly one slot.
    return kindOf(s) == NodeKind::Element ? s.arg : at_ + 1;
}

std::uint32_t StanzaNode::after() const {
    return end();
}

StanzaNode::Attributes StanzaNode::attributes() const {
    // A non-element gets the empty range [at_+1, at_+1).
    return {stanza_, at_ + 1, isElement() ? firstChild() : at_ + 1};
}

std::optional<std::string_view> StanzaNode::attribute(std::string_view name) const {
    // The search is linear and the first attribute with the name wins. The value is a view into
    // the stanza's characters.
    for (const auto& [n, v] : attributes()) {
        if (n == name) return v;
    }
    return std::nullopt;
}

StanzaNode::Children StanzaNode::children() const {
    if (!isElement()) return {stanza_, at_ + 1, at_ + 1};
    return {stanza_, firstChild(), end()};
}

std::size_t StanzaNode::childCount() const {
    std::size_t n = 0;
    // This counts by walking the children range once.
    for (auto i = children().begin(), e = children().end(); i != e; ++i) ++n;
    return n;
}

std::optional<StanzaNode> StanzaNode::onlyChild() const {
    const Children all = children();
    auto i = all.begin();
    if (i == all.end()) return std::nullopt;
    const StanzaNode one = *i;
    // Gives nothing both for no children and for more than one.
    return ++i == all.end() ? std::optional<StanzaNode>(one) : std::nullopt;
}

StanzaNode::Attributes::iterator::value_type StanzaNode::Attributes::iterator::operator*() const {
    const StanzaNode a(stanza_, at_);
    return {a.name(), a.text()};
}

// The default stanza is one element with an empty name and no attributes or children. chars_ holds
// the length byte 0 at offset 0 and the name's NUL at offset 1, which is the name offset in the
// slot. arg 1 puts its end just after it.
Stanza::Stanza()
    : first_{Slot{1u << kindBits | static_cast<std::uint32_t>(NodeKind::Element), 1}},
      size_(1),
      chars_(2, '\0') {}

std::size_t Stanza::memory() const {
    // Capacities are counted rather than sizes, so reserved room that is not yet used counts too.
    std::size_t bytes = first_.capacity() * sizeof(Slot) + more_.capacity() * sizeof(more_[0]);
    for (const auto& chunk : more_) bytes += chunk.capacity() * sizeof(Slot);
    return bytes + chars_.capacity();
}

StanzaBuilder::StanzaBuilder() {
    reset();
}

void StanzaBuilder::reset() {
    // The stanza starts with no slots and no characters, so the first element lands in slot 0. The
    // first name's length byte takes offset 0, so name offsets are never 0.
    s_ = Stanza(Stanza::Nothing{});
    s_.first_.reserve(256);
    open_.clear();
    textAt_ = none;
    freshNameTable();
    keyed_ = false;
    // memory() reports growth measured from this point.
    roomAtStart_ = heldBytes();
}

void StanzaBuilder::freshNameTable() {
    // The table starts with 64 entries, a power of two, so that masking a hash gives an index. The
    // swap frees namesUsed_'s storage rather than just emptying it.
    names_ = std::vector<std::uint32_t>(64, 0);
    std::vector<std::uint32_t>().swap(namesUsed_);
}

std::size_t StanzaBuilder::heldBytes() const {
    return s_.memory() + (names_.capacity() + namesUsed_.capacity() + open_.capacity()) * 4;
}

std::size_t StanzaBuilder::memory() const {
    const std::size_t held = heldBytes();
    // Clamped to 0 when the buffers now hold less than they did at the start.
    return held > roomAtStart_ ? held - roomAtStart_ : 0;
}

void StanzaBuilder::push(NodeKind kind, std::uint32_t payload, std::uint32_t arg) {
    const Stanza::Slot s{payload << kindBits | static_cast<std::uint32_t>(kind), arg};
    const std::uint32_t i = s_.size_++;
    if (i < Stanza::chunkSlots) {
        s_.first_.push_back(s);
        return;
    }
    // Past the first chunk, slots go into chunks of fixed size, so growing never copies them.
    const std::uint32_t chunk = (i >> Stanza::chunkShift) - 1;
    if (chunk == s_.more_.size()) {
        s_.more_.emplace_back();
        // Reserving a whole chunk up front means its push_backs stay inside that allocation.
        s_.more_.back().reserve(Stanza::chunkSlots);
    }
    s_.more_[chunk].push_back(s);
}

namespace {

// The table's usual hash: fast on the short names of real stanzas, but anyone can make names that
// collide under it.
std::uint32_t unkeyedHash(std::string_view name) {
    std::uint32_t hash = 2166136261u;
    // Each byte is XORed in and the result multiplied, wrapping at 32 bits.
    for (const char c : name) hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
    return hash;
}

struct HashKey {
    std::uint64_t k0, k1;
};

// One random key for the process, so the keyed hash's collisions cannot be worked out from outside.
const HashKey& processKey() {
    // The lambda runs on the first call only, and every later call returns the same key.
    static const HashKey key = [] {
        try {
            std::random_device random;
            auto word = [&] { return std::uint64_t{random()} << 32 | random(); };
            return HashKey{word(), word()};
        } catch (...) {
            // No entropy source: the clock and where the program was loaded still vary.
            const auto now = static_cast<std::uint64_t>(
                std::chrono::steady_clock::now().time_since_epoch().count());
            return HashKey{now, reinterpret_cast<std::uintptr_t>(&processKey)};
        }
    }();
    return key;
}

std::uint64_t rotl(std::uint64_t x, int b) {
    // Every call here passes b between 13 and 32, so neither shift reaches 64.
    return x << b | x >> (64 - b);
}

// SipHash-1-3 under the process's key.
std::uint32_t keyedHash(std::string_view bytes) {
    const HashKey& key = processKey();
    std::uint64_t v0 = key.k0 ^ 0x736f6d6570736575u, v1 = key.k1 ^ 0x646f72616e646f6du,
                  v2 = key.k0 ^ 0x6c7967656e657261u, v3 = key.k1 ^ 0x7465646279746573u;
    auto round = [&] {
        v0 += v1, v1 = rotl(v1, 13), v1 ^= v0, v0 = rotl(v0, 32);
        v2 += v3, v3 = rotl(v3, 16), v3 ^= v2;
        v0 += v3, v3 = rotl(v3, 21), v3 ^= v0;
        v2 += v1, v1 = rotl(v1, 17), v1 ^= v2, v2 = rotl(v2, 32);
    };
    auto absorb = [&](std::uint64_t m) {
        v3 ^= m;
        round();
        v0 ^= m;
    };
    std::size_t at = 0;
    // Full 8-byte words are read little-endian: the byte at `at` lands in the lowest bits.
    for (; at + 8 <= bytes.size(); at += 8) {
        std::uint64_t m = 0;
        for (int i = 7; i >= 0; --i) m = m << 8 | static_cast<unsigned char>(bytes[at + i]);
        absorb(m);
    }
    // The last word carries the low byte of the length in its top byte, with the leftover bytes
    // below it. For 10 bytes, one word is absorbed above, and then last = 10<<56 | byte9<<8 |
    // byte8.
    std::uint64_t last = std::uint64_t{bytes.size() & 0xff} << 56;
    for (std::size_t i = 0; at + i < bytes.size(); ++i)
        last |= std::uint64_t{static_cast<unsigned char>(bytes[at + i])} << (8 * i);
    absorb(last);
    // Finishes with three rounds and folds the four 64-bit words, keeping the low 32 bits for the
    // table.
    v2 ^= 0xff;
    round();
    round();
    round();
    return static_cast<std::uint32_t>(v0 ^ v1 ^ v2 ^ v3);
}

// Far longer than any walk in a half-full table under a hash that spreads the names; only names
// made to collide get this far.
constexpr std::size_t crowdedWalk = 32;

}  // namespace

std::uint32_t StanzaBuilder::hashOf(std::string_view name) const {
    // keyed_ is set per stanza by name() and cleared by reset and take.
    return keyed_ ? keyedHash(name) : unkeyedHash(name);
}

// Each name once per stanza, found again by its hash. A walk along the table as long as
// `crowdedWalk` means names made to collide: the stanza's table is then hashed again with the
// keyed hash, so each name still costs a few steps however many the sender sends.
std::uint32_t StanzaBuilder::name(const char* text) {
    const std::string_view wanted(text);
    const std::size_t mask = names_.size() - 1;
    std::size_t walked = 0;
    // This is linear probing. An insert that fills more than half the table grows it, so each walk
    // reaches an empty entry.
    for (std::size_t i = hashOf(wanted) & mask;; i = (i + 1) & mask) {
        const std::uint32_t entry = names_[i];
        if (entry == 0) {
            // The length byte, capped at 255, goes before the name and its NUL. The table stores
            // the name's offset plus one, so that 0 can mark an empty entry.
            s_.chars_ += static_cast<char>(std::min<std::size_t>(wanted.size(), 255));
            const std::uint32_t offset = nulText(text);
            names_[i] = offset + 1;
            namesUsed_.push_back(static_cast<std::uint32_t>(i));
            // Doubling keeps the table at most half full: in a 64-entry table, the 33rd name grows
            // it to 128.
            if (namesUsed_.size() * 2 > names_.size()) rehash(names_.size() * 2);
            return offset;
        }
        // A name already stored returns its first offset, so each name's characters appear once
        // per stanza.
        if (storedName(s_.at(entry - 1)) == wanted) return entry - 1;
        // This switch happens at most once per stanza. The retry runs under the keyed hash and
        // inserts the name, which was not stored yet.
        if (++walked == crowdedWalk && !keyed_) {
            keyed_ = true;
            rehash(names_.size());
            return name(text);
        }
    }
}

void StanzaBuilder::rehash(std::size_t size) {
    // Entries keep their offsets and only their positions change. namesUsed_ is rebuilt so that
    // take can clear exactly those positions.
    const std::vector<std::uint32_t> old = std::move(names_);
    names_.assign(size, 0);
    namesUsed_.clear();
    const std::size_t mask = size - 1;
    for (const std::uint32_t e : old) {
        if (e == 0) continue;
        std::size_t j = hashOf(storedName(s_.at(e - 1))) & mask;
        while (names_[j] != 0) j = (j + 1) & mask;
        names_[j] = e;
        namesUsed_.push_back(static_cast<std::uint32_t>(j));
    }
}

std::uint32_t StanzaBuilder::nulText(const char* text) {
    const auto offset = static_cast<std::uint32_t>(s_.chars_.size());
    // Copying strlen + 1 characters takes the terminating NUL along, which is what text() and
    // storedName read up to.
    s_.chars_.append(text, std::strlen(text) + 1);
    return offset;
}

void StanzaBuilder::open(const char* elementName, const char** atts) {
    endText();
    const std::uint32_t at = s_.size_;
    // arg stays 0 until close writes the element's end index.
    push(NodeKind::Element, name(elementName), 0);
    // atts holds name, value pairs ending at a null pointer. Each pair becomes an Attribute slot
    // directly after its element, where firstChild and attributes() look for them.
    for (const char** a = atts; *a; a += 2) {
        const std::uint32_t attName = name(a[0]);
        push(NodeKind::Attribute, attName, nulText(a[1]));
    }
    open_.push_back(at);
}

void StanzaBuilder::text(const char* chars, std::size_t length) {
    // Successive text calls extend one Text slot: "ab" followed by "cd" gives one slot of length 4
    // at the first call's offset.
    if (textAt_ == none) {
        textAt_ = s_.size_;
        push(NodeKind::Text, 0, static_cast<std::uint32_t>(s_.chars_.size()));
    }
    s_.chars_.append(chars, length);
    Stanza::Slot& s = slot(textAt_);
    // The payload is rewritten as the total length from the slot's starting offset to the buffer's
    // end.
    s.head = static_cast<std::uint32_t>(s_.chars_.size() - s.arg) << kindBits |
             static_cast<std::uint32_t>(NodeKind::Text);
}

void StanzaBuilder::instruction(const char* target, const char* data) {
    endText();
    const std::uint32_t t = name(target);
    push(NodeKind::Instruction, t, nulText(data));
}

void StanzaBuilder::comment(const char* text) {
    endText();
    const std::size_t length = std::strlen(text);
    // The length goes in the payload because the comment's characters are appended without a NUL.
    push(NodeKind::Comment, static_cast<std::uint32_t>(length),
         static_cast<std::uint32_t>(s_.chars_.size()));
    s_.chars_.append(text, length);
}

bool StanzaBuilder::close() {
    endText();
    // The element's end becomes the current slot count, one past its last descendant. The return
    // is true once the outermost element has closed.
    slot(open_.back()).arg = s_.size_;
    open_.pop_back();
    return open_.empty();
}

Stanza StanzaBuilder::take() {
    Stanza out(Stanza::Nothing{});
    // This path applies only to a stanza that never left first_ and has fewer than 2^20
    // characters.
    if (s_.more_.empty() && s_.chars_.size() < (1u << 20)) {
        // A small stanza: exact copies; the builder keeps its room for the next one.
        out.first_.assign(s_.first_.begin(), s_.first_.end());
        out.size_ = s_.size_;
        out.chars_.assign(s_.chars_);
        // clear keeps the capacity, so the next stanza reuses the builder's room.
        s_.first_.clear();
        s_.size_ = 0;
        s_.chars_.clear();
    } else {
        // A large one is handed over whole rather than copied.
        out = std::exchange(s_, Stanza(Stanza::Nothing{}));
        s_.first_.reserve(256);
    }
    // A character buffer grown beyond keptRoom is released rather than kept for the next stanza.
    if (s_.chars_.capacity() > keptRoom) std::string().swap(s_.chars_);
    if (names_.size() > keptNames) {
        freshNameTable();
    } else {
        // Resetting only the used entries costs one step per stored name, not per table entry.
        for (const std::uint32_t i : namesUsed_) names_[i] = 0;
        namesUsed_.clear();
    }
    keyed_ = false;
    // The next stanza's memory() is measured from here, including any room the builder kept.
    roomAtStart_ = heldBytes();
    return out;
}

Tree treeOf(StanzaNode node) {
    switch (node.kind()) {
        case NodeKind::Element: {
            Attrs atts;
            for (const auto& [n, v] : node.attributes()) atts.emplace_back(n, v);
            std::vector<Tree> children;
            for (const StanzaNode child : node.children()) children.push_back(treeOf(child));
            return mkElement(std::string(node.name()), std::move(atts), std::move(children));
        }
        case NodeKind::Text:
            return mkText(std::string(node.text()));
        case NodeKind::Instruction:
            return Tree{PINode{std::string(node.name()), std::string(node.text())}, {}};
        case NodeKind::Comment:
            return Tree{CXNode{std::string(node.text())}, {}};
        case NodeKind::Attribute:
            break;
    }
    // An attribute slot passed in on its own has no tree form and becomes an empty RTNode tree.
    return Tree{RTNode{}, {}};
}

bool operator==(const Stanza& a, const Stanza& b) {
    // Two stanzas are equal when their trees are, however their slots and characters are laid out.
    return treeOf(a) == treeOf(b);
}

namespace {

bool typeIs(StanzaNode stanza, std::string_view type) {
    const auto value = stanza.attribute("type");
    // A stanza without a "type" attribute matches no type.
    return value && *value == type;
}

}  // namespace

bool isError(StanzaNode stanza) {
    return typeIs(stanza, "error");
}

bool isResult(StanzaNode stanza) {
    return typeIs(stanza, "result");
}

bool isReply(const Tree& sent, StanzaNode received) {
    if (!received.isElementNamed(elname(sent))) return false;
    const std::string* sentId = firstAttr(sent, "id");
    const auto receivedId = received.attribute("id");
    // Both ids must be present and equal; if either side lacks an id, it is not a reply.
    return sentId && receivedId && *sentId == *receivedId;
}

}  // namespace qm
