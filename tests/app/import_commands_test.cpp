/*
 * Drives the CSV import commands end to end on real files in a temporary folder, with scripted
 * dialogs in place of a user. A test writes a file in a chosen encoding, queues the answers the
 * dialogs will give, runs a command on the harness, then reads the recorded messages, questions
 * and file requests along with the application state. Answers must be queued before the command
 * that uses them. The later parameterised tests feed unreadable input and check that an earlier
 * import is left untouched.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <regex>

#include "statements/content_hash.hpp"
#include "support/encode.hpp"
#include "support/scripted_dialogs.hpp"
#include "text/unicode.hpp"

using moricca::app::MessageKind;
using moricca::testing::AppHarness;
using moricca::testing::encode;
using moricca::testing::TempDir;

namespace {

// Taken from a default StatusLine rather than spelled out, so a test can tell that the status was
// never written, whatever the starting text is.
const std::string INITIAL_STATUS = moricca::app::StatusLine{}.text;
// One heading and two data rows, which is where the 2行 in the status texts comes from. The
// Japanese text gives different bytes in each encoding, so detection is really exercised.
const std::string STATEMENT =
    "利用日,ご利用店名,ご利用金額\n"
    "2024/01/05,スーパーあおば 北口店,1234\n"
    "2024/01/06,カフェ・ミモザ,550\n";

class Import : public ::testing::Test {
protected:
    // Must stay declared before h: members are constructed in declaration order and h is
    // initialised from dir.path().
    TempDir dir;
    AppHarness h{dir.path()};

    // The name is that of the dataset already stored, not of the file being loaded: importing
    // copy.csv after a.csv asks about "a".
    std::string duplicate_question(const std::string& name) {
        return "このCSVは既に「" + name + "」として読み込まれています。\nそれでも追加しますか？";
    }
};

TEST_F(Import, StoresTheFileUnderItsBaseNameAndShowsIt) {
    h.commands.load_csv_file(dir.write("card.csv", encode(STATEMENT, "SHIFT_JIS")));

    EXPECT_TRUE(h.dialogs.messages.empty());
    EXPECT_EQ(h.app.status().text, "「card」を読み込みました (2行, encoding: shift-jis)");
    EXPECT_EQ(h.app.status().kind, moricca::app::StatusKind::success);
    EXPECT_EQ(h.app.state().datasets.names(), (std::vector<std::string>{"card"}));
    EXPECT_EQ(h.app.dataset_combo_names(), (std::vector<std::string>{"card"}));
    EXPECT_EQ(h.app.dataset_combo_text(), "card");
    EXPECT_EQ(h.app.state().current_dataset, "card");
    // The heading row is not counted.
    EXPECT_EQ(h.app.sheet().row_count(), 2u);

    const auto* record = h.app.state().datasets.find("card");
    // ASSERT, not EXPECT, because the lines below dereference the pointer.
    ASSERT_TRUE(record);
    EXPECT_EQ(record->headers, (std::vector<std::string>{"利用日", "ご利用店名", "ご利用金額"}));
    EXPECT_EQ(record->data.row(1),
              (std::vector<std::string>{"2024/01/06", "カフェ・ミモザ", "550"}));
    // The hash is computed from the decoded headers and cells, not from the bytes of the file. The
    // duplicate check across encodings further down depends on that.
    EXPECT_EQ(record->hash,
              moricca::statements::calculate_file_hash(record->headers, record->data));
    ASSERT_TRUE(record->created);
    // regex_match has to cover the whole string, so 2024-01-05T09:30:00 and
    // 2024-01-05T09:30:00.123456 pass, while a time zone suffix or a three-digit fraction fails.
    EXPECT_TRUE(std::regex_match(*record->created,
                                 std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d(\.\d{6})?)")))
        << *record->created;
}

TEST_F(Import, MenuCommandAsksForAFileAndImportsIt) {
    // Starts with the UTF-8 byte-order mark. The extension is .txt, so the *.csv filter of the
    // dialog does not limit what can be imported.
    auto file = dir.write("bank.txt", "\xEF\xBB\xBF日付,摘要\n2024/02/01,東西電力\n");
    h.dialogs.open_answers.push_back(file);
    h.commands.import_csv();

    ASSERT_EQ(h.dialogs.file_requests.size(), 1u);
    const auto& request = h.dialogs.file_requests[0];
    EXPECT_EQ(request.title, "CSVファイルを選択");
    ASSERT_EQ(request.types.size(), 2u);
    EXPECT_EQ(request.types[0].label, "CSV files");
    EXPECT_EQ(request.types[0].pattern, "*.csv");
    EXPECT_EQ(request.types[1].label, "All files");
    EXPECT_EQ(request.types[1].pattern, "*.*");
    EXPECT_EQ(request.start_dir, dir.path());
    EXPECT_EQ(h.app.status().text, "「bank」を読み込みました (1行, encoding: utf-8-sig)");
}

TEST_F(Import, CancelledDialogDoesNothing) {
    // An empty optional is the dialog's answer when the user cancels.
    h.dialogs.open_answers.push_back(std::nullopt);
    h.commands.import_csv();
    EXPECT_TRUE(h.app.state().datasets.empty());
    EXPECT_TRUE(h.dialogs.messages.empty());
    EXPECT_EQ(h.app.status().text, INITIAL_STATUS);
}

TEST_F(Import, DuplicateDeclinedOnlyWritesTheStatusLine) {
    auto file = dir.write("a.csv", STATEMENT);
    h.commands.load_csv_file(file);
    // Queued after the first import, which finds no duplicate and asks nothing; the answer belongs
    // to the second one.
    h.dialogs.yes_no_answers.push_back(false);
    h.commands.load_csv_file(dir.write("copy.csv", STATEMENT));

    ASSERT_EQ(h.dialogs.questions.size(), 1u);
    EXPECT_EQ(h.dialogs.questions[0].title, "重複検出");
    EXPECT_EQ(h.dialogs.questions[0].text, duplicate_question("a"));
    // The status names the skipped file with its extension, while the question named the stored
    // dataset without one.
    EXPECT_EQ(h.app.status().text, "重複のため読み込みをスキップしました: copy.csv");
    EXPECT_EQ(h.app.status().kind, moricca::app::StatusKind::notice);
    EXPECT_EQ(h.app.state().datasets.names(), (std::vector<std::string>{"a"}));
    EXPECT_EQ(h.app.state().current_dataset, "a");
}

TEST_F(Import, DuplicatesAcceptedGetNumberedNames) {
    auto file = dir.write("a.csv", STATEMENT);
    h.commands.load_csv_file(file);
    // Two answers for three imports: the first load has nothing to collide with. Each accepted
    // copy takes the next free suffix, giving a, a_1, a_2.
    h.dialogs.yes_no_answers = {true, true};
    h.commands.load_csv_file(file);
    h.commands.load_csv_file(file);

    EXPECT_EQ(h.app.state().datasets.names(), (std::vector<std::string>{"a", "a_1", "a_2"}));
    ASSERT_EQ(h.dialogs.questions.size(), 2u);
    // The question names the first copy in store order.
    EXPECT_EQ(h.dialogs.questions[1].text, duplicate_question("a"));
    EXPECT_EQ(h.app.state().current_dataset, "a_2");
    EXPECT_EQ(h.app.dataset_combo_text(), "a_2");
    EXPECT_EQ(h.app.status().text, "「a_2」を読み込みました (2行, encoding: utf-8-sig)");
}

TEST_F(Import, SameNameDifferentContentAsksNothing) {
    h.commands.load_csv_file(dir.write("a.csv", STATEMENT));
    // A second folder is needed to have two files with the same base name. The name clash alone
    // leads to a suffix; it takes equal content to raise the question.
    std::filesystem::create_directory(dir / "other");
    h.commands.load_csv_file(dir.write("other/a.csv", STATEMENT + "2024/01/07,みどり薬局,980\n"));
    EXPECT_TRUE(h.dialogs.questions.empty());
    EXPECT_EQ(h.app.state().datasets.names(), (std::vector<std::string>{"a", "a_1"}));
}

// Encoding, byte-order mark and line ends all differ here, yet the decoded cells are equal, so the
// second file counts as a duplicate.
TEST_F(Import, ShiftJisCrLfAndUtf8BomLfAreTheSameStatement) {
    std::string crlf = moricca::text::replace_all(STATEMENT, "\n", "\r\n");
    h.commands.load_csv_file(dir.write("sjis.csv", encode(crlf, "SHIFT_JIS")));
    h.dialogs.yes_no_answers.push_back(false);
    h.commands.load_csv_file(dir.write("utf8.csv", "\xEF\xBB\xBF" + STATEMENT));
    ASSERT_EQ(h.dialogs.questions.size(), 1u);
    EXPECT_EQ(h.dialogs.questions[0].text, duplicate_question("sjis"));
}

TEST_F(Import, Cp932OnlyCharacterIsReportedAsCp932) {
    // ㈱ exists in CP932 but not in plain Shift_JIS, so the shift-jis label seen in the first test
    // would be wrong here.
    h.commands.load_csv_file(dir.write("c.csv", encode("店名\n㈱文具のたなか\n", "CP932")));
    EXPECT_EQ(h.app.status().text, "「c」を読み込みました (1行, encoding: cp932)");
}

TEST_F(Import, LineBreakOnlyFileIsAnEmptyDataset) {
    // A lone line break is a valid import with no headers and no rows. A file of zero bytes, by
    // contrast, is refused as undecodable in the bad input cases below.
    h.commands.load_csv_file(dir.write("empty.csv", "\r\n"));
    EXPECT_EQ(h.app.status().text, "「empty」を読み込みました (0行, encoding: utf-8-sig)");
    EXPECT_TRUE(h.app.state().datasets.find("empty")->headers.empty());
}

TEST_F(Import, NameDropsOnlyTheLastExtension) {
    h.dialogs.yes_no_answers = {false, false};  // no shop column: read as they are
    h.commands.load_csv_file(dir.write("a.b.txt", "x\n1\n"));
    // A leading dot does not start an extension, so the whole of ".csv" is kept as the name,
    // whereas "a.b.txt" loses just ".txt".
    h.commands.load_csv_file(dir.write(".csv", "y\n1\n"));
    EXPECT_EQ(h.app.state().datasets.names(), (std::vector<std::string>{"a.b", ".csv"}));
}

TEST_F(Import, ImportKeepsTheSortColumn) {
    h.commands.load_csv_file(dir.write("a.csv", STATEMENT));
    moricca::testing::AppAccess::state(h.app).sort_column_index = 2;
    moricca::testing::AppAccess::state(h.app).sort_order = "desc";
    h.dialogs.yes_no_answers = {false};  // no shop column: read as it is
    h.commands.load_csv_file(dir.write("b.csv", "x,y\n1,2\n"));
    // The index survives even though b has just the columns 0 and 1. Resetting it belongs to
    // choosing a dataset, tested next, not to importing one.
    EXPECT_EQ(h.app.state().sort_column_index, 2);
    EXPECT_EQ(h.app.state().sort_order, "desc");
    EXPECT_EQ(h.app.state().current_dataset, "b");
}

TEST_F(Import, ChoosingADatasetResetsTheSortColumnAndNamesIt) {
    h.commands.load_csv_file(dir.write("a.csv", STATEMENT));
    h.dialogs.yes_no_answers = {false};  // no shop column: read as it is
    h.commands.load_csv_file(dir.write("b.csv", "x,y\n1,2\n"));
    moricca::testing::AppAccess::state(h.app).sort_column_index = 1;
    moricca::testing::AppAccess::state(h.app).sort_order = "desc";
    h.app.set_dataset_combo_text("a");
    h.commands.on_dataset_change();
    EXPECT_EQ(h.app.state().current_dataset, "a");
    // -1 means no sort column. The direction is kept, so a later sort still starts from desc.
    EXPECT_EQ(h.app.state().sort_column_index, -1);
    EXPECT_EQ(h.app.state().sort_order, "desc");
    EXPECT_EQ(h.app.status().text, "「a」を表示中");
    EXPECT_EQ(h.app.status().kind,
              moricca::app::StatusKind::success);  // text alone keeps the colour

    moricca::testing::AppAccess::state(h.app).sort_column_index = 1;
    // Choosing the dataset already on show is not a shortcut that does nothing: it clears the sort
    // column as well.
    h.commands.on_dataset_change();  // the one already shown
    EXPECT_EQ(h.app.state().sort_column_index, -1);
}

struct BadInput {
    const char* what;
    // A function rather than a path, because the parameters are built before the test body has
    // created its temporary folder.
    std::function<std::filesystem::path(const TempDir&)> make;
    std::string message_start;
    // May stand anywhere in the text, whereas message_start must open it. Together they tie the
    // error category to its detail without fixing the wording between them.
    std::string message_part;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// BadInput. Without it a failing case would be printed as raw bytes.
void PrintTo(const BadInput& b, std::ostream* os) { *os << b.what; }

class ImportBadInput : public ::testing::TestWithParam<BadInput> {};

const std::string DECODE_FAILED = "CSVファイルのエンコーディングを判定できませんでした";
const std::string READ_FAILED = "CSVの読み込みに失敗: ";

TEST_P(ImportBadInput, ShowsOneErrorBoxAndChangesNothing) {
    const BadInput& b = GetParam();
    TempDir dir;
    AppHarness h(dir.path());
    // A good import comes first so that "changes nothing" has something to protect: a stored
    // dataset, a current dataset and a success status.
    h.commands.load_csv_file(dir.write("keep.csv", STATEMENT));
    // auto makes a copy, so the comparison at the end is with the status from before the failed
    // import.
    auto status = h.app.status();

    h.commands.load_csv_file(b.make(dir));

    ASSERT_EQ(h.dialogs.messages.size(), 1u) << b.what;
    const auto& box = h.dialogs.messages[0];
    EXPECT_EQ(box.kind, MessageKind::error);
    EXPECT_EQ(box.title, "エラー");
    EXPECT_TRUE(box.text.starts_with(b.message_start)) << box.text;
    EXPECT_NE(box.text.find(b.message_part), std::string::npos) << box.text;
    EXPECT_EQ(h.app.state().datasets.names(), (std::vector<std::string>{"keep"}));
    EXPECT_EQ(h.app.state().current_dataset, "keep");
    EXPECT_EQ(h.app.status().text, status.text);
    EXPECT_EQ(h.app.status().kind, status.kind);
}

INSTANTIATE_TEST_SUITE_P(
    Files, ImportBadInput,
    ::testing::Values(
        BadInput{"missing file", [](const TempDir& d) { return d / "missing.csv"; }, READ_FAILED,
                 "ファイルまたはフォルダーが見つかりません"},
        BadInput{"a folder",
                 [](const TempDir& d) {
                     // The path exists and ends in .csv, so the failure comes from its being a
                     // folder and not from a missing file.
                     std::filesystem::create_directory(d / "folder.csv");
                     return d / "folder.csv";
                 },
                 READ_FAILED, "ファイルではなくフォルダーです"},
        BadInput{"below a file", [](const TempDir& d) { return d.write("f.csv", "x") / "g.csv"; },
                 READ_FAILED, "パスの途中にフォルダーではないものがあります"},
        BadInput{"zero bytes", [](const TempDir& d) { return d.write("zero.csv", ""); },
                 DECODE_FAILED, ": zero.csv"},
        // A byte-order mark, then half a character at the end.
        BadInput{"broken UTF-16",
                 [](const TempDir& d) {
                     return d.write("u16.csv",
                                    "\xFF\xFE" + encode("日付,金額\n", "UTF-16LE") + "A");
                 },
                 DECODE_FAILED, ": u16.csv"},
        BadInput{"binary junk",
                 [](const TempDir& d) {
                     // CP932 defines every single byte here; the lead byte 85
                     // at the end is what no encoding takes.
                     return d.write("junk.csv",
                                    std::string("\x89PNG\r\n\x1A\n\xFF\xD8\xFF\x85", 12));
                 },
                 DECODE_FAILED, ": junk.csv"},
        BadInput{"a 50 MB cell",
                 [](const TempDir& d) {
                     // The text itself decodes, so the error starts with READ_FAILED and not
                     // DECODE_FAILED; what fails is the cell, 50,000,000 characters against a
                     // limit of 131072.
                     return d.write("big.csv", "a\n" + std::string(50'000'000, 'x'));
                 },
                 READ_FAILED, "131072文字を超える長さのセルがあります"}));

TEST(ImportUnreadable, DeniedAccessIsAReadError) {
    // Permission bits do not hold root back, so the import would succeed and the test would fail
    // for no good reason.
    if (::geteuid() == 0) GTEST_SKIP() << "root reads every file";
    TempDir dir;
    AppHarness h(dir.path());
    auto file = dir.write("secret.csv", STATEMENT);
    // Taken away after writing, since the file could not be filled without write permission.
    std::filesystem::permissions(file, std::filesystem::perms::none);
    h.commands.load_csv_file(file);
    ASSERT_EQ(h.dialogs.messages.size(), 1u);
    EXPECT_NE(h.dialogs.messages[0].text.find("アクセスが許可されていません"), std::string::npos);
    EXPECT_TRUE(h.app.state().datasets.empty());
}

}  // namespace
