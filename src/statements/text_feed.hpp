#pragma once
// A text that one thread writes front to back while another reads what is final, so
// that decoding and reading rows can run on two cores.

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <stdexcept>

namespace moricca::statements {

/// How much of a text under way is final, shared by its writer and its reader.
class TextFeed {
public:
    /// Thrown to the reader when the writer gave up on the text.
    class Abandoned : public std::runtime_error {
    public:
        Abandoned() : std::runtime_error("the text was abandoned by its writer") {}
    };

    /// Writer: the first `size` bytes are final and will not change.
    void publish(std::size_t size);
    /// Writer: the text is complete at the size published last (`complete`), or it is
    /// abandoned.
    void finish(bool complete);
    /// Writer: true once the reader asked it to stop.
    bool cancelled() const;

    /// Reader: waits until more than `size` bytes are final or the text has ended, and
    /// returns the final size; that is `size` itself only when the text is complete at
    /// `size`. Throws Abandoned when the writer gave up.
    std::size_t wait_beyond(std::size_t size);
    /// Reader: waits until the writer has finished; true when the text is complete.
    bool wait_finished();
    /// Reader: asks the writer to stop.
    void cancel();

private:
    enum class State { writing, complete, abandoned };
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::size_t ready_ = 0;
    State state_ = State::writing;
    bool cancelled_ = false;
};

}  // namespace moricca::statements
