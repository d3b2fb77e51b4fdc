// The pure readers of the symbol, keyword and key files.
#include <gtest/gtest.h>

#include "rules/key_file.hpp"
#include "rules/keywords.hpp"
#include "rules/symbols.hpp"
#include "support/scripted_dialogs.hpp"
#include "text/files.hpp"
#include "text/unicode.hpp"

using namespace moricca::rules;
using Pairs = std::vector<std::pair<std::string, std::string>>;

namespace {

Pairs pairs_of(const moricca::text::OrderedMap<std::string>& map) {
    return Pairs(map.begin(), map.end());
}

// --- kamokuset.txt ---------------------------------------------------------------

TEST(SymbolFile, SectionsGiveGroups) {
    auto file = parse_symbol_file("[支出]\n食費=🍴\n[収入]\n売上高=💰\n");
    EXPECT_EQ(pairs_of(file.symbols), (Pairs{{"食費", "🍴"}, {"売上高", "💰"}}));
    EXPECT_EQ(pairs_of(file.types), (Pairs{{"食費", "expense"}, {"売上高", "income"}}));
    EXPECT_TRUE(is_income_kamoku(file.types, "売上高"));
    EXPECT_FALSE(is_income_kamoku(file.types, "食費"));
    EXPECT_FALSE(is_income_kamoku(file.types, "雑収入"));
}

TEST(SymbolFile, TableOfLines) {
    struct Case {
        std::string text;
        Pairs symbols;
        Pairs types;
    };
    const std::vector<Case> cases = {
        {"", {}, {}},
        {"# only\n[支出]\n[収入]\n[集計外]\n[未分類]\n", {}, {}},
        {"食費=🍴\n[支出]\n通信費=📡", {{"食費", "🍴"}, {"通信費", "📡"}}, {{"通信費", "expense"}}},
        {"[支出]\n[経費]\n交通費=🚃", {{"交通費", "🚃"}}, {{"交通費", "expense"}}},
        {"[支出]\n食費=🍴\n[収入]\n食費=🍽\n通信費=📡",
         {{"食費", "🍽"}, {"通信費", "📡"}},
         {{"食費", "income"}, {"通信費", "income"}}},
        {" \u3000食費 = 🍴\u3000\n食費2=\n# 食費3=x\n", {{"食費", "🍴"}, {"食費2", ""}}, {}},
        {"式=a=b\n=x\nただの行\n", {{"式", "a=b"}, {"", "x"}}, {}},
        {"[集計外]\nカード引落=・\r\n[未分類]\r未分類=❓",
         {{"カード引落", "・"}, {"未分類", "❓"}},
         {{"カード引落", "excluded"}, {"未分類", "unclassified"}}},
        {" [支出] \n食費=🍴", {{"食費", "🍴"}}, {{"食費", "expense"}}},
    };
    for (const auto& c : cases) {
        auto file = parse_symbol_file(c.text);
        EXPECT_EQ(pairs_of(file.symbols), c.symbols) << c.text;
        EXPECT_EQ(pairs_of(file.types), c.types) << c.text;
    }
}

TEST(SymbolFile, CountsGroups) {
    auto file = parse_symbol_file("[支出]\na=1\nb=2\n[収入]\nc=3\n[集計外]\nd=4\n[未分類]\ne=5");
    EXPECT_EQ(count_of_type(file.types, KAMOKU_TYPE_EXPENSE), 2u);
    EXPECT_EQ(count_of_type(file.types, KAMOKU_TYPE_INCOME), 1u);
    EXPECT_EQ(count_of_type(file.types, KAMOKU_TYPE_EXCLUDED), 1u);
    EXPECT_EQ(count_of_type(file.types, KAMOKU_TYPE_UNCLASSIFIED), 1u);
}

// --- shop_keywords.txt / totalling.txt -----------------------------------------------

TEST(ShopKeywordFile, CommentsAndBlankLinesSkipped) {
    EXPECT_EQ(parse_shop_keywords("# 列名\n\n利用店名\n摘要\n"),
              (std::vector<std::string>{"利用店名", "摘要"}));
    EXPECT_EQ(parse_shop_keywords("\u3000利用店名\u3000\r\n利用店名\r #x\n"),
              (std::vector<std::string>{"利用店名", "利用店名"}));
    EXPECT_TRUE(parse_shop_keywords("# a\n\n  \n").empty());
}

TEST(TotallingFile, TableOfCases) {
    struct Case {
        std::string text;
        std::vector<std::string> payment;
        std::vector<std::string> income;
    };
    const std::vector<Case> cases = {
        {"支払\n[支出]\n出金\n", {"出金"}, {}},
        {"[支出]\nご利用金額\n", {"ご利用金額"}, {}},
        {"[支出]\n[収入]\n", {}, {}},
        {"[支出]\n[集計外]\n支払\n", {"[集計外]", "支払"}, {}},
        {"[支出]\n支払\n[収入]\n入金\n# x\n\n[支出]\n出金\n[収入]\nお預り",
         {"支払", "出金"},
         {"入金", "お預り"}},
        {" [収入] \n\u3000入金\u3000", {}, {"入金"}},
    };
    for (const auto& c : cases) {
        auto keywords = parse_totalling_keywords(c.text);
        EXPECT_EQ(keywords.payment, c.payment) << c.text;
        EXPECT_EQ(keywords.income, c.income) << c.text;
    }
}

TEST(KeywordDefaults, BuiltInLists) {
    EXPECT_EQ(PAYMENT_KEYWORDS_DEFAULT, (std::vector<std::string>{"支払", "支出", "出金"}));
    EXPECT_EQ(INCOME_KEYWORDS_DEFAULT, (std::vector<std::string>{"入金", "収入", "お預り"}));
    EXPECT_EQ(format_keyword_list({"支払", "出金"}), "['支払', '出金']");
    EXPECT_EQ(format_keyword_list({}), "[]");
}

// --- key.txt -------------------------------------------------------------------------

TEST(KeyFile, TableOfCases) {
    struct Case {
        std::string text;
        std::string openai;
        std::string gemini;
    };
    const std::vector<Case> cases = {
        {"OPENAI_API_KEY=sk-1\nGEMINI_API_KEY=g-1\n", "sk-1", "g-1"},
        {"OPENAI_API_KEY =sk-1\n", "old-o", "old-g"},
        {"OPENAI_API_KEY= sk-1 \u3000\n", "sk-1", "old-g"},
        {"GEMINI_API_KEY=a\nGEMINI_API_KEY=\n", "old-o", ""},
        {"GEMINI_API_KEY=a=b==\n", "old-o", "a=b=="},
        {"openai_api_key=x\n# OPENAI_API_KEY=y\nメモ\n", "old-o", "old-g"},
        {"  OPENAI_API_KEY=z\r\nGEMINI_API_KEY=w\rGEMINI_API_KEY=v", "z", "v"},
    };
    for (const auto& c : cases) {
        ApiKeys keys{"old-o", "old-g"};
        apply_key_file(c.text, keys);
        EXPECT_EQ(keys.openai, c.openai) << c.text;
        EXPECT_EQ(keys.gemini, c.gemini) << c.text;
    }
}

// The local model's lines follow the key lines' rules; a file without them sets
// nothing else.
TEST(KeyFile, LocalModelAndBatchSizeLines) {
    struct Case {
        std::string text;
        ApiKeys expected;
    };
    const ApiKeys old{"old-o", "old-g", "old-l", "old-base", "old-model", "old-size"};
    const std::vector<Case> cases = {
        {"OPENAI_API_KEY=sk-1\nGEMINI_API_KEY=g-1\n",
         {"sk-1", "g-1", "old-l", "old-base", "old-model", "old-size"}},
        {"LOCAL_API_BASE=http://127.0.0.1:11434/v1\nLOCAL_MODEL= llama3.1:8b \n"
         "LOCAL_API_KEY=lk=1\nAI_BATCH_SIZE=120\n",
         {"old-o", "old-g", "lk=1", "http://127.0.0.1:11434/v1", "llama3.1:8b", "120"}},
        {"local_model=x\nLOCAL_MODEL =y\n# AI_BATCH_SIZE=5\n", old},
        {"\u3000LOCAL_MODEL=a\rLOCAL_MODEL=\r\nAI_BATCH_SIZE=abc",
         {"old-o", "old-g", "old-l", "old-base", "", "abc"}},
    };
    for (const auto& c : cases) {
        ApiKeys keys = old;
        apply_key_file(c.text, keys);
        EXPECT_EQ(keys.openai, c.expected.openai) << c.text;
        EXPECT_EQ(keys.gemini, c.expected.gemini) << c.text;
        EXPECT_EQ(keys.local, c.expected.local) << c.text;
        EXPECT_EQ(keys.local_api_base, c.expected.local_api_base) << c.text;
        EXPECT_EQ(keys.local_model, c.expected.local_model) << c.text;
        EXPECT_EQ(keys.ai_batch_size, c.expected.ai_batch_size) << c.text;
    }
    ApiKeys named;
    named.local_api_base = "http://localhost:8080/v1";
    EXPECT_FALSE(named.has_local_model());
    named.local_model = "m";
    EXPECT_TRUE(named.has_local_model());
}

// Keys from the lines before the first byte that is not UTF-8 keep their new values;
// the line with the bad byte and everything after it are not used.
TEST(KeyFile, LinesBeforeABadByteAreApplied) {
    struct Case {
        std::string bytes;
        std::string openai;
        std::string gemini;
        std::size_t line;  // 0: the whole file is UTF-8
        std::string before_bad_byte;
    };
    const std::vector<Case> cases = {
        {"OPENAI_API_KEY=new\nGEMINI_API_KEY=g\xFF\n", "new", "old-g", 2,
         "OPENAI_API_KEY=new\nGEMINI_API_KEY=g"},
        {"\xEF\xBB\xBFGEMINI_API_KEY=g1\r\nOPENAI_API_KEY=o1\rmemo \xC3(\nGEMINI_API_KEY=g2\n",
         "o1", "g1", 3, "\xEF\xBB\xBFGEMINI_API_KEY=g1\r\nOPENAI_API_KEY=o1\rmemo "},
        {"OPENAI_API_KEY=\xFF", "old-o", "old-g", 1, "OPENAI_API_KEY="},
        {"\xFFOPENAI_API_KEY=x\n", "old-o", "old-g", 1, ""},
        {"OPENAI_API_KEY=a\nOPENAI_API_KEY=b\xE3\x81", "a", "old-g", 2,
         "OPENAI_API_KEY=a\nOPENAI_API_KEY=b"},
        {"GEMINI_API_KEY=g\r\n\n\r\xFF", "old-o", "g", 4, "GEMINI_API_KEY=g\r\n\n\r"},
        {"OPENAI_API_KEY=o\nGEMINI_API_KEY=\n", "o", "", 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        ApiKeys keys{"old-o", "old-g"};
        auto where = apply_key_file_bytes(c.bytes, keys);
        EXPECT_EQ(keys.openai, c.openai);
        EXPECT_EQ(keys.gemini, c.gemini);
        if (c.line == 0) {
            EXPECT_FALSE(where);
            continue;
        }
        ASSERT_TRUE(where);
        EXPECT_EQ(where->line, c.line);
        EXPECT_EQ(where->offset, c.before_bad_byte.size());
    }
}

TEST(KeyFile, ReadErrorNamesThePlaceAndKeepsEarlierKeys) {
    moricca::testing::TempDir dir;
    const std::string secret = "sk-\xFFsecret";
    auto path = dir.write("key.txt", "GEMINI_API_KEY=g-new\n# memo\nOPENAI_API_KEY=" + secret);
    ApiKeys keys{"old-o", "old-g"};
    try {
        read_key_file(path, keys);
        ADD_FAILURE() << "no error";
    } catch (const moricca::text::FileError& e) {
        const std::string message = e.what();
        EXPECT_EQ(e.kind(), moricca::text::FileError::Kind::not_utf8);
        EXPECT_EQ(e.line(), 3u);
        EXPECT_EQ(e.byte(), 47u);
        EXPECT_EQ(message.find("sk-"), std::string::npos) << message;
        EXPECT_TRUE(moricca::text::is_valid_utf8(message)) << message;
    }
    EXPECT_EQ(keys.gemini, "g-new");
    EXPECT_EQ(keys.openai, "old-o");

    ApiKeys untouched{"old-o", "old-g"};
    EXPECT_THROW(read_key_file(dir / "missing.txt", untouched), moricca::text::FileError);
    EXPECT_THROW(read_key_file(dir.path(), untouched), moricca::text::FileError);
    EXPECT_EQ(untouched.openai, "old-o");
    EXPECT_EQ(untouched.gemini, "old-g");

    path = dir.write("key.txt", "OPENAI_API_KEY=o\r\n");
    read_key_file(path, keys);
    EXPECT_EQ(keys.openai, "o");
}

TEST(KeyFile, RedactsEveryKeyValueEvenFromBytesThatAreNotUtf8) {
    const std::string content =
        "OPENAI_API_KEY=sk-secret-123\nGEMINI_API_KEY=gem\xFFsecret\nGEMINI_API_KEY=sk-secret\n";
    EXPECT_EQ(redact_keys("a sk-secret-123 b gem\xFFsecret c sk-secret d", content),
              "a *** b *** c *** d");
    EXPECT_EQ(redact_keys("nothing here", content), "nothing here");
    EXPECT_EQ(redact_keys("x", "OPENAI_API_KEY=\n"), "x");
}

TEST(KeyFile, RedactsTheLocalKeyButNotTheLocalAddressOrModel) {
    const std::string content =
        "LOCAL_API_BASE=http://127.0.0.1:8080/v1\nLOCAL_MODEL=qwen\nLOCAL_API_KEY=loc-key-7\n";
    EXPECT_EQ(redact_keys("http://127.0.0.1:8080/v1 qwen loc-key-7", content),
              "http://127.0.0.1:8080/v1 qwen ***");
}

TEST(KeyFile, AKeyThatContainsAnotherIsHiddenWholeInEitherOrder) {
    for (const char* content : {"OPENAI_API_KEY=sk-secret\nGEMINI_API_KEY=sk-secret-123\n",
                                "OPENAI_API_KEY=sk-secret-123\nGEMINI_API_KEY=sk-secret\n"}) {
        EXPECT_EQ(redact_keys("a sk-secret-123 b", content), "a *** b") << content;
        EXPECT_EQ(redact_keys("a sk-secret b", content), "a *** b") << content;
    }
}

// A file that is not UTF-8 is cleaned with its raw lines; their indentation and
// trailing blanks may be any white space the loader would strip.
TEST(KeyFile, RedactsIndentedKeyLinesThatAreNotUtf8) {
    const std::string key = "sk-\xFF\xFEkey";
    for (std::string blank : {" ", "\t", "\u3000", "\u00A0", "\u3000 \u2003"}) {
        for (const char* prefix : {"OPENAI_API_KEY=", "GEMINI_API_KEY="}) {
            const std::string content =
                "# \xFF\n" + blank + prefix + blank + key + blank + "\r\nmemo\n";
            EXPECT_EQ(redact_keys("a " + key + " b", content), "a *** b")
                << "blank " << blank << " " << prefix;
        }
    }
}

}  // namespace
