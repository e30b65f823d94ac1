/*
 * Gives the XML-RPC value model its equality, type names, debug texts and unwrapping to program
 * types. Debug texts come from DebugWriter, a visitor over Value that appends to a caller's string
 * and stops starting new parts once the string reaches a byte limit; appendDebugMembers and the
 * debugText overloads are its entry points, the latter with no limit. Each unwrap checks the held
 * alternative and turns any other into a typeMismatch failure quoting the value.
 */
#include "codec/xmlrpc.h"

#include "codec/xmlrpc_render.h"
#include "codec/xmlrpc_text.h"

namespace qm {

bool operator==(const ValueInt& a, const ValueInt& b) { return a.value == b.value; }
bool operator==(const ValueBool& a, const ValueBool& b) { return a.value == b.value; }
bool operator==(const ValueString& a, const ValueString& b) { return a.value == b.value; }
bool operator==(const ValueDouble& a, const ValueDouble& b) { return a.value == b.value; }
// Compares the DateTimes pointed to, not the shared pointers, so two separately made equal values
// are equal.
bool operator==(const ValueDateTime& a, const ValueDateTime& b) {
    return a.value() == b.value();
}
bool operator==(const ValueBase64& a, const ValueBase64& b) { return a.bytes == b.bytes; }
bool operator==(const ValueStruct& a, const ValueStruct& b) { return a.members == b.members; }
bool operator==(const ValueArray& a, const ValueArray& b) { return a.items == b.items; }
// Uses std::variant equality, which compares the held index and then calls the per-alternative
// operators above.
bool operator==(const Value& a, const Value& b) {
    return static_cast<const ValueAlternatives&>(a) == static_cast<const ValueAlternatives&>(b);
}

const char* valueTypeName(ValueType type) {
    switch (type) {
        case ValueType::Int: return "int";
        case ValueType::Bool: return "bool";
        case ValueType::String: return "string";
        case ValueType::Double: return "double";
        case ValueType::DateTime: return "dateTime.iso8601";
        case ValueType::Base64: return "base64";
        case ValueType::Struct: return "struct";
        case ValueType::Array: return "array";
        // Unknown, and any value outside the enumerators, ends at the final return.
        case ValueType::Unknown: break;
    }
    return "unknown";
}

void appendQuoted(std::string& out, std::string_view text, std::size_t limit) {
    out += '"';
    for (const char ch : text) {
        // Checked before each byte: once out reaches limit not even the closing quote is written,
        // and the caller cuts the text.
        if (out.size() >= limit) return;
        auto c = static_cast<unsigned char>(ch);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += ch;
        } else if (c < 0x20 || c == 0x7F) {
            out += '\\';
            out += std::to_string(c);
        } else {
            out += ch;
        }
    }
    out += '"';
}

std::string quoted(const std::string& text) {
    std::string out;
    appendQuoted(out, text, std::string::npos);
    return out;
}

namespace {

std::string number(std::int64_t n) {
    std::string s = std::to_string(n);
    // Negative numbers are parenthesised, so -1 prints as (-1).
    return n < 0 ? "(" + s + ")" : s;
}

std::string number(double d) {
    std::string s = doubleText(d);
    // The sign is read off the text doubleText returns, not off d.
    return s.front() == '-' ? "(" + s + ")" : s;
}

// Writes until `out` holds `limit` bytes: past that point what it writes is no longer the text,
// and the caller cuts it off.
struct DebugWriter {
    std::string& out;
    std::size_t limit;

