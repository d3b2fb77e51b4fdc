// Any UTF-8 text → the fast JSON reader (given the text whole or a line at a time)
// and nlohmann's send the same events with the same values and end the same way:
// both read it whole, or both find the same fault after the same events. A handler
// that stops at some event stops both alike.
#include "../tests/support/json_events.hpp"
#include "fuzz_support.hpp"
#include "text/unicode.hpp"

using namespace moricca;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text = fuzzing::bytes(data, size);
    // The fast reader leaves checking the encoding to its caller.
    if (!text::is_valid_utf8(text)) return 0;
    auto expected = testing::library_events(text);
    fuzzing::check(testing::fast_events(text) == expected, "the same events as nlohmann's");
    fuzzing::check(testing::fast_events_by_line(text) == expected,
                   "the same events read a line at a time");
    if (expected.size() > 1) {
        std::size_t stop = size % (expected.size() - 1);
        fuzzing::check(testing::fast_events(text, stop) == testing::library_events(text, stop),
                       "the same events up to a handler that stops");
    }
    return 0;
}
