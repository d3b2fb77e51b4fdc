// Importing statements as banks and card companies write them: lines above the heading,
// no shop column, a layout the user gives and its remembering per company.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "app/statement_layouts.hpp"
#include "app/statement_preview.hpp"
#include "support/encode.hpp"
#include "support/run_cli.hpp"
#include "support/scripted_dialogs.hpp"

using moricca::app::LayoutChoice;
using moricca::app::LayoutPreview;
using moricca::app::LayoutSetup;
using moricca::app::open_statement_preview;
using moricca::app::PreviewLineKind;
using moricca::app::Result;
using moricca::app::StatementPreview;
namespace datasets = moricca::datasets;
namespace statements = moricca::statements;
using moricca::testing::AppHarness;
using moricca::testing::encode;
using moricca::testing::run_cli;
using moricca::testing::slurp;
using moricca::testing::TempDir;

namespace {

const std::string BANK =
    "照会口座,普通預金 1234567\r\n照会期間,2024/05/01-2024/05/31\r\n\r\n"
    "日付,摘要,お支払金額,お預り金額,残高\r\n2024/05/01,ひかり通信,5280,,294720\r\n"
    "2024/05/02,東西電力,8910,,285810\r\n";
// A card statement without a heading: its first line is a row.
const std::string CARD = "2024/8/2,まるいち青果,1980\r\n2024/8/3,東西電力,500\r\n";
const std::string QUESTION = "店名の列が見つかりません。列を指定して読み込みますか？";

class StatementImport : public ::testing::Test {
protected:
    TempDir dir;
    // Must stay declared after dir: members are built in declaration order, and the harness takes
    // the folder's path. It is also destroyed first.
    AppHarness h{dir.path()};
};

TEST_F(StatementImport, LinesAboveTheHeadingAreSkippedKeptAndSaved) {
    h.commands.load_csv_file(dir.write("bank.csv", encode(BANK, "CP932")));
    EXPECT_TRUE(h.dialogs.messages.empty());
    // The three skipped lines include the empty one, while the stored preamble below holds only
    // the two filled ones. The 2行 counts rows without the heading.
    EXPECT_EQ(h.app.status().text,
              "「bank」を読み込みました (2行, encoding: shift-jis)。"
              "先頭の3行を見出しの前の情報として読み飛ばしました");
    // This pointer is used again after the save for the hash comparison, so nothing in between may
    // remove or replace the dataset.
    const auto* record = h.app.state().datasets.find("bank");
    ASSERT_TRUE(record);
    EXPECT_EQ(record->headers,
              (std::vector<std::string>{"日付", "摘要", "お支払金額", "お預り金額", "残高"}));
    using Json = nlohmann::ordered_json;
    // Json::array is spelled out at both levels because nlohmann reads a braced list of pairs that
    // start with a string as an object, and the comparison would then fail.
    const Json preamble = Json::array({Json::array({"照会口座", "普通預金 1234567"}),
                                       Json::array({"照会期間", "2024/05/01-2024/05/31"})});
    EXPECT_EQ(record->extra["preamble"], preamble);
    // The rows now classify by their shop column.
    EXPECT_EQ(h.app.sheet().row_count(), 2u);

    ASSERT_TRUE(h.app.save_project_as(dir / "p.moricca").ok);
    // A second harness on the same folder has its own application state, so the dataset it finds
    // must come from the saved project. Equal hashes show that the round trip kept the dataset's
    // identity.
    AppHarness again(dir.path());
    ASSERT_TRUE(again.app.open_project_file(dir / "p.moricca").ok);
    const auto* reopened = again.app.state().datasets.find("bank");
    ASSERT_TRUE(reopened);
    EXPECT_EQ(reopened->extra["preamble"], preamble);
    EXPECT_EQ(reopened->hash, record->hash);
}

TEST_F(StatementImport, MessagesAboutAnUnreadableFileNameIt) {
    // A file of zero bytes gives the detection nothing to work on. The message carries the bare
    // file name, without the folder.
    h.commands.load_csv_file(dir.write("empty.csv", ""));
    ASSERT_EQ(h.dialogs.messages.size(), 1u);
    EXPECT_EQ(h.dialogs.messages[0].text,
              "CSVファイルのエンコーディングを判定できませんでした: empty.csv");
}

TEST_F(StatementImport, NoShopColumnAsksAndKeepsTheImportWhenDeclined) {
    // Answers are queued before the load, since the question comes up while load_csv_file is still
    // running.
    h.dialogs.yes_no_answers.push_back(false);
    h.commands.load_csv_file(dir.write("aoba_08.csv", CARD));
    ASSERT_EQ(h.dialogs.questions.size(), 1u);
    EXPECT_EQ(h.dialogs.questions[0].text, QUESTION);
    // The question comes on top of an import that has already been made: a no leaves that dataset
    // in place and writes no layout file.
    EXPECT_EQ(h.app.state().datasets.names(), std::vector<std::string>{"aoba_08"});
    EXPECT_FALSE(std::filesystem::exists(dir / "statement_layouts.txt"));
}

// An answer of the import preview: the setup's choice changed by `change`.
std::function<std::optional<LayoutChoice>(const LayoutSetup&)> choose(
    std::function<void(LayoutChoice&)> change) {
    // change is captured by value because the returned function is called long after choose has
    // returned. The choice is a copy, so whatever change leaves alone keeps the value the setup
    // proposed. An empty optional in place of a choice means the user cancelled.
    return [change](const LayoutSetup& setup) -> std::optional<LayoutChoice> {
        LayoutChoice choice = setup.choice;
        change(choice);
        return choice;
    };
}

void no_heading_date_shop_payment(LayoutChoice& choice) {
    choice.layout.no_heading = true;
    choice.layout.first_line = 1;
    choice.layout.roles = {"日付", "店名", "支払金額"};
}

TEST_F(StatementImport, AGivenLayoutReplacesTheImportAndIsRememberedForTheCompany) {
    dir.write("kamoku.txt", "[水道光熱費=東西電力]\n");
    // The harness already exists when kamoku.txt is written, so the rules have to be loaded
    // explicitly before the preview can show accounts.
    h.app.load_definition_files();
    h.dialogs.yes_no_answers.push_back(true);
    h.dialogs.layout_answers.push_back(choose(no_heading_date_shop_payment));
    h.commands.load_csv_file(dir.write("aoba_08.csv", CARD));

    // The preview starts from how the import read the file.
    ASSERT_EQ(h.dialogs.layout_setups.size(), 1u);
    const LayoutSetup& setup = h.dialogs.layout_setups[0];
    EXPECT_EQ(setup.title, "列を指定して読み込む - aoba_08.csv");
    EXPECT_EQ(setup.choice.layout.first_line, 1u);
    EXPECT_FALSE(setup.choice.layout.no_heading);
    EXPECT_EQ(setup.choice.layout.roles,
              (std::vector<std::string>{"そのまま", "そのまま", "そのまま"}));
    EXPECT_EQ(setup.encodings.front().label, "自動判定 (utf-8-sig)");
    // Read as the user says, the rows show their accounts before anything is stored.
    ASSERT_EQ(h.dialogs.layout_previews.size(), 2u);
    const LayoutPreview& chosen = h.dialogs.layout_previews[1];
    ASSERT_EQ(chosen.lines.size(), 2u);
    EXPECT_EQ(chosen.lines[0].kind, PreviewLineKind::row);
    EXPECT_EQ(chosen.lines[0].account, "未分類");
    EXPECT_NE(chosen.lines[1].account.find("水道光熱費"), std::string::npos);
    EXPECT_EQ(h.dialogs.layout_previews[0].lines[0].kind, PreviewLineKind::heading);

    // Still a single name: the second reading replaced the first dataset instead of being stored
    // beside it.
    EXPECT_EQ(h.app.state().datasets.names(), std::vector<std::string>{"aoba_08"});
    const auto* record = h.app.state().datasets.find("aoba_08");
    ASSERT_TRUE(record);
    EXPECT_EQ(record->headers, (std::vector<std::string>{"日付", "店名", "支払金額"}));
    EXPECT_EQ(record->data.row_count(), 2u);
    // The section is named aoba, not aoba_08: the number is left out of the key, which is how
    // aoba_09 below finds the same layout.
    EXPECT_NE(slurp(dir / "statement_layouts.txt")
                  .find("[aoba]\n見出し=なし\n先頭の行=1\n列=日付,店名,支払金額\n"),
              std::string::npos)
        << slurp(dir / "statement_layouts.txt");

    // The next statement of the company reads the same way, and says so.
    h.commands.load_csv_file(dir.write("aoba_09.csv", "2024/9/1,みどり薬局,1200\r\n"));
    EXPECT_EQ(h.app.state().datasets.find("aoba_09")->headers,
              (std::vector<std::string>{"日付", "店名", "支払金額"}));
    EXPECT_EQ(h.app.status().text,
              "「aoba_09」を読み込みました (1行, encoding: utf-8-sig)。"
              "「aoba」の明細レイアウトを適用しました");

    // Never to a statement that starts with a heading the keywords find.
    h.commands.load_csv_file(dir.write("aoba_10.csv", "利用日,利用先,金額\r\n2024/10/1,x,1\r\n"));
    EXPECT_EQ(h.app.state().datasets.find("aoba_10")->headers,
              (std::vector<std::string>{"利用日", "利用先", "金額"}));
    EXPECT_EQ(h.app.status().text, "「aoba_10」を読み込みました (1行, encoding: utf-8-sig)");
}

TEST_F(StatementImport, CancellingThePreviewImportsNothing) {
    // This command asks for the file itself, so the path is queued as the answer to the open
    // dialog. The preview comes before any import here, and cancelling it leaves no dataset at
    // all.
    h.dialogs.open_answers.push_back(dir.write("aoba_08.csv", CARD));
    h.dialogs.layout_answers.push_back([](const LayoutSetup&) { return std::nullopt; });
    h.commands.import_csv_with_layout();
    EXPECT_TRUE(h.app.state().datasets.names().empty());
    EXPECT_TRUE(h.dialogs.messages.empty());
    EXPECT_FALSE(std::filesystem::exists(dir / "statement_layouts.txt"));

    // Cancelled after the offer, the statement read first stays as it was.
    h.dialogs.yes_no_answers.push_back(true);
    h.dialogs.layout_answers.push_back([](const LayoutSetup&) { return std::nullopt; });
    h.commands.load_csv_file(dir / "aoba_08.csv");
    // The headers are the values of CARD's first line, which proves that the plain reading is
    // still the stored one.
    EXPECT_EQ(h.app.state().datasets.find("aoba_08")->headers,
              (std::vector<std::string>{"2024/8/2", "まるいち青果", "1980"}));
}

TEST_F(StatementImport, ALayoutThatFailsKeepsTheImport) {
    h.dialogs.yes_no_answers.push_back(true);
    h.dialogs.layout_answers.push_back(
        choose([](LayoutChoice& choice) { choice.layout.first_line = 40; }));
    h.commands.load_csv_file(dir.write("aoba_08.csv", CARD));
    ASSERT_EQ(h.dialogs.messages.size(), 1u);
    EXPECT_EQ(h.dialogs.messages[0].text, "見出しの行が先頭の30行の中にありません: aoba_08.csv");
    EXPECT_EQ(h.dialogs.layout_previews.back().problems,
              std::vector<std::string>{"見出しの行が先頭の30行の中にありません"});
    EXPECT_EQ(h.app.state().datasets.names(), std::vector<std::string>{"aoba_08"});
    EXPECT_FALSE(std::filesystem::exists(dir / "statement_layouts.txt"));
}

TEST_F(StatementImport, AShopHeadingTheKeywordsMissIsAddedWhenLeftTicked) {
    std::filesystem::path keywords = dir.write("shop_keywords.txt", "# mine\n摘要\n");
    h.app.load_definition_files();
    const std::string file = "日付,お店,支払\r\n2024/1/1,東西電力,5\r\n";
    // One yes for each of the two loads below. The first layout answer unticks the keyword, the
    // second leaves the tick as the setup proposed it.
    h.dialogs.yes_no_answers = {true, true};
    h.dialogs.layout_answers.push_back(choose([](LayoutChoice& choice) {
        choice.layout.roles = {"日付", "店名", "支払金額"};
        choice.add_shop_keyword = false;
    }));
    h.dialogs.layout_answers.push_back(choose([](LayoutChoice& choice) {
        choice.layout.roles = {"日付", "店名", "支払金額"};
    }));
    h.commands.load_csv_file(dir.write("c.csv", file));
    // The preview still names the heading it could add although the choice was unticked; only the
    // file shows whether it was added.
    EXPECT_EQ(h.dialogs.layout_previews.back().shop_heading_to_add, "お店");
    EXPECT_EQ(slurp(keywords), "# mine\n摘要\n");

    h.commands.load_csv_file(dir.write("d.csv", file + "2024/1/2,東西電力,6\r\n"));
    // Only the offer to read it laid out: no separate question about the keyword.
    EXPECT_EQ(h.dialogs.questions.size(), 2u);
    // The new keyword goes at the end, so the user's comment line and earlier keyword survive. The
    // list in memory follows without the test loading the definition files again.
    EXPECT_EQ(slurp(keywords), "# mine\n摘要\nお店\n");
    EXPECT_EQ(h.app.state().shop_keywords, (std::vector<std::string>{"摘要", "お店"}));
}

TEST_F(StatementImport, ThePreviewReadsTheFileAsEachChoiceSays) {
    dir.write("kamoku.txt", "[通信費=ひかり通信]\n");
    h.app.load_definition_files();
    const auto bank = dir.write("bank.csv", encode(BANK + "合計,,14190,,\r\n", "CP932"));
    Result<StatementPreview> preview = open_statement_preview(h.app.state(), bank);
    ASSERT_TRUE(preview);
    // The type needs its full name, since inside these tests plain StatementImport means the
    // fixture.
    Result<moricca::app::StatementImport> read = h.app.read_statement(bank);
    ASSERT_TRUE(read);
    const LayoutSetup setup = preview->setup(*read);
    EXPECT_EQ(setup.choice.layout.first_line, 4u);
    EXPECT_EQ(setup.encodings.back().encoding, statements::Encoding::utf16_le);
    EXPECT_EQ(setup.encodings.size(), 8u);

    LayoutChoice choice = setup.choice;
    // Takes the 合計 line off the end, so that it is shown as a trailer without an account instead
    // of as a row. The same choice object is changed step by step from here on, so each later
    // preview also contains the earlier changes.
    choice.layout.trailing_lines = 1;
    LayoutPreview shown = preview->preview(choice);
    // The file has 7 lines: BANK's 6 and the total. Without the empty third line, 6 are shown.
    ASSERT_EQ(shown.lines.size(), 6u);
    const std::vector<PreviewLineKind> kinds = {
        PreviewLineKind::preamble, PreviewLineKind::preamble, PreviewLineKind::heading,
        PreviewLineKind::row,      PreviewLineKind::row,      PreviewLineKind::trailer};
    for (std::size_t i = 0; i < kinds.size(); ++i) EXPECT_EQ(shown.lines[i].kind, kinds[i]) << i;
    // The empty third line is not shown: the heading stands on line 4.
    EXPECT_EQ(shown.lines[2].number, 4u);
    EXPECT_NE(shown.lines[3].account.find("通信費"), std::string::npos);
    EXPECT_EQ(shown.lines[5].account, "");
    EXPECT_EQ(shown.trailer, std::vector<std::string>{"合計,,14190,,"});
    EXPECT_EQ(shown.headings[1], "摘要");

    // Several payment columns are named; keeping one silences it.
    choice.layout.roles = {"日付", "店名", "支払金額", "支払金額", "そのまま"};
    shown = preview->preview(choice);
    ASSERT_EQ(shown.notices.size(), 1u);
    // rfind with position 0 can match only at the very start, so a result of 0 means the notice
    // begins with this text; what follows it is left open.
    EXPECT_EQ(
        shown.notices[0].rfind("支払金額として「お支払金額」「お預り金額」の2列を合計します", 0),
        0u);
    // お預り金額 becomes income, which leaves お支払金額 as the single payment column and nothing to sum.
    choice.layout.roles[3] = "入金金額";
    EXPECT_TRUE(preview->preview(choice).notices.empty());

    // An encoding that cannot read the file says so and shows nothing.
    choice.layout.encoding = statements::Encoding::utf8;
    shown = preview->preview(choice);
    EXPECT_TRUE(shown.lines.empty());
    EXPECT_EQ(shown.problems, std::vector<std::string>{"このファイルは「utf-8」では読めません"});
}

// 支払区分 matches the payment keyword, but its "1回" is no amount: it is not summed.
TEST_F(StatementImport, SeveralPaymentColumnsAreNamed) {
    h.commands.load_csv_file(
        dir.write("card.csv",
                  "利用日,利用店名・商品名,支払区分,利用金額,支払総額,当月支払金額\r\n"
                  "2024/09/01,スーパーあおば,1回,2760,2760,2760\r\n"));
    EXPECT_EQ(h.app.status().text,
              "「card」を読み込みました (1行, encoding: utf-8-sig)。支払金額として「支払総額」"
              "「当月支払金額」の2列を合計します");
}

TEST(StatementCli, WarnsAboutAMissingShopColumnAndInspects) {
    TempDir dir;
    auto card = dir.write("card.csv", CARD);
    auto imported = run_cli({"import", card.string(), "--dir", dir.path().string()});
    // A missing shop column is only a warning on the error stream; the import itself succeeds with
    // exit code 0.
    EXPECT_EQ(imported.exit_code, 0);
    EXPECT_NE(imported.err.find("警告: card.csv: 店名の列が見つかりません。"), std::string::npos)
        << imported.err;

    // The same file raises no warning here, because --columns names a shop column for the heading
    // that CARD lacks.
    auto shown = run_cli({"show", card.string(), "--no-heading", "--columns", "日付,店名,支払金額",
                          "--dir", dir.path().string()});
    EXPECT_EQ(shown.exit_code, 0) << shown.err;
    EXPECT_NE(shown.out.find("日付,店名,支払金額"), std::string::npos) << shown.out;
    EXPECT_EQ(shown.err.find("店名の列が見つかりません"), std::string::npos) << shown.err;

    auto bank = dir.write("bank.csv", encode(BANK, "CP932"));
    auto inspected = run_cli({"inspect", bank.string(), "--dir", dir.path().string()});
    ASSERT_EQ(inspected.exit_code, 0) << inspected.err;
    const auto json = nlohmann::json::parse(inspected.out);
    EXPECT_EQ(json["encoding"], "shift-jis");
    EXPECT_EQ(json["separator"], "comma");
    EXPECT_EQ(json["heading_line"], 4);
    EXPECT_EQ(json["preamble_lines"], 3);
    ASSERT_EQ(json["columns"].size(), 5u);
    EXPECT_EQ(json["columns"][1]["heading"], "摘要");
    EXPECT_EQ(json["columns"][1]["role"], "店名");
    EXPECT_EQ(json["columns"][2]["role"], "支払金額");
    EXPECT_EQ(json["columns"][3]["role"], "入金金額");
    EXPECT_EQ(json["columns"][0]["role"], "日付");
    EXPECT_EQ(json["first_rows"][0][1], "ひかり通信");

    // Each command must end with exit code 2: an unknown separator, --no-heading without
    // --columns, a heading line below 1, and an unknown encoding. Every case needs at least three
    // arguments, since the failure text reads bad[2].
    for (const std::vector<std::string>& bad :
         {std::vector<std::string>{"inspect", bank.string(), "--separator", "semicolon"},
          std::vector<std::string>{"show", bank.string(), "--no-heading"},
          std::vector<std::string>{"import", bank.string(), "--heading-line", "0"},
          std::vector<std::string>{"inspect", bank.string(), "--encoding", "latin1"}}) {
        auto args = bad;
        args.insert(args.end(), {"--dir", dir.path().string()});
        EXPECT_EQ(run_cli(args).exit_code, 2) << bad[0] << " " << bad[2];
    }
}

}  // namespace
