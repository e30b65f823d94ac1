#pragma once
// Room pages in the rooms notebook: building one, deactivating it (it stays, inert, until the
// seller closes it) and removing it.
//
// A page's handlers (its buttons, its input line, its bills list) run through runPageHandler.
// Some of them run a nested event loop (the invite menu, the modal bill view), in which a reply
// or a notification may deactivate or remove that very page; such a change waits until the
// page's last running handler has returned, and then runs on the next turn of the event loop,
// out of the handler's own stack. A page is found by its page-index cell's identity: a cell that
// is no longer in the GUI state's list stands for no page, so it never reaches another room's.

#include <wx/event.h>

#include <functional>
#include <string>
#include <vector>

#include "shell/gui_state.h"

namespace qm {

// Builds the page of a room with `caption` as its tab text: the Bills box with the bills list,
// and a splitter with the history view above the Send, Invite, Bill and Close buttons and the
// input line. The page goes last in the notebook, selected; its cell, holding its index, goes at
// the front of the page list. Only a link click is handled yet (roomWindow binds the rest): it
// opens an address that the chat line's link detection made, in the browser.
//
// The lower pane starts 400 pixels high, or half the page's height when the page is lower than
// 800 pixels, so the history stays readable; and the main window grows, if it must, to the
// client size at which the page shows its four buttons.
//
// After its first page the notebook keeps a spare page, made whenever the GUI is idle without
// one: hidden, a child of the notebook but not a page. The next page is that spare when its lower
// pane still fits the notebook (else it is destroyed and the page made at once), so a room offer
// only adds a page instead of making all its widgets.
RoomPage buildRoomPage(GuiState& gui, const std::string& caption);

// Whether the cell still stands for a page of the notebook.
bool pageStands(const GuiState& gui, const PageCell& pageCell);

// Makes the cell's page the notebook's selected page.
void selectRoomPage(GuiState& gui, const PageCell& pageCell);

// Deletes the cell's page and takes the cell out of the list; the cells of the pages after it
// move down by one. Nothing for a cell that no longer stands for a page.
void removeRoomPage(GuiState& gui, const PageCell& pageCell);

// Makes the page inert: Close is enabled and removes the page; Send, Invite and Bill do nothing
// and are disabled; the input line edits as any text control and sends nothing; the bills list
// is emptied and no longer reacts. The page keeps its history, caption, place and cell.
void deactivateRoomPage(GuiState& gui, const PageCell& pageCell, const RoomGui& page);

// Every event type of a list control; a page's bills list is bound to all of them.
const std::vector<wxEventType>& listEventTypes();

// Runs one handler of the page: a failure ends it and goes to debugLog after `where`; a removal
// or deactivation of the page asked for meanwhile waits until the handler has returned.
void runPageHandler(const RoomGui& page, const std::string& where,
                    const std::function<void()>& handler);

}  // namespace qm
