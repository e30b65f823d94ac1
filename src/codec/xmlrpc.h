#pragma once
// The XML-RPC data model: values, method calls and responses, and the conversions between
// program types and values. Every request, reply and notification of the server is built from
// these. All of it is pure; failures are Result values carrying one text.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "codec/result.h"

namespace qm {

// A calendar date and time to the second. Read values are normalised as UTC; writing uses only
// the first six fields.
struct DateTime {
    std::int64_t year = 1970;
    int month = 1;    // 1 = January .. 12 = December
    int day = 1;      // day of the month, from 1
    int hour = 0;
    int minute = 0;
    int second = 0;
    std::int64_t picoseconds = 0;
    int weekday = 4;  // 0 = Sunday .. 6 = Saturday
    int yearDay = 0;  // days since 1 January
    std::string zoneName = "UTC";
    int zoneOffset = 0;  // seconds east of UTC
    bool daylightSaving = false;
    bool operator==(const DateTime&) const = default;
};

struct Value;
using Member = std::pair<std::string, Value>;
using Members = std::vector<Member>;

struct ValueInt { std::int32_t value; };
struct ValueBool { bool value; };
struct ValueString { std::string value; };
struct ValueDouble { double value; };
// A date-time is held through a pointer, shared by copies and never changed: inline it would make
// every value, and so every item of every array and struct read from the server, twice as large.
class ValueDateTime {
  public:
    ValueDateTime() : ValueDateTime(DateTime{}) {}
    explicit ValueDateTime(DateTime value)
        : value_(std::make_shared<const DateTime>(std::move(value))) {}
    const DateTime& value() const { return *value_; }

