// Statement bytes → decoding → CSV rows → content hash. Every input either reads or
// is refused with CsvError; a statement that reads has the hash of its own rows.
#include "fuzz_support.hpp"
#include "statements/content_hash.hpp"
#include "statements/csv_reader.hpp"
#include "statements/statement_reader.hpp"

using namespace moricca;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::optional<statements::Statement> statement;
    try {
        statement = statements::read_statement(std::string(fuzzing::bytes(data, size)));
    } catch (const statements::CsvError&) {
        return 0;
    }
    if (!statement) return 0;
    fuzzing::check(
        statement->hash == statements::calculate_file_hash(statement->headers, statement->data),
        "the stored hash is the hash of the rows read");
    fuzzing::check(statement->hash.size() == 32, "the hash is 32 hexadecimal digits");
    return 0;
}
