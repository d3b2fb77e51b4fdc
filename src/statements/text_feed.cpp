/*
 * Passes a growing final size and an end state from a writing thread to a reading one under one
 * mutex, with a condition variable to wake the reader.
 */
#include "statements/text_feed.hpp"

namespace moricca::statements {

void TextFeed::publish(std::size_t size) {
    {
        std::lock_guard lock(mutex_);
        ready_ = size;
    }
    changed_.notify_all();
}

void TextFeed::finish(bool complete) {
    {
        std::lock_guard lock(mutex_);
        state_ = complete ? State::complete : State::abandoned;
    }
    changed_.notify_all();
}

bool TextFeed::cancelled() const {
    std::lock_guard lock(mutex_);
    return cancelled_;
}

std::size_t TextFeed::wait_beyond(std::size_t size) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return ready_ > size || state_ != State::writing; });
    // Checked before the size is returned, so an abandoned text throws even when more bytes than
    // asked for were published.
    if (state_ == State::abandoned) throw Abandoned();
    return ready_;
}

bool TextFeed::wait_finished() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return state_ != State::writing; });
    return state_ == State::complete;
}

void TextFeed::cancel() {
    std::lock_guard lock(mutex_);
    cancelled_ = true;
}

}  // namespace moricca::statements