    void value(const Value& v) {
        // std::visit on *this dispatches to the operator() overloads below. A value met at the
        // limit is skipped whole, while the brackets around it still close, so the text can run a
        // few bytes past limit.
        if (out.size() < limit) std::visit(*this, v);
    }
    void operator()(const ValueInt& v) { out += "ValueInt " + number(std::int64_t{v.value}); }
    void operator()(const ValueBool& v) { out += v.value ? "ValueBool True" : "ValueBool False"; }
    void operator()(const ValueString& v) {
        out += "ValueString ";
        appendQuoted(out, v.value, limit);
    }
    void operator()(const ValueDouble& v) { out += "ValueDouble " + number(v.value); }
    void operator()(const ValueDateTime& v) {
        const DateTime& t = v.value();
        // Every field is printed in declaration order, including those writing ignores, with the
        // zone name quoted.
        out += "ValueDateTime (DateTime " + number(t.year) + " " + number(std::int64_t{t.month}) +
               " " + number(std::int64_t{t.day}) + " " + number(std::int64_t{t.hour}) + " " +
               number(std::int64_t{t.minute}) + " " + number(std::int64_t{t.second}) + " " +
               number(t.picoseconds) + " " + number(std::int64_t{t.weekday}) + " " +
               number(std::int64_t{t.yearDay}) + " " + quoted(t.zoneName) + " " +
               number(std::int64_t{t.zoneOffset}) + (t.daylightSaving ? " True)" : " False)");
    }
    void operator()(const ValueBase64& v) {
        out += "ValueBase64 ";
        appendQuoted(out, v.bytes, limit);
    }
    void operator()(const ValueStruct& v) {
        out += "ValueStruct ";
        members(v.members);
    }
    void operator()(const ValueArray& v) {
        out += "ValueArray ";
        sequence(v.items);
    }

    void members(const Members& list) {
        out += '[';
        // The limit is checked before each member, so only the member in progress runs past it.
        for (std::size_t i = 0; i < list.size() && out.size() < limit; ++i) {
            if (i) out += ',';
            out += '(';
            appendQuoted(out, list[i].first, limit);
            out += ',';
            value(list[i].second);
            out += ')';
        }
        out += ']';
    }
    void sequence(const std::vector<Value>& items) {
        out += '[';
        for (std::size_t i = 0; i < items.size() && out.size() < limit; ++i) {
            if (i) out += ',';
            value(items[i]);
        }
        out += ']';
    }
};

}  // namespace

void appendDebugMembers(std::string& out, const Members& members, std::size_t limit) {
    DebugWriter{out, limit}.members(members);
}

std::string debugText(const Value& value) {
    std::string out;
    // With npos the limit is never reached, so the whole value is written.
    DebugWriter{out, std::string::npos}.value(value);
    return out;
}

std::string debugText(const MethodCall& call) {
    std::string out = "MethodCall ";
    appendQuoted(out, call.method, std::string::npos);
    out += ' ';
    DebugWriter{out, std::string::npos}.sequence(call.params);
    return out;
}

std::string debugText(const RpcResponse& response) {
    // The returned value is parenthesised, e.g. Return (ValueInt 5).
    if (const auto* r = std::get_if<Return>(&response)) return "Return (" + debugText(r->value) + ")";
    const auto& f = std::get<Fault>(response);
    return "Fault " + number(std::int64_t{f.code}) + " " + quoted(f.text);
}

std::string debugText(ValueType type) { return valueTypeName(type); }

Failure typeMismatch(ValueType wanted, const Value& got) {
    return fail(std::string("Wanted: ") + valueTypeName(wanted) + "', got: '" +
                printValueStart(got, quotedValueBytes) + "'");
}

Result<std::int32_t> ValueConvert<std::int32_t>::unwrap(const Value& v) {
    if (const auto* x = std::get_if<ValueInt>(&v)) return x->value;
    return typeMismatch(type(), v);
}

Result<bool> ValueConvert<bool>::unwrap(const Value& v) {
    if (const auto* x = std::get_if<ValueBool>(&v)) return x->value;
    return typeMismatch(type(), v);
}

Result<std::string> ValueConvert<std::string>::unwrap(const Value& v) {
    if (const auto* x = std::get_if<ValueString>(&v)) return x->value;
    // Base64 data unwraps to its raw bytes, so asking for a string accepts either kind.
    if (const auto* x = std::get_if<ValueBase64>(&v)) return x->bytes;
    return typeMismatch(type(), v);
}

Result<double> ValueConvert<double>::unwrap(const Value& v) {
    if (const auto* x = std::get_if<ValueDouble>(&v)) return x->value;
    return typeMismatch(type(), v);
}

Result<DateTime> ValueConvert<DateTime>::unwrap(const Value& v) {
    if (const auto* x = std::get_if<ValueDateTime>(&v)) return x->value();
    return typeMismatch(type(), v);
}

const Value* findMember(const std::string& name, const Members& members) {
    // A linear scan in stored order; with duplicate names the first one wins.
    for (const auto& [n, v] : members)
        if (n == name) return &v;
    return nullptr;
}

Failure memberNotFound(const std::string& name) { return fail("struct member " + quoted(name) + " not found"); }

}  // namespace qm
