// Project documents big enough that their tables are sized ahead and their encoding
// is checked alongside the reading.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "datasets/project_file.hpp"
#include "support/scripted_dialogs.hpp"
#include "support/stores.hpp"

namespace moricca::datasets {
namespace {

using testing::expect_same_store;
using testing::TempDir;

/// A table whose rows grow from one short cell to several long ones, so that the
/// room guessed from its first rows runs out before the end.
statements::Table growing_table(std::size_t rows) {
    statements::Table table;
    for (std::size_t r = 0; r < rows; ++r) {
        std::vector<std::string> cells(1 + r % 4 + r * 4 / rows);
        for (std::size_t c = 0; c < cells.size(); ++c)
            cells[c] = std::to_string(r) + std::string(r * 64 / rows + c, 'x') +
                       (r % 97 == 0 ? "\"\\\n明細" : "");
        table.append_row(std::span<const std::string>(cells));
    }
    return table;
}

Store big_store() {
    Store store;
    for (auto [name, rows] : {std::pair{"明細", 40'000}, {"short", 3}, {"second", 30'000}}) {
        Dataset d;
        d.headers = {"利用日", "金額"};
        d.data = growing_table(static_cast<std::size_t>(rows));
        store.put(name, std::move(d));
    }
    return store;
}

TEST(BigProjectFile, TablesThatOutgrowTheirRoomReadBack) {
    Store store = big_store();
    std::string text = project_file_text(store, "S");
    ASSERT_GT(text.size(), std::size_t{4} << 20);
    expect_same_store(read_project_text(text), store);
}

TEST(BigProjectFile, ReadsFromAFile) {
    Store store = big_store();
    TempDir dir;
    auto path = dir / "big.moricca";
    write_project_file(path, store);
    expect_same_store(read_project_file(path), store);
}

TEST(BigProjectFile, LongLinesReadBack) {
    // A file is read a line at a time through a buffer that a longer line outgrows.
    Store store = big_store();
    const std::string text = project_file_text(store, "S");
    std::string one_line = text;
    std::erase(one_line, '\r');
    std::erase(one_line, '\n');
    const std::string long_member =
        "{\"x\":\"" + std::string(std::size_t{20} << 20, 'x') + "\"," + text.substr(1);
    TempDir dir;
    for (const std::string* bytes : {&std::as_const(one_line), &long_member}) {
        Store from_file = read_project_file(dir.write("long.moricca", *bytes));
        expect_same_store(from_file, store);
        expect_same_store(read_project_text(*bytes), store);
    }
}

TEST(BigProjectFile, FilesThatAreNotRegularAreReadAsBefore) {
    try {
        read_project_file("/dev/null");
        ADD_FAILURE() << "accepted";
    } catch (const ProjectError& e) {
        EXPECT_EQ(e.problem(), ProjectError::Problem::syntax);
    }
}

TEST(BigProjectFile, RefusalsKeepTheirOrderAndPlace) {
    const std::string big = project_file_text(big_store(), "S");
    const std::string body = big.substr(0, big.size() - 1);  // without the last '}'
    struct Case {
        const char* what;
        std::string bytes;
        ProjectError::Problem problem;
    };
    const std::vector<Case> cases = {
        {"not UTF-8 near the end", body + ",\"x\":\"\xFF\"}", ProjectError::Problem::not_utf8},
        {"not UTF-8 after a fault", body + "?\xFF", ProjectError::Problem::not_utf8},
        {"not UTF-8 after a NUL", big + std::string("\0\xFF", 2), ProjectError::Problem::not_utf8},
        {"not UTF-8 where the reader stops", "[" + big + "\xC0]", ProjectError::Problem::not_utf8},
        {"fault at the end", body + ",}", ProjectError::Problem::syntax},
        {"cut short", body, ProjectError::Problem::syntax},
        {"array at the top", "[" + big + "]", ProjectError::Problem::top_not_object},
        {"byte-order mark", "\xEF\xBB\xBF" + big, ProjectError::Problem::byte_order_mark},
        {"byte-order mark and not UTF-8", "\xEF\xBB\xBF" + body + "\xFF",
         ProjectError::Problem::byte_order_mark},
        {"not UTF-8 in the first line", "{\"\xFF\":1," + big.substr(1),
         ProjectError::Problem::not_utf8},
    };
    TempDir dir;
    for (const auto& c : cases) {
        for (bool from_file : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (from_file ? ", from a file" : ""));
            try {
                if (from_file)
                    read_project_file(dir.write("case.moricca", c.bytes));
                else
                    read_project_text(c.bytes);
                ADD_FAILURE() << "accepted";
            } catch (const ProjectError& e) {
                EXPECT_EQ(e.problem(), c.problem) << e.what();
                if (c.problem != ProjectError::Problem::syntax) continue;
                // The place nlohmann's reader gives (keeping none of what it reads).
                try {
                    auto parsed = nlohmann::ordered_json::parse(
                        c.bytes, [](int, nlohmann::ordered_json::parse_event_t,
                                    nlohmann::ordered_json&) { return false; });
                    ADD_FAILURE() << "nlohmann accepted " << parsed.type_name();
                } catch (const nlohmann::json::parse_error& error) {
                    EXPECT_EQ(e.position(), error.byte);
                }
            }
        }
    }
}

}  // namespace
}  // namespace moricca::datasets
