// The definition-file loaders, the reload command and the classification helpers
// of the application object, with their console lines, status line and boxes.
#include <gtest/gtest.h>

#include "app/moricca.hpp"
#include "rules/classify.hpp"
#include "rules/keywords.hpp"
#include "support/scripted_dialogs.hpp"

using moricca::app::MessageKind;
using moricca::testing::AppHarness;
using moricca::testing::put_dataset;
using moricca::testing::TempDir;

namespace {

std::string path_in(const TempDir& dir, const char* name) { return (dir / name).string(); }

bool has_line(const std::ostringstream& stream, const std::string& line) {
    return ("\n" + stream.str()).find("\n" + line + "\n") != std::string::npos;
}

// --- start-up ---------------------------------------------------------------------

TEST(StartUp, EmptyFolderUsesDefaultsAndReportsMissingKeyFile) {
    TempDir dir;
    AppHarness h(dir.path());
    h.commands.start_up();

    EXPECT_EQ(h.app.status().text, "key.txtが見つかりません");
    EXPECT_EQ(h.app.status().kind, moricca::app::StatusKind::error);
    EXPECT_TRUE(h.dialogs.messages.empty());
    EXPECT_TRUE(has_line(h.out, "警告: " + path_in(dir, "kamokuset.txt") +
                                    " が見つかりません。デフォルト値を使用します。"));
    EXPECT_TRUE(has_line(h.out, "警告: " + path_in(dir, "kamoku.txt") + " が見つかりません"));
    EXPECT_TRUE(has_line(h.out, "情報: " + path_in(dir, "shop_keywords.txt") +
                                    " が見つかりません。デフォルトの店名キーワードを使用します。"));
    EXPECT_TRUE(has_line(h.out, "情報: " + path_in(dir, "totalling.txt") +
                                    " が見つかりません。デフォルトの集計キーワードを使用します。"));
    EXPECT_EQ(h.app.state().KAMOKU_SYMBOLS, moricca::rules::kamoku_symbols_default());
    EXPECT_TRUE(h.app.state().KAMOKU_TYPES.empty());
    EXPECT_TRUE(h.app.state().kamoku_data.empty());
    EXPECT_EQ(h.app.state().shop_keywords, moricca::rules::SHOP_KEYWORDS_DEFAULT);
    EXPECT_EQ(h.app.state().payment_keywords, moricca::rules::PAYMENT_KEYWORDS_DEFAULT);
    EXPECT_EQ(h.app.state().income_keywords, moricca::rules::INCOME_KEYWORDS_DEFAULT);
    EXPECT_TRUE(h.app.state().api_keys.openai.empty());
    EXPECT_TRUE(h.app.state().api_keys.gemini.empty());
}

TEST(StartUp, ShopKeywordFileWithKeywordsHasTheLastWord) {
    TempDir dir;
    dir.write("shop_keywords.txt", "# 列名\n\n利用店名\n摘要\n");
    AppHarness h(dir.path());
    h.commands.start_up();
    EXPECT_EQ(h.app.status().text, "店名キーワード(shop_keywords.txt)を読み込みました");
    EXPECT_EQ(h.app.status().kind, moricca::app::StatusKind::success);
    EXPECT_EQ(h.app.state().shop_keywords, (std::vector<std::string>{"利用店名", "摘要"}));
    EXPECT_TRUE(has_line(
        h.out, "shop_keywords.txtから 2 個のキーワードを読み込みました: ['利用店名', '摘要']"));
}

TEST(StartUp, TotallingFileAfterShopKeywords) {
    TempDir dir;
    dir.write("shop_keywords.txt", "利用店名\n");
    dir.write("totalling.txt", "[支出]\n支払\nご利用金額\n");
    AppHarness h(dir.path());
    h.commands.start_up();
    EXPECT_EQ(h.app.status().text, "集計キーワード(totalling.txt)を読み込みました");
    EXPECT_EQ(h.app.status().kind, moricca::app::StatusKind::success);
    EXPECT_EQ(h.app.state().payment_keywords, (std::vector<std::string>{"支払", "ご利用金額"}));
    EXPECT_EQ(h.app.state().income_keywords, moricca::rules::INCOME_KEYWORDS_DEFAULT);
    EXPECT_TRUE(has_line(
        h.out, "totalling.txtから 2 個の支出キーワードを読み込みました: ['支払', 'ご利用金額']"));
    EXPECT_TRUE(has_line(
        h.out, "totalling.txtに[収入]キーワードが見つかりません。デフォルト値を使用します。"));
}

TEST(StartUp, DefinitionFilesAreReadInOrder) {
    TempDir dir;
    dir.write("kamokuset.txt", "[支出]\n食費=🍴\n[収入]\n売上高=💰\n[集計外]\nカード引落=・\n");
    dir.write("kamoku.txt",
              "# Moricca 科目定義ファイル\n[食費=ヤマダ:青空]\n[通信費]\n光回線\n]\n");
    dir.write("key.txt", "OPENAI_API_KEY=sk-1\n");
    AppHarness h(dir.path());
    h.commands.start_up();
    const std::string out = h.out.str();
    auto at = [&](const std::string& text) { return out.find(text); };
    ASSERT_NE(at("科目シンボルを読み込みました: 3科目\n"), std::string::npos);
    ASSERT_NE(at("科目タイプ: 1支出, 1収入, 1集計外\n"), std::string::npos);
    ASSERT_NE(at("科目データを読み込みました: 2科目, 3店舗\n"), std::string::npos);
    EXPECT_LT(at("科目シンボル"), at("科目データ"));
    EXPECT_LT(at("科目データ"), at("情報: "));
    EXPECT_EQ(h.app.status().text, "APIキーを読み込みました");
    EXPECT_EQ(h.app.status().kind, moricca::app::StatusKind::success);
    EXPECT_TRUE(h.app.is_income_kamoku("売上高"));
    EXPECT_FALSE(h.app.is_income_kamoku("食費"));
}

// --- symbol file ----------------------------------------------------------------------

TEST(SymbolFileLoader, OnlyTheFileEntriesCount) {
    TempDir dir;
    dir.write("kamokuset.txt", "食費=🍴\n");
    AppHarness h(dir.path());
    h.app.load_kamoku_symbols();
    EXPECT_EQ(h.app._format_kamoku_with_symbol("食費"), "🍴 食費");
    EXPECT_EQ(h.app._format_kamoku_with_symbol("通信費"), "通信費");
    EXPECT_TRUE(has_line(h.out, "科目タイプ: 0支出, 0収入, 0集計外"));
}

TEST(SymbolFileLoader, UnreadableFileFallsBackToTheBuiltInTable) {
    for (bool folder : {false, true}) {
        TempDir dir;
        if (folder)
            std::filesystem::create_directory(dir / "kamokuset.txt");
        else
            dir.write("kamokuset.txt", "[収入]\n売上高=💰\n\x82\xA0\n");
        AppHarness h(dir.path());
        moricca::testing::AppAccess::state(h.app).KAMOKU_TYPES.set("x", "income");
        h.app.load_kamoku_symbols();
        EXPECT_EQ(h.app.state().KAMOKU_SYMBOLS, moricca::rules::kamoku_symbols_default());
        EXPECT_TRUE(h.app.state().KAMOKU_TYPES.empty());
        EXPECT_NE(h.out.str().find("kamokuset.txtの読み込みエラー: "), std::string::npos);
        EXPECT_TRUE(has_line(h.out, "デフォルト値を使用します。"));
        EXPECT_FALSE(h.err.str().empty());
        EXPECT_TRUE(h.dialogs.messages.empty());
    }
}

// --- rule file ----------------------------------------------------------------------------

TEST(RuleFileLoader, BadFilesGiveAnEmptyRuleSet) {
    struct Case {
        const char* name;
        std::function<void(const TempDir&)> make;
        const char* console;
    };
    const std::vector<Case> cases = {
        {"missing", [](const TempDir&) {}, "警告: "},
        {"not_utf8",
         [](const TempDir& d) { d.write("kamoku.txt", "[食費=ヤマダ]\n[通信費=\xFF]\n"); },
         "kamoku.txtの読み込みエラー: "},
        {"folder", [](const TempDir& d) { std::filesystem::create_directory(d / "kamoku.txt"); },
         "kamoku.txtの読み込みエラー: "},
        {"empty", [](const TempDir& d) { d.write("kamoku.txt", ""); },
         "科目データを読み込みました: 0科目, 0店舗"},
    };
    for (const auto& c : cases) {
        TempDir dir;
        c.make(dir);
        AppHarness h(dir.path());
        moricca::testing::AppAccess::state(h.app).kamoku_data["前の科目"].push_back("前");
        h.app.load_kamoku_file();
        EXPECT_TRUE(h.app.state().kamoku_data.empty()) << c.name;
        EXPECT_NE(h.out.str().find(c.console), std::string::npos) << c.name;
        EXPECT_EQ(h.app.classify_shop("ヤマダ"), "未分類") << c.name;
        EXPECT_TRUE(h.dialogs.messages.empty()) << c.name;
        EXPECT_EQ(h.app.status().text, moricca::app::StatusLine{}.text) << c.name;
    }
}

TEST(RuleFileLoader, ReadingAgainAfterTheFileIsGoneEmptiesTheRuleSet) {
    TempDir dir;
    dir.write("kamoku.txt", "[食費=ヤマダ]");
    AppHarness h(dir.path());
    h.app.load_kamoku_file();
    EXPECT_EQ(h.app.classify_shop("ヤマダ商店"), "食費");
    std::filesystem::remove(dir / "kamoku.txt");
    h.app.load_kamoku_file();
    EXPECT_TRUE(h.app.state().kamoku_data.empty());
    EXPECT_TRUE(has_line(h.out, "警告: " + path_in(dir, "kamoku.txt") + " が見つかりません"));
}

// --- keyword files ----------------------------------------------------------------------

TEST(KeywordLoaders, CommentOnlyShopFileKeepsDefaultsAndStatus) {
    TempDir dir;
    dir.write("shop_keywords.txt", "# only a comment\n");
    AppHarness h(dir.path());
    moricca::testing::AppAccess::state(h.app).shop_keywords = {"x"};
    h.dialogs.report(h.app.load_shop_keywords());
    EXPECT_EQ(h.app.state().shop_keywords, moricca::rules::SHOP_KEYWORDS_DEFAULT);
    EXPECT_TRUE(has_line(h.out, "警告: shop_keywords.txt は空です。デフォルト値を使用します。"));
    EXPECT_EQ(h.app.status().text, moricca::app::StatusLine{}.text);
}

TEST(KeywordLoaders, TotallingFileWithSectionsButNoKeywords) {
    TempDir dir;
    dir.write("totalling.txt", "支払\n[支出]\n[収入]\n");
    AppHarness h(dir.path());
    h.dialogs.report(h.app.load_totalling_keywords());
    EXPECT_EQ(h.app.state().payment_keywords, moricca::rules::PAYMENT_KEYWORDS_DEFAULT);
    EXPECT_EQ(h.app.state().income_keywords, moricca::rules::INCOME_KEYWORDS_DEFAULT);
    EXPECT_TRUE(has_line(
        h.out, "totalling.txtに[支出]キーワードが見つかりません。デフォルト値を使用します。"));
    EXPECT_EQ(h.app.status().text, moricca::app::StatusLine{}.text);
}

TEST(KeywordLoaders, UnreadableFilesShowAnErrorBoxAndFallBack) {
    TempDir dir;
    dir.write("shop_keywords.txt", "利用店名\n\xFF\n");
    std::filesystem::create_directory(dir / "totalling.txt");
    AppHarness h(dir.path());
    moricca::testing::AppAccess::state(h.app).shop_keywords = {"x"};
    moricca::testing::AppAccess::state(h.app).payment_keywords = {"x"};
    moricca::testing::AppAccess::state(h.app).income_keywords = {"x"};
    h.dialogs.report(h.app.load_shop_keywords());
    h.dialogs.report(h.app.load_totalling_keywords());
    EXPECT_EQ(h.app.state().shop_keywords, moricca::rules::SHOP_KEYWORDS_DEFAULT);
    EXPECT_EQ(h.app.state().payment_keywords, moricca::rules::PAYMENT_KEYWORDS_DEFAULT);
    EXPECT_EQ(h.app.state().income_keywords, moricca::rules::INCOME_KEYWORDS_DEFAULT);
    ASSERT_EQ(h.dialogs.messages.size(), 2u);
    EXPECT_EQ(h.dialogs.messages[0].kind, MessageKind::error);
    EXPECT_EQ(h.dialogs.messages[0].title, "エラー");
    EXPECT_TRUE(h.dialogs.messages[0].text.starts_with("shop_keywords.txtの読み込みに失敗: "));
    EXPECT_TRUE(h.dialogs.messages[1].text.starts_with("totalling.txtの読み込みに失敗: "));
    EXPECT_NE(h.out.str().find("shop_keywords.txtの読み込みエラー: "), std::string::npos);
    EXPECT_NE(h.out.str().find("totalling.txtの読み込みエラー: "), std::string::npos);
}

// --- key file -------------------------------------------------------------------------------

TEST(KeyFileLoader, OutcomesOnTheStatusLine) {
    struct Case {
        std::string content;
        std::string status;
        moricca::app::StatusKind colour;
    };
    const std::vector<Case> cases = {
        {"OPENAI_API_KEY=sk-1\n", "APIキーを読み込みました", moricca::app::StatusKind::success},
        {"\xEF\xBB\xBFGEMINI_API_KEY=g-1\n", "APIキーを読み込みました",
         moricca::app::StatusKind::success},
        {"GEMINI_API_KEY=g-1\nGEMINI_API_KEY=\n", "key.txtに有効なAPIキーが見つかりませんでした",
         moricca::app::StatusKind::notice},
        {"OPENAI_API_KEY =sk-1\n", "key.txtに有効なAPIキーが見つかりませんでした",
         moricca::app::StatusKind::notice},
        {"", "key.txtに有効なAPIキーが見つかりませんでした", moricca::app::StatusKind::notice},
    };
    for (const auto& c : cases) {
        TempDir dir;
        dir.write("key.txt", c.content);
        AppHarness h(dir.path());
        h.dialogs.report(h.app.load_key_file());
        EXPECT_EQ(h.app.status().text, c.status) << c.content;
        EXPECT_EQ(h.app.status().kind, c.colour) << c.content;
    }
}

TEST(KeyFileLoader, ByteOrderMarkIsSkippedBeforeThePrefix) {
    TempDir dir;
    dir.write("key.txt", "\xEF\xBB\xBFGEMINI_API_KEY=g-1\n");
    AppHarness h(dir.path());
    h.dialogs.report(h.app.load_key_file());
    EXPECT_EQ(h.app.state().api_keys.gemini, "g-1");
}

// Distinctive keys, then bytes that are not UTF-8: the lines before the bad bytes are
// taken, the read still fails, and no text anywhere shows a key.
TEST(KeyFileLoader, KeysNeverReachAnyMessage) {
    const std::string openai = "sk-DISTINCT-openai-7f3a9c";
    const std::string gemini = "AIza-DISTINCT-gemini-51e0";
    auto check_no_key = [&](const AppHarness& h) {
        std::vector<std::string> texts = {h.out.str(), h.err.str(), h.app.status().text};
        for (const auto& m : h.dialogs.messages) texts.push_back(m.title + m.text);
        for (const auto& text : texts) {
            EXPECT_EQ(text.find("DISTINCT"), std::string::npos) << text;
            EXPECT_EQ(text.find(openai), std::string::npos) << text;
            EXPECT_EQ(text.find(gemini), std::string::npos) << text;
        }
    };
    {
        TempDir dir;
        dir.write("key.txt", "OPENAI_API_KEY=" + openai + "\nGEMINI_API_KEY=" + gemini +
                                 "\nメモ \x82\xA0\x82\xA2\n");
        AppHarness h(dir.path());
        h.commands.start_up();
        EXPECT_EQ(h.app.state().api_keys.openai, openai);
        EXPECT_EQ(h.app.state().api_keys.gemini, gemini);
        ASSERT_EQ(h.dialogs.messages.size(), 1u);
        EXPECT_EQ(h.dialogs.messages[0].kind, MessageKind::error);
        EXPECT_TRUE(h.dialogs.messages[0].text.starts_with("key.txtの読み込みに失敗: "));
        EXPECT_EQ(h.app.status().text, "key.txtの読み込みエラー: " +
                                           h.dialogs.messages[0].text.substr(
                                               std::string("key.txtの読み込みに失敗: ").size()));
        EXPECT_EQ(h.app.status().kind, moricca::app::StatusKind::error);
        check_no_key(h);
    }
    {
        TempDir dir;
        dir.write("key.txt", "OPENAI_API_KEY=" + openai + "\nGEMINI_API_KEY=" + gemini + "\n");
        dir.write("shop_keywords.txt", "利用店名\n");
        AppHarness h(dir.path());
        h.commands.start_up();
        h.commands.reload_definition_files();
        EXPECT_EQ(h.app.state().api_keys.openai, openai);
        EXPECT_EQ(h.app.state().api_keys.gemini, gemini);
        check_no_key(h);
    }
}

TEST(KeyFileLoader, FolderInsteadOfFileKeepsTheKeys) {
    TempDir dir;
    std::filesystem::create_directory(dir / "key.txt");
    AppHarness h(dir.path());
    moricca::testing::AppAccess::state(h.app).api_keys = {"o", "g"};
    h.dialogs.report(h.app.load_key_file());
    EXPECT_EQ(h.app.state().api_keys.openai, "o");
    EXPECT_EQ(h.app.state().api_keys.gemini, "g");
    ASSERT_EQ(h.dialogs.messages.size(), 1u);
    EXPECT_TRUE(h.dialogs.messages[0].text.starts_with("key.txtの読み込みに失敗: "));
    EXPECT_TRUE(h.app.status().text.starts_with("key.txtの読み込みエラー: "));
}

// --- reload ---------------------------------------------------------------------------------

TEST(Reload, ReclassifiesAndRedrawsButKeepsTheKeys) {
    TempDir dir;
    dir.write("kamoku.txt", "[食費=ヤマダ]\n");
    dir.write("key.txt", "GEMINI_API_KEY=g-1\n");
    AppHarness h(dir.path());
    h.commands.start_up();
    put_dataset(h.app, "明細", {"日付", "摘要", "金額"},
                {{"2024/01/05", "ヤマダ商店", "100"}, {"2024/01/06", "光回線", "200"}});
    h.app.render_table();
    EXPECT_EQ(h.app.sheet().cell(0, 0), "🍴 食費");
    EXPECT_EQ(h.app.sheet().cell(1, 0), "未分類");

    dir.write("kamoku.txt", "[通信費=光回線]\n[食費=ヤマダ]\n");
    dir.write("kamokuset.txt", "[支出]\n通信費=☎\n");
    dir.write("key.txt", "GEMINI_API_KEY=g-2\n");
    h.out.str("");
    h.commands.reload_definition_files();

    EXPECT_TRUE(h.out.str().starts_with("定義ファイルを再読み込みします...\n"));
    EXPECT_EQ(h.app.sheet().cell(0, 0), "食費");
    EXPECT_EQ(h.app.sheet().cell(1, 0), "☎ 通信費");
    EXPECT_EQ(h.app.status().text, "「明細」を表示中 (2行, 2行分類済み)");
    EXPECT_EQ(h.app.status().kind, moricca::app::StatusKind::success);
    EXPECT_EQ(h.app.state().api_keys.gemini, "g-1");
}

TEST(Reload, WithoutDatasetShowsTheReloadMessage) {
    TempDir dir;
    dir.write("shop_keywords.txt", "\xFF");
    AppHarness h(dir.path());
    h.commands.reload_definition_files();
    EXPECT_EQ(h.app.status().text,
              "定義ファイル (keywords, totalling, kamoku) を再読み込みしました");
    EXPECT_EQ(h.app.status().kind, moricca::app::StatusKind::success);
    // The failing keyword file shows its box and the reload carries on.
    ASSERT_EQ(h.dialogs.messages.size(), 1u);
    EXPECT_NE(h.out.str().find("警告: " + path_in(dir, "kamoku.txt") + " が見つかりません"),
              std::string::npos);
}

// --- classification helpers ---------------------------------------------------------------

TEST(UnclassifiedShops, DistinctNamesByTheRuleSet) {
    TempDir dir;
    AppHarness h(dir.path());
    EXPECT_TRUE(h.app.extract_unclassified_shops().empty());
    moricca::testing::AppAccess::state(h.app).current_dataset = "無い";
    EXPECT_TRUE(h.app.extract_unclassified_shops().empty());

    moricca::testing::AppAccess::state(h.app).shop_keywords = moricca::rules::SHOP_KEYWORDS_DEFAULT;
    moricca::testing::AppAccess::state(h.app).kamoku_data["食費"].push_back("ヤマダ");
    moricca::testing::AppAccess::state(h.app).kamoku_data["未分類"].push_back("青空");
    put_dataset(h.app, "明細", {"日付", "摘要", "科目"},
                {{"1", "ヤマダ商店", "食費"},
                 {"2", "みどり薬局", "医療費"},
                 {"3", " ", ""},
                 {"4", "みどり薬局", ""},
                 {"5", "みどり 薬局", ""},
                 {"6", "青空書店", ""},
                 {"7", "", ""}});
    auto shops = h.app.extract_unclassified_shops();
    std::sort(shops.begin(), shops.end());
    // Row 7 has no 摘要 cell, so its first visible cell "7" is its shop name.
    std::vector<std::string> expected = {" ", "7", "みどり 薬局", "みどり薬局", "青空書店"};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(shops, expected);
}

TEST(ClassificationHelpers, ShopNameUsesTheKeywordsInUse) {
    TempDir dir;
    AppHarness h(dir.path());
    moricca::testing::AppAccess::state(h.app).shop_keywords = {"利用店名"};
    moricca::statements::Table data{{"2024/01/05", "カフェ", "摘要欄"}};
    EXPECT_EQ(h.app._get_shop_name_from_row(data, 0, {"日付", "ご利用店名", "摘要"}), "カフェ");
    moricca::testing::AppAccess::state(h.app).shop_keywords = moricca::rules::SHOP_KEYWORDS_DEFAULT;
    EXPECT_EQ(h.app._get_shop_name_from_row(data, 0, {"日付", "ご利用店名", "摘要"}), "摘要欄");
}

}  // namespace
