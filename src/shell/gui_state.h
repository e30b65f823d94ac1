#pragma once
// The state of the GUI side: one GuiState per process, one SessionState per sign-in, an
// EntityState per served entity, a ClientEntry per online client with the cell of its RoomState.
// Records are plain values changed by whole-value replacement in their cells (modifyCell), on
// the GUI thread only. Widget fields are non-owning: the toolkit owns the windows.

#include "session/seller_event.h"
#include "shell/cell.h"
#include "shell/gui_actions.h"

#include <wx/treebase.h>

#include <compare>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <variant>
#include <vector>

class wxButton;
class wxFrame;
class wxHtmlWindow;
class wxListCtrl;
class wxNotebook;
class wxPanel;
class wxTaskBarIcon;
class wxTextCtrl;
class wxTreeCtrl;
class wxWindow;

namespace qm {

struct EngineConn;  // session/engine_conn.h

// A read of a field that the state's variant does not have, or of the session before the first
// "userSellers" notification. It ends the handler that made it; the entry points catch it.
struct StateFault : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct Credentials {
    std::string login;
    std::string password;
    bool rememberPassword = false;
    bool operator==(const Credentials&) const = default;
};

struct RoomInfo {
    bool roomGuest = false;
    std::vector<std::int32_t> roomSellers;  // a seller who joins goes in front
    bool operator==(const RoomInfo&) const = default;
};

// The widgets of one room page.
struct RoomGui {
    wxPanel* pageWindow = nullptr;
    wxListCtrl* billsList = nullptr;
    wxHtmlWindow* historyView = nullptr;
    wxWindow* pagePanel = nullptr;
    wxButton* sendButton = nullptr;
    wxButton* inviteButton = nullptr;
    wxButton* billButton = nullptr;
    wxButton* closeButton = nullptr;
    wxTextCtrl* inputLine = nullptr;
    bool operator==(const RoomGui&) const = default;
};

struct BillEntry {
    double price = 0;
    std::string paymentType;
    std::string shortdescr;
    std::string descr;
    std::string status;
    std::optional<std::string> mInfo;
    bool operator==(const BillEntry&) const = default;
};

// The index of a room page in the rooms notebook, kept in step when pages are removed.
using PageCell = Cell<int>;

// The page of an open room: its page-index cell (absent: the page readers do nothing) and widgets.
struct RoomPage {
    std::optional<PageCell> pageCell;
    RoomGui gui;
};

struct NoRoom {};
struct RoomWaiting {
    RoomInfo room;
};
struct RoomAccepting {
    RoomInfo room;
};
struct RoomTaken {
    RoomInfo room;
};
struct RoomOpen {
    RoomInfo room;
    RoomPage roomGui;
    std::optional<std::map<std::int32_t, BillEntry>> bills;  // by billId
};

using RoomState = std::variant<NoRoom, RoomWaiting, RoomAccepting, RoomTaken, RoomOpen>;

// The partial fields of RoomState; each throws StateFault on a variant without the field.
const RoomInfo& room(const RoomState& state);
const RoomPage& roomGui(const RoomState& state);
const std::optional<std::map<std::int32_t, BillEntry>>& bills(const RoomState& state);

// The ids of a client, attached to its roster item.
struct RCliKey {
    std::int32_t cliId = 0;
    std::int32_t catId = 0;
    std::int32_t entId = 0;
    bool operator==(const RCliKey&) const = default;
};

// A node of the mirror of an entity's category items (rooms/roster_mirror.h): the category, its
// sort order, its tree item and its sub-category nodes in the order of their items.
struct RCli {
    std::int32_t key = 0;    // catId
    std::int32_t order = 0;  // ordernum
    wxTreeItemId item;
    std::vector<RCli> children;
};

struct ClientKey {
    std::int32_t cliId = 0;
    std::int32_t catId = 0;
    auto operator<=>(const ClientKey&) const = default;
};

struct ClientEntry {
    wxTreeItemId cliItem;
    std::string cliName;  // the client's name cut before its first at sign
    Cell<RoomState> cliRoom;
};

// An entity's categories: catId to its tree item (absent until shown) and category path, and the
// mirror of the entity's roster subtree.
struct EntCategories {
    std::map<std::int32_t, std::pair<std::optional<wxTreeItemId>, std::vector<CatPathItem>>> cats;
    std::vector<RCli> mirror;
    // A path announced anew with other ids while the category's item stands; it replaces the
    // entry's path once that item is deleted, since the tree was built along the old one.
    std::map<std::int32_t, std::vector<CatPathItem>> laterPaths;
};

struct EntityState {
    wxTreeItemId entItem;
    EntCategories entCategories;
    std::string entNick;
    std::map<std::int32_t, std::string> entColleagues;  // seller id to nick
    std::map<ClientKey, ClientEntry> entClients;
};

struct SessionState {
    std::int32_t sessAccountId = 0;
    std::vector<SelEntInfo> sessSellers;
    std::map<std::int32_t, Cell<EntityState>> sessEntities;  // by entId
    // Which "userSellers" made it, counted from 1: a reply to the announcement of an earlier one
    // finds another number and does nothing.
    std::uint64_t sessNumber = 0;
};

// A blinking roster item and the step that turns its colour.
struct BlinkEntry {
    wxTreeItemId item;
    std::function<void()> step;
};

struct GuiState {
    wxFrame* mainFrame = nullptr;
    wxButton* signButton = nullptr;
    wxTreeCtrl* rosterTree = nullptr;
    wxTreeItemId rosterRoot;
    wxNotebook* roomBook = nullptr;
    wxTaskBarIcon* trayIcon = nullptr;
    Cell<std::vector<PageCell>> pageCells;
    Cell<std::vector<BlinkEntry>> blinkList;  // newest first
    std::function<void()> drawAttention;
    std::function<void()> stopTrayBlink;
    Cell<Credentials> credentials;
    Cell<std::optional<SessionState>> guiSession;  // empty: "Not initialised"
    std::shared_ptr<EngineConn> guiConn;
    GuiActions actions;  // filled in by the program before the window is built
};

// The current sign-in's state; throws StateFault("Not initialised") while there is none.
const SessionState& session(const GuiState& gui);

// Whether a session thread is recorded: signed in from signIn until the sign-out that acts.
bool sessionRecorded(const GuiState& gui);

// The serial number of the recorded session (session/engine_conn.h's SessionSerial), 0 when none
// is recorded. What a modal loop's end sends goes only to the session it was opened in.
std::uint64_t recordedSession(const GuiState& gui);

}  // namespace qm
