#pragma once
// The two links between the GUI thread and a session: a one-slot hand-over cell (the session puts,
// waiting while the slot is full; the GUI takes without waiting) and an unbounded FIFO channel
// (the GUI pushes without waiting; the writer takes, waiting while it is empty). Every wait ends
// promptly when the waiter's stop is requested.

#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <stop_token>
#include <utility>

namespace qm {

template <class T>
class HandOverCell {
public:
    // Puts the item, waiting while the slot is full. False when the stop is requested, before or
    // during the wait; the item is then dropped.
    bool put(T item, std::stop_token stop) {
        std::unique_lock lock(m_);
        if (!cv_.wait(lock, stop, [&] { return !slot_.has_value(); }) || stop.stop_requested())
            return false;
        slot_.emplace(std::move(item));
        return true;
    }

    // Takes the item if there is one, without waiting.
    std::optional<T> take() {
        std::optional<T> out;
        {
            std::lock_guard lock(m_);
            out.swap(slot_);
        }
        if (out) cv_.notify_all();
        return out;
    }

    bool empty() const {
        std::lock_guard lock(m_);
        return !slot_.has_value();
    }

private:
    mutable std::mutex m_;
    std::condition_variable_any cv_;
    std::optional<T> slot_;
};

template <class T>
class Channel {
public:
    void push(T item) {
        {
            std::lock_guard lock(m_);
            queue_.push_back(std::move(item));
        }
        cv_.notify_one();
    }

    // The oldest item, waiting while the channel is empty; nothing once the stop is requested, so
    // a stopped writer sends nothing more even while requests are queued.
    std::optional<T> pop(std::stop_token stop) {
        std::unique_lock lock(m_);
        if (!cv_.wait(lock, stop, [&] { return !queue_.empty(); }) || stop.stop_requested())
            return std::nullopt;
        T item = std::move(queue_.front());
        queue_.pop_front();
        return item;
    }

    // The oldest item if there is one, without waiting.
    std::optional<T> tryPop() {
        std::lock_guard lock(m_);
        if (queue_.empty()) return std::nullopt;
        T item = std::move(queue_.front());
        queue_.pop_front();
        return item;
    }

    std::size_t size() const {
        std::lock_guard lock(m_);
        return queue_.size();
    }

private:
    mutable std::mutex m_;
    std::condition_variable_any cv_;
    std::deque<T> queue_;
};

}  // namespace qm
