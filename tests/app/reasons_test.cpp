#include "app/reasons.hpp"

#include <curl/curl.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "ai/client.hpp"
#include "ai/http_client.hpp"
#include "datasets/project_file.hpp"
#include "rules/rule_writes.hpp"
#include "statements/csv_reader.hpp"
#include "text/file_lock.hpp"
#include "text/files.hpp"
#include "text/json.hpp"
#include "text/unicode.hpp"

namespace moricca::app {
namespace {

using text::FileError;
using Problem = datasets::ProjectError::Problem;

TEST(Reason, CoreFailuresReadInJapanese) {
    struct Case {
        std::exception_ptr failure;
        std::string expected;
    };
    auto as_ptr = [](auto failure) { return std::make_exception_ptr(failure); };
    const std::vector<Case> cases = {
        {as_ptr(FileError(FileError::Kind::system, "/d/a.csv", ENOENT)),
         "ファイルまたはフォルダーが見つかりません: 「/d/a.csv」"},
        {as_ptr(FileError(FileError::Kind::system, "/d/a.csv", EACCES)),
         "アクセスが許可されていません: 「/d/a.csv」"},
        {as_ptr(FileError(FileError::Kind::system, "/d/x", ENOSPC)),
         "ディスクの空き容量が足りません: 「/d/x」"},
        {as_ptr(FileError(FileError::Kind::system, "/d/x", 9999)),
         "システムエラー (番号 9999): 「/d/x」"},
        {as_ptr(FileError(FileError::Kind::not_utf8, "/d/k.txt")),
         "UTF-8のテキストとして読めません: 「/d/k.txt」"},
        {as_ptr(FileError(FileError::Kind::not_utf8, "/d/k.txt").at(3, 47)),
         "UTF-8のテキストとして読めません (3行目, 先頭から47バイト目): 「/d/k.txt」"},
        {as_ptr(FileError(FileError::Kind::not_regular, "/d/fifo")),
         "通常のファイルではありません: 「/d/fifo」"},
        {as_ptr(FileError(FileError::Kind::read_only, "/d/kamoku.txt")),
         "読み取り専用のファイルなので置き換えません: 「/d/kamoku.txt」"},
        {as_ptr(statements::CsvError(131072)), "131072文字を超える長さのセルがあります"},
        {as_ptr(statements::CsvError(statements::CsvError::Limit::row_cells, 100000)),
         "100000個を超えるセルが並んだ行があります"},
        {as_ptr(datasets::ProjectError(Problem::top_not_object)),
         "プロジェクトファイルの形式ではありません (全体がJSONオブジェクトではありません)"},
        {as_ptr(datasets::ProjectError(Problem::not_a_project)),
         "プロジェクトファイルではありません (\"datasets\" も \"version\" もありません)"},
        {as_ptr(datasets::ProjectError(Problem::headers_missing, "明細")),
         "データセット「明細」に \"headers\" がありません"},
        {as_ptr(datasets::ProjectError(Problem::syntax, {}, {}, 12)),
         "JSONとして読めません (先頭から12バイト目)"},
        {as_ptr(text::JsonDepthError(256)), "JSONの入れ子が深すぎます (256段まで)"},
        {as_ptr(ai::HttpError(401, "https://h/p")),
         "HTTP 401: 認証に失敗しました。APIキーを確認してください (https://h/p)"},
        {as_ptr(ai::HttpError(418, "https://h/p")),
         "HTTP 418: リクエストが受け付けられませんでした (https://h/p)"},
        {as_ptr(ai::HttpError(599, "https://h/p")),
         "HTTP 599: サービスの側でエラーが起きました (https://h/p)"},
        {as_ptr(ai::HttpError("ローカルAIサーバーが起動していません")),
         "ローカルAIサーバーが起動していません"},
        {as_ptr(ai::AiError("AIの応答からJSON形式を検出できませんでした")),
         "AIの応答からJSON形式を検出できませんでした"},
        {as_ptr(text::LockTimeout("/d/kamoku.txt", std::chrono::milliseconds(5000))),
         "別のプログラムが「/d/kamoku.txt」を変更中です (5秒待ちました)。"
         "しばらくしてからもう一度お試しください"},
        {as_ptr(rules::ReadBackError({{"食費", "[x=y"}, {"x", ""}})),
         "書き込むと読み戻したルールが変わるため、何も書き込みませんでした: "
         "食費「[x=y」、科目「x」"},
        {as_ptr(rules::ReadBackError(std::vector<rules::RulePattern>(7, {"a", "b"}))),
         "書き込むと読み戻したルールが変わるため、何も書き込みませんでした: "
         "a「b」、a「b」、a「b」、a「b」、a「b」 ほか2件"},
        {as_ptr(std::length_error("x")), "データが大きすぎて扱えません"},
        {as_ptr(std::runtime_error("odd")), "予期しないエラーが発生しました (odd)"},
        {as_ptr(42), "不明なエラー"},
    };
    for (const Case& c : cases) EXPECT_EQ(reason(c.failure), c.expected);
}

// The HTTPS client's failures, from libcurl's result codes, in the user's words:
// the host only, never the path, the query or credentials.
TEST(Reason, NetworkFailuresNameTheHostOnly) {
    const std::string host = "generativelanguage.googleapis.com";
    const std::pair<CURLcode, std::string> cases[] = {
        {CURLE_COULDNT_RESOLVE_HOST, "サーバー " + host + " に接続できません (名前解決に失敗)"},
        {CURLE_COULDNT_RESOLVE_PROXY,
         "サーバー " + host + " に接続できません (プロキシの名前解決に失敗)"},
        {CURLE_COULDNT_CONNECT,
         "サーバー " + host + " に接続できません (接続が拒否されたか、到達できません)"},
        {CURLE_OPERATION_TIMEDOUT, "サーバー " + host + " に接続できません (タイムアウト)"},
        {CURLE_PEER_FAILED_VERIFICATION,
         "サーバー " + host + " に接続できません (証明書を検証できません)"},
        {CURLE_SSL_CONNECT_ERROR,
         "サーバー " + host + " に接続できません (暗号化通信を確立できません)"},
        {CURLE_UNSUPPORTED_PROTOCOL,
         "サーバー " + host + " に接続できません (HTTPSのアドレスではありません)"},
        {CURLE_RECV_ERROR, "サーバー " + host + " との通信が途中で切れました"},
        {CURLE_GOT_NOTHING, "サーバー " + host + " との通信が途中で切れました"},
        {CURLE_URL_MALFORMAT, "送信先のアドレスを読めません"},
        {CURLE_ABORTED_BY_CALLBACK, "キャンセルされました"},
        {CURLE_TOO_MANY_REDIRECTS, "サーバー " + host + " との通信に失敗しました (エラー番号 47)"},
    };
    for (const auto& [code, expected] : cases)
        EXPECT_EQ(reason(ai::HttpError(ai::http_failure(code), host, code)), expected) << code;

    EXPECT_EQ(reason(ai::HttpError(ai::HttpFailure::idle, host, 120)),
              "サーバー " + host + " から応答がありません (120秒間データを受信しませんでした)");
    EXPECT_EQ(reason(ai::HttpError(ai::HttpFailure::too_large, "[::1]", 256)),
              "サーバー [::1] からの応答が大きすぎます (256 MBを超えました)");
    EXPECT_EQ(reason(ai::HttpError(ai::HttpFailure::resolve, "")),
              "サーバーに接続できません (名前解決に失敗)");
}

// A real failed request: the address's path, query and credentials stay out.
TEST(Reason, FailedRequestShowsNeitherPathNorCredentials) {
    ai::HttpOptions options;
    options.idle_timeout_seconds = 5;
    try {
        ai::https_post("https://user:secret@127.0.0.1:1/v1/models?key=abc", {}, "{}", options);
        ADD_FAILURE() << "the request did not fail";
    } catch (const std::exception& e) {
        EXPECT_EQ(reason(e),
                  "サーバー 127.0.0.1 に接続できません (接続が拒否されたか、到達できません)");
    }
}

// Names and messages from outside can be megabytes long; the reason shows a bounded
// start of them.
TEST(Reason, LongTextsFromOutsideAreCut) {
    const std::string huge(3 << 20, 'n');
    const std::vector<std::exception_ptr> failures = {
        std::make_exception_ptr(datasets::ProjectError(Problem::headers_missing, huge)),
        std::make_exception_ptr(datasets::ProjectError(Problem::nested_too_deeply, "a", huge)),
        std::make_exception_ptr(ai::HttpError(huge)),
        std::make_exception_ptr(ai::AiError("AIからの応答が不正です: " + huge)),
        std::make_exception_ptr(std::runtime_error(huge)),
        std::make_exception_ptr(FileError(FileError::Kind::system, "/d/" + huge, ENOENT)),
    };
    for (const auto& failure : failures) {
        std::string text = reason(failure);
        EXPECT_LE(text::code_point_count(text), text::MAX_SHOWN_CODE_POINTS + 5);
        EXPECT_TRUE(text.ends_with("nnn…(省略)")) << text.substr(0, 60);
    }
}

// The reader's own message quotes what it read (here a key); the user's text never does.
TEST(Reason, JsonErrorsSayWhereWithoutQuoting) {
    const std::string key = "sk-SECRET-1234567890";
    try {
        [[maybe_unused]] auto parsed = nlohmann::json::parse("{\"a\":\"" + key + "\x01\"}");
        FAIL();
    } catch (const nlohmann::json::exception& e) {
        ASSERT_NE(std::string(e.what()).find("SECRET"), std::string::npos);
        std::string text = reason(e);
        EXPECT_TRUE(text.starts_with("JSONとして読めません (先頭から")) << text;
        EXPECT_EQ(text.find("SECRET"), std::string::npos) << text;
        EXPECT_TRUE(text::is_valid_utf8(text));
    }
}

}  // namespace
}  // namespace moricca::app
