#pragma once
// Mutable cells: one replaceable value that several records reference. Every cell of the GUI
// state belongs to the GUI thread, so none of them needs a lock.

#include <functional>
#include <memory>
#include <utility>

namespace qm {

template <class T>
using Cell = std::shared_ptr<T>;

template <class T>
Cell<T> makeCell(T value) {
    return std::make_shared<T>(std::move(value));
}

// Reads the cell, runs the update on a copy and writes the result back. Whatever the update
// writes into the same cell meanwhile is overwritten, so an update must not run a nested event
// loop (no modal dialog). A failing update leaves the cell as it was.
template <class T, class Update>
void modifyCell(const Cell<T>& cell, Update&& update) {
    T next = std::forward<Update>(update)(T(*cell));
    *cell = std::move(next);
}

// Runs `action` until `test` gives true; zero times when it holds at once.
inline void loopUntil(const std::function<bool()>& test, const std::function<void()>& action) {
    while (!test()) action();
}

}  // namespace qm
