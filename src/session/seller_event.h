#pragma once
// The server's notifications as program values: one SellerEvent per notification, 27 kinds, each
// with its fields in a fixed order. Events are built only complete (notification_decode.h) and are
// plain values owned by whoever holds them.

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

#include "codec/xmlrpc.h"

namespace qm {

// One entity the seller serves, as listed by "userSellers".
struct SelEntInfo {
    std::int32_t entId;   // member "entId"
    std::string entName;  // member "entName"
    std::string nick;     // member "nick"
    bool operator==(const SelEntInfo&) const = default;
};

// One step of a category path of "sellerAddCategory", from the top category down.
struct CatPathItem {
    std::int32_t id;        // member "id"
    std::int32_t ordernum;  // member "ordernum": sort order among sibling categories
    std::string title;      // member "title"
    bool operator==(const CatPathItem&) const = default;
};

// Read-only conversions: a struct with the three members, in any order, others ignored.
// Failures: "SelEntInfo should be a struct" / "CatPathItem should be a struct", then the member
// texts of getMember.
template <>
struct ValueConvert<SelEntInfo> {
    static Result<SelEntInfo> unwrap(const Value& v);
    static ValueType type() { return ValueType::Unknown; }
};
template <>
struct ValueConvert<CatPathItem> {
    static Result<CatPathItem> unwrap(const Value& v);
    static ValueType type() { return ValueType::Unknown; }
};

using Id = std::int32_t;
using Time = std::int32_t;  // "time" exactly as the server sent it; no unit or zone is implied

struct UserSellers { Id accountId; std::vector<SelEntInfo> sellers; bool operator==(const UserSellers&) const = default; };
struct ClientOnline { Id cliId, catId, entId; std::string name; bool operator==(const ClientOnline&) const = default; };
struct Room {
    Id cliId, catId, entId;
    bool pending;
    Id selId;
    std::vector<Id> sellerIds;
    std::optional<std::string> guest;
    bool operator==(const Room&) const = default;
};
struct PeerOnline { Id entId, selId; std::string nick; bool operator==(const PeerOnline&) const = default; };
struct AddCategory { Id entId; std::vector<CatPathItem> cat; bool operator==(const AddCategory&) const = default; };
struct ClientOffline { Time timestamp; Id cliId, catId, entId; bool operator==(const ClientOffline&) const = default; };
struct PeerOffline { Time timestamp; Id entId, selId; bool operator==(const PeerOffline&) const = default; };
struct ClientMessage {
    Time timestamp;
    Id cliId, catId, entId;
    std::string content;  // member "text"
    bool operator==(const ClientMessage&) const = default;
};
struct PeerMessage {
    Time timestamp;
    Id cliId, catId, entId, selId;
    std::string content;
    bool priv;
    bool operator==(const PeerMessage&) const = default;
};
struct HistoryMessage {
    Time timestamp;
    Id cliId, catId, entId;
    std::optional<Id> mSelId;  // optional member "selId"
    std::string nick;
    std::string content;
    bool priv;
    bool operator==(const HistoryMessage&) const = default;
};
struct PeerNewBill {
    Time timestamp;
    Id cliId, catId, entId, selId, billId;
    double price;
    std::string paymentType, shortdescr, descr;
    bool operator==(const PeerNewBill&) const = default;
};
struct BillInfo {
    Id cliId, catId, entId, billId;
    std::string status;  // the bill state as sent ("new", "claimed", "cancelled", "done")
    double price;
    std::string paymentType, shortdescr, descr;
    std::optional<std::string> mInfo;  // optional member "info"
    bool operator==(const BillInfo&) const = default;
};
struct ClientCancelledBill { Time timestamp; Id cliId, catId, entId, billId; bool operator==(const ClientCancelledBill&) const = default; };
struct ClientClaimedBill {
    Time timestamp;
    Id cliId, catId, entId, billId;
    std::string info;
    bool operator==(const ClientClaimedBill&) const = default;
};
struct PeerDoneBill { Time timestamp; Id cliId, catId, entId, selId, billId; bool operator==(const PeerDoneBill&) const = default; };
struct BillDone { Time timestamp; Id cliId, catId, entId, billId; bool operator==(const BillDone&) const = default; };
struct RoomInvite { Time timestamp; Id cliId, catId, entId, inviterId, inviteeId; bool operator==(const RoomInvite&) const = default; };

// The status words of "sellerRoomPeer<word>" and "sellerRoomClient<word>".
enum class PeerStatus { Online, Offline, Accepted, Joined, Closed, Left };
enum class ClientStatus { Offline, Accepted, Closed, Waiting };

template <PeerStatus>
struct RoomPeer { Time timestamp; Id cliId, catId, entId, selId; bool operator==(const RoomPeer&) const = default; };
template <ClientStatus>
struct RoomClient { Time timestamp; Id cliId, catId, entId; bool operator==(const RoomClient&) const = default; };

using RoomPeerOnline = RoomPeer<PeerStatus::Online>;
using RoomPeerOffline = RoomPeer<PeerStatus::Offline>;
using RoomPeerAccepted = RoomPeer<PeerStatus::Accepted>;
using RoomPeerJoined = RoomPeer<PeerStatus::Joined>;
using RoomPeerClosed = RoomPeer<PeerStatus::Closed>;
using RoomPeerLeft = RoomPeer<PeerStatus::Left>;
using RoomClientOffline = RoomClient<ClientStatus::Offline>;
using RoomClientAccepted = RoomClient<ClientStatus::Accepted>;
using RoomClientClosed = RoomClient<ClientStatus::Closed>;
using RoomClientWaiting = RoomClient<ClientStatus::Waiting>;

using SellerEvent =
    std::variant<UserSellers, ClientOnline, Room, PeerOnline, AddCategory, ClientOffline, PeerOffline,
                 ClientMessage, PeerMessage, HistoryMessage, PeerNewBill, BillInfo, ClientCancelledBill,
                 ClientClaimedBill, PeerDoneBill, BillDone, RoomInvite, RoomPeerOnline, RoomPeerOffline,
                 RoomPeerAccepted, RoomPeerJoined, RoomPeerClosed, RoomPeerLeft, RoomClientOffline,
                 RoomClientAccepted, RoomClientClosed, RoomClientWaiting>;

// A field accessor applied to a kind without that field: a program fault, with the text
// "No match in record selector IOengine.<field>".
struct NoSuchField : std::logic_error {
    using std::logic_error::logic_error;
};

// Field accessors over every kind that carries the field, wherever it stands; any other kind
// throws NoSuchField.
const Id& accountId(const SellerEvent& e);
const std::vector<SelEntInfo>& sellers(const SellerEvent& e);
const Id& cliId(const SellerEvent& e);
const Id& catId(const SellerEvent& e);
const Id& entId(const SellerEvent& e);
const std::string& name(const SellerEvent& e);
const bool& pending(const SellerEvent& e);
const Id& selId(const SellerEvent& e);
const std::vector<Id>& sellerIds(const SellerEvent& e);
const std::optional<std::string>& guest(const SellerEvent& e);
const std::string& nick(const SellerEvent& e);
const std::vector<CatPathItem>& cat(const SellerEvent& e);
const Time& timestamp(const SellerEvent& e);
const std::string& content(const SellerEvent& e);
const bool& priv(const SellerEvent& e);
const std::optional<Id>& mSelId(const SellerEvent& e);
const Id& billId(const SellerEvent& e);
const double& price(const SellerEvent& e);
const std::string& paymentType(const SellerEvent& e);
const std::string& shortdescr(const SellerEvent& e);
const std::string& descr(const SellerEvent& e);
const std::string& status(const SellerEvent& e);
const std::optional<std::string>& mInfo(const SellerEvent& e);
const std::string& info(const SellerEvent& e);
const Id& inviterId(const SellerEvent& e);
const Id& inviteeId(const SellerEvent& e);

}  // namespace qm
