// Project file read → write → read. A text is either refused with ProjectError or
// reads into a store that writes out and reads back to the same text.
#include "datasets/project_file.hpp"
#include "fuzz_support.hpp"

using namespace moricca;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    datasets::Store store;
    try {
        store = datasets::read_project_text(fuzzing::bytes(data, size));
    } catch (const datasets::ProjectError&) {
        return 0;
    }
    std::string written = datasets::project_file_text(store, "S");
    datasets::Store again = datasets::read_project_text(written);
    fuzzing::check(again.names() == store.names(), "the datasets read back in their order");
    fuzzing::check(datasets::project_file_text(again, "S") == written,
                   "a written project reads back to the same text");
    return 0;
}
