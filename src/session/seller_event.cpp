/*
 * Converts the server's nested structs into SelEntInfo and CatPathItem values and defines one
 * accessor per event field. Each accessor visits the SellerEvent variant and returns a reference
 * to the field of whichever kind it holds. When that kind lacks the field it throws NoSuchField,
 * so callers must know the kind before reading.
 */
#include "session/seller_event.h"

#include <type_traits>

namespace qm {

Result<SelEntInfo> ValueConvert<SelEntInfo>::unwrap(const Value& v) {
    const auto* s = std::get_if<ValueStruct>(&v);
    if (!s) return fail("SelEntInfo should be a struct");
    // Members are read in field order and the first failing getMember result is returned
    // unchanged, so a struct missing both entId and nick reports entId.
    auto entId = getMember<std::int32_t>("entId", s->members);
    if (!entId) return entId.failure();
    auto entName = getMember<std::string>("entName", s->members);
    if (!entName) return entName.failure();
    auto nick = getMember<std::string>("nick", s->members);
    if (!nick) return nick.failure();
    return SelEntInfo{*entId, std::move(entName).value(), std::move(nick).value()};
}

Result<CatPathItem> ValueConvert<CatPathItem>::unwrap(const Value& v) {
    const auto* s = std::get_if<ValueStruct>(&v);
    if (!s) return fail("CatPathItem should be a struct");
    auto id = getMember<std::int32_t>("id", s->members);
    if (!id) return id.failure();
    auto ordernum = getMember<std::int32_t>("ordernum", s->members);
    if (!ordernum) return ordernum.failure();
    auto title = getMember<std::string>("title", s->members);
    if (!title) return title.failure();
    return CatPathItem{*id, *ordernum, std::move(title).value()};
}

namespace {

// The field that `get` selects from the event's kind, or NoSuchField when the kind has none.
template <class T, class Get>
const T& select(const SellerEvent& e, const char* field, Get get) {
    return std::visit(
        [&](const auto& kind) -> const T& {
            // Decided per kind at compile time: the getter's return type names k.field, so for a
            // kind without that field the call is ill-formed, is_invocable is false, and only the
            // throwing branch is instantiated.
            if constexpr (std::is_invocable_v<Get, decltype(kind)>)
                return get(kind);
            else
                throw NoSuchField(std::string("No match in record selector IOengine.") + field);
        },
        e);
}

}  // namespace

// Each expansion defines a free function named after the field; e.g. cliId on a UserSellers event
// throws NoSuchField ending in "IOengine.cliId". The getter returns a const reference into the
// event, valid only while the event lives.
#define QM_EVENT_FIELD(T, field)                                                         \
    const T& field(const SellerEvent& e) {                                               \
        return select<T>(e, #field, [](const auto& k) -> decltype((k.field)) { return k.field; }); \
    }

QM_EVENT_FIELD(Id, accountId)
QM_EVENT_FIELD(std::vector<SelEntInfo>, sellers)
QM_EVENT_FIELD(Id, cliId)
QM_EVENT_FIELD(Id, catId)
QM_EVENT_FIELD(Id, entId)
QM_EVENT_FIELD(std::string, name)
QM_EVENT_FIELD(bool, pending)
QM_EVENT_FIELD(Id, selId)
QM_EVENT_FIELD(std::vector<Id>, sellerIds)
QM_EVENT_FIELD(std::optional<std::string>, guest)
QM_EVENT_FIELD(std::string, nick)
QM_EVENT_FIELD(std::vector<CatPathItem>, cat)
QM_EVENT_FIELD(Time, timestamp)
QM_EVENT_FIELD(std::string, content)
QM_EVENT_FIELD(bool, priv)
QM_EVENT_FIELD(std::optional<Id>, mSelId)
QM_EVENT_FIELD(Id, billId)
QM_EVENT_FIELD(double, price)
QM_EVENT_FIELD(std::string, paymentType)
QM_EVENT_FIELD(std::string, shortdescr)
QM_EVENT_FIELD(std::string, descr)
QM_EVENT_FIELD(std::string, status)
QM_EVENT_FIELD(std::optional<std::string>, mInfo)
QM_EVENT_FIELD(std::string, info)
QM_EVENT_FIELD(Id, inviterId)
QM_EVENT_FIELD(Id, inviteeId)

#undef QM_EVENT_FIELD

}  // namespace qm
