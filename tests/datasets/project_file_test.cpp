#include "datasets/project_file.hpp"

#include <gtest/gtest.h>

#include <regex>

#include "support/scripted_dialogs.hpp"
#include "support/stores.hpp"
#include "text/files.hpp"

namespace moricca::datasets {
namespace {

using testing::expect_same_store;
using testing::slurp;
using testing::TempDir;

std::string crlf_lines(std::initializer_list<std::string_view> lines) {
    std::string out;
    for (auto line : lines) {
        if (!out.empty()) out += "\r\n";
        out += line;
    }
    return out;
}

Dataset record(std::vector<std::string> headers, statements::Table data,
               std::optional<std::string> created, std::optional<std::string> hash) {
    Dataset d;
    d.headers = std::move(headers);
    d.data = std::move(data);
    d.created = std::move(created);
    d.hash = std::move(hash);
    return d;
}

/// nlohmann's own two-space layout with CR LF, the reference for the writer's layout.
std::string reference_layout(const std::string& text) {
    std::string dump = nlohmann::ordered_json::parse(text).dump(2, ' ', false);
    std::string out;
    for (char c : dump) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

// --- writer layout -------------------------------------------------------------

TEST(ProjectFileText, EmptyStoreWritesEmptyDatasetsObject) {
    EXPECT_EQ(project_file_text(Store{}, "2024-05-06T07:08:09"),
              crlf_lines({
                  "{",
                  "  \"datasets\": {},",
                  "  \"version\": \"1.4-keywords\",",
                  "  \"saved_at\": \"2024-05-06T07:08:09\"",
                  "}",
              }));
}

TEST(ProjectFileText, LayoutByteForByte) {
    Store store;
    store.put("明細",
              record({"日付", "金額"}, statements::Table{{"2024/01/02", "1,000"}, {}, {"só"}},
                     "2024-01-02T03:04:05.123456", "0327373b572d993701edf5a51c4e1ef9"));
    store.put("_統合ビュー", record({}, statements::Table{}, "2024-01-02T03:04:05", ""));
    store.put("bare", record({"a"}, statements::Table{{""}}, std::nullopt, std::nullopt));

    std::string text = project_file_text(store, "2024-05-06T07:08:09.000001");
    EXPECT_EQ(text, crlf_lines({
                        "{",
                        "  \"datasets\": {",
                        "    \"明細\": {",
                        "      \"headers\": [",
                        "        \"日付\",",
                        "        \"金額\"",
                        "      ],",
                        "      \"data\": [",
                        "        [",
                        "          \"2024/01/02\",",
                        "          \"1,000\"",
                        "        ],",
                        "        [],",
                        "        [",
                        "          \"só\"",
                        "        ]",
                        "      ],",
                        "      \"created\": \"2024-01-02T03:04:05.123456\",",
                        "      \"hash\": \"0327373b572d993701edf5a51c4e1ef9\"",
                        "    },",
                        "    \"_統合ビュー\": {",
                        "      \"headers\": [],",
                        "      \"data\": [],",
                        "      \"created\": \"2024-01-02T03:04:05\",",
                        "      \"hash\": \"\"",
                        "    },",
                        "    \"bare\": {",
                        "      \"headers\": [",
                        "        \"a\"",
                        "      ],",
                        "      \"data\": [",
                        "        [",
                        "          \"\"",
                        "        ]",
                        "      ]",
                        "    }",
                        "  },",
                        "  \"version\": \"1.4-keywords\",",
                        "  \"saved_at\": \"2024-05-06T07:08:09.000001\"",
                        "}",
                    }));
    EXPECT_FALSE(text.ends_with("\n"));
    EXPECT_EQ(text, reference_layout(text));
}

TEST(ProjectFileText, Escapes) {
    struct Case {
        std::string cell;
        std::string written;
    };
    const std::vector<Case> cases = {
        {"say \"hi\"", R"("say \"hi\"")"},
        {"C:\\dir", R"("C:\\dir")"},
        {"a/b", R"("a/b")"},
        {"\x7f", "\"\x7f\""},
        {"\b\f\n\r\t", R"("\b\f\n\r\t")"},
        {std::string("\0\x01\x1b\x1f", 4), R"("\u0000\u0001\u001b\u001f")"},
        {"漢字かなｶﾅ", "\"漢字かなｶﾅ\""},
        {"😀", "\"😀\""},
        {"\u2028", "\"\u2028\""},
        // Specials past the first eight bytes, found a word at a time.
        {"0123456789\"abcdefgh\\ijklmnopq\x1f", R"("0123456789\"abcdefgh\\ijklmnopq\u001f")"},
        {"漢字かなｶﾅ漢字かなｶﾅ\n漢字\t", R"("漢字かなｶﾅ漢字かなｶﾅ\n漢字\t")"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.written);
        Store store;
        statements::Table data;
        data.append_row({std::string_view(c.cell)});
        store.put("x", record({}, std::move(data), std::nullopt, std::nullopt));
        std::string text = project_file_text(store, "t");
        EXPECT_NE(text.find("\r\n          " + c.written + "\r\n"), std::string::npos) << text;
        EXPECT_EQ(text, reference_layout(text));
        Store back = read_project_text(text);
        EXPECT_EQ(back.find("x")->data.cell(0, 0), c.cell);
    }
}

TEST(ProjectFileText, EscapesKeysAndNames) {
    Store store;
    store.put("a\"b\n", record({"h\t"}, statements::Table{}, std::nullopt, std::nullopt));
    std::string text = project_file_text(store, "t");
    EXPECT_NE(text.find(R"("a\"b\n": {)"), std::string::npos);
    EXPECT_EQ(read_project_text(text).names(), std::vector<std::string>{"a\"b\n"});
}

TEST(ProjectFileText, RefusesTextThatIsNotUtf8) {
    Store store;
    store.put("壊れた",
              record({"ok"}, statements::Table{{"ok", "\xff"}}, std::nullopt, std::nullopt));
    try {
        project_file_text(store, "t");
        FAIL() << "no error";
    } catch (const ProjectError& e) {
        EXPECT_NE(std::string(e.what()).find("壊れた"), std::string::npos) << e.what();
    }
    Store bad_name;
    bad_name.put("\xc3", Dataset{});
    EXPECT_THROW(project_file_text(bad_name, "t"), ProjectError);
}

TEST(ProjectFileText, MatchesReferenceLayoutOnVariedStore) {
    const std::vector<std::string> pieces = {"a", "あ", "\"", "\\", "\n", "\x02"};
    Store store;
    for (int d = 0; d < 4; ++d) {
        statements::Table data;
        for (int r = 0; r < 30; ++r) {
            std::vector<std::string> row;
            for (int c = 0; c < (r * 7 + d) % 6; ++c) {
                std::string cell;
                for (int k = 0; k < c; ++k) cell += pieces[static_cast<std::size_t>(r % 6)];
                row.push_back(cell + std::to_string(r));
            }
            data.append_row(std::span<const std::string>(row));
        }
        store.put("データ" + std::to_string(d), record({"列", ""}, std::move(data), "c", "h"));
    }
    std::string text = project_file_text(store, "2024-01-01T00:00:00");
    EXPECT_EQ(text, reference_layout(text));
    expect_same_store(store, read_project_text(text));
}

// --- round trip ------------------------------------------------------------------

TEST(ProjectFile, RoundTripKeepsNamesOrderRecordsAndFields) {
    TempDir dir;
    Store store;
    store.put("b明細",
              record({"日付", "摘要", "金額"},
                     statements::Table{
                         {"2024-01-01", "スーパー", "-1200"}, {"x"}, {}, {"1", "2", "3", "4"}},
                     "2024-01-02T03:04:05.123456", "0327373b572d993701edf5a51c4e1ef9"));
    store.put("a", record({}, statements::Table{}, "2024-01-02T03:04:05", ""));
    store.put("c", record({"h"}, statements::Table{{"v"}}, std::nullopt, std::nullopt));
    auto path = dir / "p.moricca";
    write_project_file(path, store);

    std::string text = slurp(path);
    EXPECT_TRUE(text.starts_with("{\r\n  \"datasets\": {\r\n    \"b明細\": {"));
    EXPECT_FALSE(text.starts_with("\xEF\xBB\xBF"));
    std::smatch saved;
    EXPECT_TRUE(std::regex_search(
        text, saved,
        std::regex(
            "\r\n  \"saved_at\": \"\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d(\\.\\d{6})?\"\r\n}$")))
        << text.substr(text.size() - 80);

    Store back = read_project_file(path);
    expect_same_store(store, back);
    EXPECT_EQ(back.find("c")->created, std::nullopt);
    EXPECT_EQ(back.find("c")->hash, std::nullopt);
}

TEST(ProjectFile, FurtherMembersAndMemberOrderSurviveOpenAndSave) {
    const std::string text = crlf_lines({
        "{",
        "  \"datasets\": {",
        "    \"x\": {",
        "      \"hash\": \"abc\",",
        "      \"note\": {",
        "        \"by\": \"山田\",",
        "        \"tags\": [",
        "          1,",
        "          2.5,",
        "          true,",
        "          null,",
        "          []",
        "        ],",
        "        \"empty\": {}",
        "      },",
        "      \"data\": [",
        "        [",
        "          \"1\"",
        "        ]",
        "      ],",
        "      \"created\": 20240102,",
        "      \"headers\": [",
        "        \"h\"",
        "      ],",
        "      \"flag\": false",
        "    }",
        "  },",
        "  \"version\": \"1.4-keywords\",",
        "  \"saved_at\": \"S\"",
        "}",
    });
    Store store = read_project_text(text);
    const Dataset* x = store.find("x");
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(x->member_order,
              (std::vector<std::string>{"hash", "note", "data", "created", "headers", "flag"}));
    EXPECT_EQ(x->hash, "abc");
    EXPECT_EQ(x->created, std::nullopt);
    EXPECT_EQ(x->extra["created"], 20240102);
    EXPECT_EQ(x->extra["note"]["by"], "山田");
    EXPECT_EQ(project_file_text(store, "S"), text);
}

TEST(ProjectFile, ForeignDocumentsKeepTheirMembers) {
    // Compact text with other top-level members and no version still opens.
    Store store = read_project_text(
        R"({"saved_at":1,"datasets":{"k":{"headers":["a"],"data":[["1","2"],[]],"x":[{"y":[]}]}},"z":{}})");
    ASSERT_EQ(store.names(), std::vector<std::string>{"k"});
    const Dataset* k = store.find("k");
    EXPECT_EQ(k->headers, std::vector<std::string>{"a"});
    EXPECT_TRUE(k->data == (statements::Table{{"1", "2"}, {}}));
    EXPECT_EQ(k->extra["x"][0]["y"], nlohmann::ordered_json::array());
    std::string text = project_file_text(store, "S");
    EXPECT_EQ(text, reference_layout(text));
    EXPECT_NE(text.find("\"x\": [\r\n        {\r\n          \"y\": []\r\n        }\r\n      ]"),
              std::string::npos)
        << text;
}

TEST(ProjectFile, AbsentDatasetsGiveEmptyStore) {
    for (const char* text : {R"({"version":"0.1"})", R"({"datasets":{}})",
                             R"({"saved_at":"x","version":7})", R"({"version":"1.4-keywords"})"}) {
        SCOPED_TRACE(text);
        EXPECT_TRUE(read_project_text(text).empty());
    }
}

// Any other JSON object (a settings file, an empty object) is not taken for an empty
// project, which the next save would overwrite.
TEST(ProjectFile, ObjectsWithNeitherDatasetsNorVersionAreRefused) {
    for (const char* text : {"{}", " {\n}\n", R"({"name":"x","list":[1,{"datasets":{}}]})",
                             R"({"Datasets":{},"versions":"1.4-keywords"})"}) {
        SCOPED_TRACE(text);
        try {
            read_project_text(text);
            ADD_FAILURE() << "read";
        } catch (const ProjectError& e) {
            EXPECT_EQ(e.problem(), ProjectError::Problem::not_a_project);
        }
    }
}

TEST(ProjectFile, DuplicateKeysKeepFirstPlaceWithLaterValue) {
    Store store = read_project_text(R"({"datasets":{
        "a":{"headers":["old"],"data":[]},
        "b":{"headers":[],"data":[]},
        "a":{"headers":["new"],"data":[["1"]]}}})");
    EXPECT_EQ(store.names(), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(store.find("a")->headers, std::vector<std::string>{"new"});

    // A later valid value replaces an earlier invalid one, and the other way round.
    EXPECT_EQ(read_project_text(R"({"datasets":{"a":1,"a":{"headers":[],"data":[]}}})").size(), 1u);
    EXPECT_THROW(read_project_text(R"({"datasets":{"a":{"headers":[],"data":[]},"a":[]}})"),
                 ProjectError);
    EXPECT_EQ(
        read_project_text(R"({"datasets":[],"datasets":{"a":{"headers":[],"data":[]}}})").names(),
        std::vector<std::string>{"a"});
    EXPECT_THROW(read_project_text(R"({"datasets":{"a":{"headers":[],"data":[]}},"datasets":1})"),
                 ProjectError);
    EXPECT_TRUE(
        read_project_text(R"({"datasets":{"a":{"headers":[],"data":[]}},"datasets":{}})").empty());

    Store members = read_project_text(
        R"({"datasets":{"a":{"headers":[1],"data":[["x"]],"created":1,"headers":["h"],"created":"c","data":[]}}})");
    const Dataset* a = members.find("a");
    EXPECT_EQ(a->headers, std::vector<std::string>{"h"});
    EXPECT_TRUE(a->data.empty());
    EXPECT_EQ(a->created, "c");
    EXPECT_FALSE(a->extra.contains("created"));
    EXPECT_EQ(a->member_order, (std::vector<std::string>{"headers", "data", "created"}));
}

// Records of many members and stores of many datasets (with repeated keys, and
// members whose later text value makes them built-in) read and write as the
// library's own reader and layout would have them.
TEST(ProjectFile, WideRecordsAndManyDatasetsKeepEveryMemberInPlace) {
    std::string members;
    for (int i = 0; i < 40'000; ++i)
        members += ",\"m" + std::to_string(i) + "\":" + std::to_string(i);
    for (int i = 0; i < 40'000; i += 997) members += ",\"m" + std::to_string(i) + "\":[\"again\"]";
    members += R"(,"created":1,"hash":{"x":1},"created":"c")";
    std::string datasets;
    for (int i = 0; i < 30'000; ++i)
        datasets += ",\"d" + std::to_string(i % 20'000) + "\":{\"headers\":[\"" +
                    std::to_string(i) + "\"],\"data\":[]}";
    const std::string text = R"({"datasets":{"wide":{"headers":[],"data":[])" + members + "}" +
                             datasets + R"(},"version":"1.4-keywords","saved_at":"S"})";

    Store store = read_project_text(text);
    nlohmann::ordered_json reference = nlohmann::ordered_json::parse(text);
    ASSERT_EQ(store.size(), reference["datasets"].size());
    std::size_t i = 0;
    for (const auto& [name, value] : reference["datasets"].items()) {
        ASSERT_EQ(store.names()[i++], name);
        ASSERT_NE(store.find(name), nullptr);
    }
    const Dataset* wide = store.find("wide");
    EXPECT_EQ(wide->created, "c");
    EXPECT_EQ(wide->extra["m997"], nlohmann::ordered_json::array({"again"}));
    EXPECT_EQ(store.find("d5")->headers, std::vector<std::string>{"20005"});
    EXPECT_EQ(project_file_text(store, "S"), reference_layout(text));
}

TEST(ProjectFile, SkippedBadValuesDoNotDisturbTheRest) {
    // The first "headers" is broken deep inside; the reader must find its way to
    // the later "headers" and to the next dataset.
    Store store = read_project_text(R"({"datasets":{
        "a":{"headers":[1,[2,{"x":[3,"4"]}],"5"],"data":[[["n"]],[{"c":[]}]],
             "headers":["h"],"data":[["ok"]]},
        "b":{"headers":[],"data":[[],["1","2"]]}}})");
    EXPECT_EQ(store.find("a")->headers, std::vector<std::string>{"h"});
    EXPECT_TRUE(store.find("a")->data == (statements::Table{{"ok"}}));
    EXPECT_TRUE(store.find("b")->data == (statements::Table{{}, {"1", "2"}}));
}

// --- refusals --------------------------------------------------------------------

TEST(ProjectFile, Refusals) {
    struct Case {
        const char* what;
        std::string bytes;
        std::string reason;  // part of what()
    };
    const std::vector<Case> cases = {
        {"byte-order mark", "\xEF\xBB\xBF{}", "byte-order mark"},
        {"array at top", "[]", "top level is not an object"},
        {"text at top", "\"x\"", "top level is not an object"},
        {"number at top", "1", "top level is not an object"},
        {"invalid UTF-8", "{\"datasets\":{\"a\xff\":{}}}", "UTF-8"},
        {"surrogate in UTF-8", "{\"v\":\"\xed\xa0\x80\"}", "UTF-8"},
        {"not JSON", "{datasets}", "parse error"},
        {"empty file", "", "parse error"},
        {"trailing text", "{} {}", "parse error"},
        {"truncated", R"({"datasets":{"a":{"headers":[)", "parse error"},
        {"datasets is an array", R"({"datasets":[]})", "\"datasets\" is not an object"},
        {"datasets is null", R"({"datasets":null})", "\"datasets\" is not an object"},
        {"datasets is text", R"({"datasets":"x"})", "\"datasets\" is not an object"},
        {"record is an array", R"({"datasets":{"明細":[1]}})", "\"明細\" is not an object"},
        {"record is text", R"({"datasets":{"a":"x"}})", "\"a\" is not an object"},
        {"headers missing", R"({"datasets":{"a":{"data":[]}}})", "\"headers\" is missing"},
        {"headers is text", R"({"datasets":{"a":{"headers":"x","data":[]}}})",
         "\"headers\" is not a list of texts"},
        {"headers is object", R"({"datasets":{"a":{"headers":{},"data":[]}}})",
         "\"headers\" is not a list of texts"},
        {"header is number", R"({"datasets":{"a":{"headers":["x",1],"data":[]}}})",
         "\"headers\" is not a list of texts"},
        {"header is list", R"({"datasets":{"a":{"headers":[["x"]],"data":[]}}})",
         "\"headers\" is not a list of texts"},
        {"data missing", R"({"datasets":{"a":{"headers":[]}}})", "\"data\" is missing"},
        {"data is object", R"({"datasets":{"a":{"headers":[],"data":{}}}})",
         "\"data\" is not a list of rows of texts"},
        {"row is text", R"({"datasets":{"a":{"headers":[],"data":["x"]}}})",
         "\"data\" is not a list of rows of texts"},
        {"row is object", R"({"datasets":{"a":{"headers":[],"data":[{}]}}})",
         "\"data\" is not a list of rows of texts"},
        {"cell is number", R"({"datasets":{"a":{"headers":[],"data":[["1",2]]}}})",
         "\"data\" is not a list of rows of texts"},
        {"cell is null", R"({"datasets":{"a":{"headers":[],"data":[[null]]}}})",
         "\"data\" is not a list of rows of texts"},
        {"cell is list", R"({"datasets":{"a":{"headers":[],"data":[[[]]]}}})",
         "\"data\" is not a list of rows of texts"},
        {"second record bad", R"({"datasets":{"ok":{"headers":[],"data":[]},"bad":{}}})",
         "dataset \"bad\""},
        {"member nested too deeply",
         R"({"datasets":{"a":{"headers":[],"data":[],"x":)" + std::string(300, '[') +
             std::string(300, ']') + "}}}",
         "nested too deeply"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            read_project_text(c.bytes);
            ADD_FAILURE() << "accepted";
        } catch (const ProjectError& e) {
            EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << e.what();
        }
    }
}

TEST(ProjectFile, DeepValuesOutsideRecordsAreSkipped) {
    std::string deep = std::string(5000, '[') + std::string(5000, ']');
    EXPECT_TRUE(read_project_text("{\"version\":\"1.4-keywords\",\"other\":" + deep + "}").empty());
}

TEST(ProjectFile, ReadRefusalsFromFiles) {
    TempDir dir;
    EXPECT_THROW(read_project_file(dir / "missing.moricca"), text::FileError);
    EXPECT_THROW(read_project_file(dir.path()), text::FileError);
    auto bom = dir.write("bom.moricca", "\xEF\xBB\xBF{\"datasets\":{}}");
    EXPECT_THROW(read_project_file(bom), ProjectError);
}

TEST(ProjectFile, FailedWriteLeavesEarlierFileIntact) {
    TempDir dir;
    // The temporary file's name is longer than the target's; at the longest
    // allowed target name it cannot be created.
    auto path = dir.write(std::string(250, 'p') + ".json", "earlier");
    Store store;
    store.put("a", record({"h"}, statements::Table{{"v"}}, std::nullopt, std::nullopt));
    EXPECT_THROW(write_project_file(path, store), text::FileError);
    EXPECT_EQ(slurp(path), "earlier");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                            std::filesystem::directory_iterator()),
              1);

    std::filesystem::create_directory(dir / "folder.moricca");
    EXPECT_THROW(write_project_file(dir / "folder.moricca", store), text::FileError);
    EXPECT_THROW(write_project_file(dir / "no" / "such.moricca", store), text::FileError);
}

}  // namespace
}  // namespace moricca::datasets