  private:
    std::shared_ptr<const DateTime> value_;
};
struct ValueBase64 { std::string bytes; };  // raw bytes, one char per byte
struct ValueStruct { Members members; };   // order kept, names neither unique nor checked
struct ValueArray { std::vector<Value> items; };

using ValueAlternatives = std::variant<ValueInt, ValueBool, ValueString, ValueDouble, ValueDateTime,
                                      ValueBase64, ValueStruct, ValueArray>;

// One XML-RPC value; std::visit, std::get and std::holds_alternative work on it directly.
struct Value : ValueAlternatives {
    using ValueAlternatives::ValueAlternatives;
};
// A value read costs this much beside its XML of at least 24 bytes ("<value><string/></value>"),
// which keeps decoding a stanza within a few times its size.
static_assert(sizeof(Value) <= 40);

// Structural equality; doubles compare as doubles, so a value holding NaN never equals itself.
bool operator==(const ValueInt& a, const ValueInt& b);
bool operator==(const ValueBool& a, const ValueBool& b);
bool operator==(const ValueString& a, const ValueString& b);
bool operator==(const ValueDouble& a, const ValueDouble& b);
bool operator==(const ValueDateTime& a, const ValueDateTime& b);
bool operator==(const ValueBase64& a, const ValueBase64& b);
bool operator==(const ValueStruct& a, const ValueStruct& b);
bool operator==(const ValueArray& a, const ValueArray& b);
bool operator==(const Value& a, const Value& b);

enum class ValueType { Int, Bool, String, Double, DateTime, Base64, Struct, Array, Unknown };

// "int", "bool", "string", "double", "dateTime.iso8601", "base64", "struct", "array", "unknown".
const char* valueTypeName(ValueType type);

struct MethodCall {
    std::string method;
    std::vector<Value> params;
    bool operator==(const MethodCall&) const = default;
};

struct Return { Value value; bool operator==(const Return&) const = default; };
struct Fault {
    std::int32_t code;
    std::string text;
    bool operator==(const Fault&) const = default;
};
using RpcResponse = std::variant<Return, Fault>;

// Debug texts, e.g. ValueStruct [("cliId",ValueInt 5)] or Fault (-1) "no".
std::string debugText(const Value& value);
std::string debugText(const MethodCall& call);
std::string debugText(const RpcResponse& response);
std::string debugText(ValueType type);
// A text in double quotes with '"' and '\' escaped, control characters as \DDD.
std::string quoted(const std::string& text);

// A quoted text, and members as a struct's debug text shows them ([("name",<debug text>),...]),
// written into `out`, stopping once `out` holds `limit` bytes: what they write past that point is
// no longer the text, and the caller cuts it off (cutText, codec/utf8.h). They cost what they
// write, however large the values.
void appendQuoted(std::string& out, std::string_view text, std::size_t limit);
void appendDebugMembers(std::string& out, const Members& members, std::size_t limit);

// The most of a server's value that a failure text quotes: such texts go to the debug log, and a
// value may be as large as a stanza.
inline constexpr std::size_t quotedValueBytes = 1024;

// "Wanted: <type>', got: '<the value's printed XML>'", the XML cut to quotedValueBytes.
Failure typeMismatch(ValueType wanted, const Value& got);

// The conversion between a program type T and Value: wrap (never fails), unwrap (fails with a
// text) and the kind T converts to. Instances: int32, bool, string, double, DateTime, Value,
// std::vector<E> (arrays) and std::vector<std::pair<std::string, E>> (structs).
template <class T>
struct ValueConvert;

template <class T>
Value wrapValue(const T& x) { return ValueConvert<T>::wrap(x); }
template <class T>
Result<T> unwrapValue(const Value& v) { return ValueConvert<T>::unwrap(v); }
template <class T>
ValueType valueTypeOf() { return ValueConvert<T>::type(); }

template <>
struct ValueConvert<std::int32_t> {
    static Value wrap(std::int32_t x) { return ValueInt{x}; }
    static Result<std::int32_t> unwrap(const Value& v);
    static ValueType type() { return ValueType::Int; }
};

template <>
struct ValueConvert<bool> {
    static Value wrap(bool x) { return ValueBool{x}; }
    static Result<bool> unwrap(const Value& v);
    static ValueType type() { return ValueType::Bool; }
};

// Unwrapping also accepts base64 data, giving its bytes; wrapping always gives a string.
template <>
struct ValueConvert<std::string> {
    static Value wrap(const std::string& x) { return ValueString{x}; }
    static Result<std::string> unwrap(const Value& v);
    static ValueType type() { return ValueType::String; }
};

// An integer value is refused.
template <>
struct ValueConvert<double> {
    static Value wrap(double x) { return ValueDouble{x}; }
    static Result<double> unwrap(const Value& v);
    static ValueType type() { return ValueType::Double; }
};

template <>
struct ValueConvert<DateTime> {
    static Value wrap(const DateTime& x) { return ValueDateTime{x}; }
    static Result<DateTime> unwrap(const Value& v);
    static ValueType type() { return ValueType::DateTime; }
};

template <>
struct ValueConvert<Value> {
    static Value wrap(const Value& x) { return x; }
    static Result<Value> unwrap(const Value& v) { return v; }
    static ValueType type() { return ValueType::Unknown; }
};

// An array; the first element that fails to unwrap is the failure.
template <class E>
struct ValueConvert<std::vector<E>> {
    static Value wrap(const std::vector<E>& xs) {
        ValueArray a;
        a.items.reserve(xs.size());
        for (const E& x : xs) a.items.push_back(ValueConvert<E>::wrap(x));
        return a;
    }
    static Result<std::vector<E>> unwrap(const Value& v) {
        const auto* a = std::get_if<ValueArray>(&v);
        if (!a) return typeMismatch(ValueType::Array, v);
        std::vector<E> out;
        out.reserve(a->items.size());
        for (const Value& item : a->items) {
            Result<E> r = ValueConvert<E>::unwrap(item);
            if (!r) return r.failure();
            out.push_back(std::move(r).value());
        }
        return out;
    }
    static ValueType type() { return ValueType::Array; }
};

// A struct as its (name, value) pairs; names and order kept, duplicates included.
template <class E>
struct ValueConvert<std::vector<std::pair<std::string, E>>> {
    using Pairs = std::vector<std::pair<std::string, E>>;
    static Value wrap(const Pairs& xs) {
        ValueStruct s;
        s.members.reserve(xs.size());
        for (const auto& [name, x] : xs) s.members.emplace_back(name, ValueConvert<E>::wrap(x));
        return s;
    }
    static Result<Pairs> unwrap(const Value& v) {
        const auto* s = std::get_if<ValueStruct>(&v);
        if (!s) return typeMismatch(ValueType::Struct, v);
        Pairs out;
        out.reserve(s->members.size());
        for (const auto& [name, value] : s->members) {
            Result<E> r = ValueConvert<E>::unwrap(value);
            if (!r) return r.failure();
            out.emplace_back(name, std::move(r).value());
        }
        return out;
    }
    static ValueType type() { return ValueType::Struct; }
};

// The first member with exactly this name, or nullptr.
const Value* findMember(const std::string& name, const Members& members);

// 'struct member "<name>" not found'.
Failure memberNotFound(const std::string& name);

// A required member: the first with that name, unwrapped as T.
template <class T>
Result<T> getMember(const std::string& name, const Members& members) {
    const Value* v = findMember(name, members);
    if (!v) return memberNotFound(name);
    return ValueConvert<T>::unwrap(*v);
}

// An optional member: absent when no member has that name; present with the wrong kind fails.
template <class T>
Result<std::optional<T>> getMemberMaybe(const std::string& name, const Members& members) {
    const Value* v = findMember(name, members);
    if (!v) return std::optional<T>{};
    Result<T> r = ValueConvert<T>::unwrap(*v);
    if (!r) return r.failure();
    return std::optional<T>{std::move(r).value()};
}

}  // namespace qm
