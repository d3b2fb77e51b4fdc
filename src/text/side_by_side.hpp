#pragma once
// Two pieces of work at once, one of them on a thread of its own.

#include <exception>
#include <thread>

namespace moricca::text {

/// Runs `beside` on a thread of its own while `here` runs on the calling thread, and
/// returns when both are done; passes on what `here` threw, or else what `beside` did.
template <class Here, class Beside>
void run_side_by_side(Here&& here, Beside&& beside) {
    std::exception_ptr beside_error;
    std::thread thread([&] {
        try {
            beside();
        } catch (...) {
            beside_error = std::current_exception();
        }
    });
    try {
        here();
    } catch (...) {
        thread.join();
        throw;
    }
    thread.join();
    if (beside_error) std::rethrow_exception(beside_error);
}

}  // namespace moricca::text
