#pragma once
// Blocks going round between a producer and a thread that consumes them in order.

#include <array>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace moricca::statements {

/// A producer fills one of `Count` blocks while a thread of the relay's own consumes
/// those handed over, in the order they were handed over. The blocks are made once,
/// so the memory is taken once; `consume` leaves a block empty for its next filling.
template <class Block, std::size_t Count = 3>
class BlockRelay {
public:
    /// `prepare` readies each block before the first filling.
    BlockRelay(const std::function<void(Block&)>& prepare, std::function<void(Block&)> consume)
        : consume_(std::move(consume)) {
        for (auto& block : blocks_) {
            prepare(block);
            free_.push_back(&block);
        }
        filling_ = free_.back();
        free_.pop_back();
        thread_ = std::thread([this] { run(); });
    }
    /// Consumes what was handed over, then stops the thread.
    ~BlockRelay() {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        changed_.notify_all();
        thread_.join();
    }
    BlockRelay(const BlockRelay&) = delete;
    BlockRelay& operator=(const BlockRelay&) = delete;

    /// The block being filled.
    Block& filling() { return *filling_; }

    /// Hands the filled block to the thread and takes the next free one, waiting for
    /// one while every other block is still queued or being consumed.
    void hand_over() {
        {
            std::lock_guard lock(mutex_);
            full_.push_back(filling_);
        }
        changed_.notify_all();
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return !free_.empty(); });
        filling_ = free_.back();
        free_.pop_back();
    }

    /// Waits until every block handed over is consumed.
    void wait_idle() {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return full_.empty() && !consuming_; });
    }

private:
    void run() {
        std::unique_lock lock(mutex_);
        for (;;) {
            changed_.wait(lock, [this] { return stop_ || !full_.empty(); });
            if (full_.empty()) return;
            Block* block = full_.front();
            full_.pop_front();
            consuming_ = true;
            lock.unlock();
            consume_(*block);
            lock.lock();
            consuming_ = false;
            free_.push_back(block);
            changed_.notify_all();
        }
    }

    std::function<void(Block&)> consume_;
    std::array<Block, Count> blocks_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<Block*> free_;
    std::deque<Block*> full_;
    Block* filling_ = nullptr;
    bool consuming_ = false;
    bool stop_ = false;
    std::thread thread_;
};

}  // namespace moricca::statements
