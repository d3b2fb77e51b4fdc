/*
 * Turns a caught exception into the Japanese text a user reads. reason() hands the exception to
 * unbounded_reason(), which finds the concrete type through a chain of dynamic_casts and passes
 * the types with more detail to a helper that switches over the kind, failure or problem they
 * carry. The first cast that matches wins, so a derived type has to be tested before its base. The
 * finished text is repaired to valid UTF-8 and shortened in one place, which lets the helpers
 * insert names and paths of any length. Nothing is kept between calls.
 */
#include "app/reasons.hpp"

#include <cerrno>
#include <new>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <utility>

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

// On POSIX the path's bytes go in unchanged and need not be UTF-8; reason() repairs the whole
// sentence afterwards.
std::string quoted(const std::filesystem::path& path) { return "「" + path.string() + "」"; }

// The phrases carry no path and no closing mark, because file_reason() appends ": " and the path
// to them.
std::string errno_reason(int error) {
    switch (error) {
        case ENOENT:
            return "ファイルまたはフォルダーが見つかりません";
        case EACCES:
        case EPERM:
            return "アクセスが許可されていません";
        case EISDIR:
            return "ファイルではなくフォルダーです";
        case ENOTDIR:
            return "パスの途中にフォルダーではないものがあります";
        case ENOSPC:
            return "ディスクの空き容量が足りません";
        case EDQUOT:
            return "ディスクの使用量の上限に達しています";
        case EROFS:
            return "読み取り専用の場所です";
        case ENAMETOOLONG:
            return "ファイル名が長すぎます";
        case ELOOP:
            return "シンボリックリンクが循環しているか、多すぎます";
        case EIO:
            return "ディスクの読み書きに失敗しました";
        case EMFILE:
        case ENFILE:
            return "開いているファイルが多すぎます";
        case ENOMEM:
            return "メモリが足りません";
        case EBUSY:
        case ETXTBSY:
            return "ファイルが使用中です";
        case EEXIST:
            return "同じ名前のファイルが既にあります";
        case EXDEV:
            return "別のディスクをまたいで置き換えられません";
        case EINVAL:
            return "この場所では扱えない操作です";
        // A number without a phrase stays visible for a report: 9999 gives "システムエラー (番号 9999)".
        default:
            return "システムエラー (番号 " + std::to_string(error) + ")";
    }
}

// Builds the sentence from the error's kind; only the system kind goes on to the errno phrases
// below the switch.
std::string file_reason(const text::FileError& e) {
    switch (e.kind()) {
        case text::FileError::Kind::not_utf8:
            if (e.line() == 0) return "UTF-8のテキストとして読めません: " + quoted(e.path());
            return "UTF-8のテキストとして読めません (" + std::to_string(e.line()) +
                   "行目, 先頭から" + std::to_string(e.byte()) + "バイト目): " + quoted(e.path());
        case text::FileError::Kind::not_regular:
            return "通常のファイルではありません: " + quoted(e.path());
        case text::FileError::Kind::read_only:
            return "読み取り専用のファイルなので置き換えません: " + quoted(e.path());
        // Leaves the switch on purpose, since the error number rather than the kind decides this
        // text. Having no default lets a compiler warn when a new kind lacks a case.
        case text::FileError::Kind::system:
            break;
    }
    return errno_reason(e.error_number()) + ": " + quoted(e.path());
}

// Looks for an exact match first and falls back to a phrase for the range, so every status gets
// some text.
std::string status_phrase(long status) {
    static const std::pair<long, const char*> PHRASES[] = {
        {400, "リクエストが受け付けられませんでした"},
        {401, "認証に失敗しました。APIキーを確認してください"},
        {402, "支払いが必要です"},
        {403, "アクセスが拒否されました"},
        {404, "送信先が見つかりません。モデル名を確認してください"},
        {408, "サーバーが待ちきれずに接続を切りました"},
        {413, "送信する内容が大きすぎます"},
        {429, "呼び出しが多すぎるか、利用の上限に達しています"},
        {500, "サービスの内部でエラーが起きました"},
        {502, "サービスの中継でエラーが起きました"},
        {503, "サービスが一時的に利用できません"},
        {504, "サービスの応答が間に合いませんでした"},
    };
    for (const auto& [code, phrase] : PHRASES)
        if (code == status) return phrase;
    // The split is at 500: an unlisted 418 reads as a request that was not accepted, an unlisted
    // 520 as an error on the service's side. Anything below 400 that gets here also takes the
    // first phrase.
    return status < 500 ? "リクエストが受け付けられませんでした"
                        : "サービスの側でエラーが起きました";
}

// "サーバー example.com " before a phrase, or "サーバー" when the host is unknown.
std::string server(const std::string& host) {
    // The trailing space separates a Latin host name from the Japanese particle that the callers
    // append directly.
    return host.empty() ? "サーバー" : "サーバー " + host + " ";
}

// The meaning of e.number() depends on the failure: seconds for idle, megabytes for too_large and
// an error number for other. A new case must use the unit its thrower stores.
std::string http_reason(const ai::HttpError& e) {
    using ai::HttpFailure;
    const std::string at = server(e.host());
    switch (e.failure()) {
        case HttpFailure::status:
            return "HTTP " + std::to_string(e.status()) + ": " + status_phrase(e.status()) + " (" +
                   e.url() + ")";
        // Here what() itself is shown to the user, so whoever raises this failure must word it for
        // them.
        case HttpFailure::text:
            return e.what();
        case HttpFailure::cancelled:
            return ai::CANCELLED_TEXT;
        case HttpFailure::setup:
            return "通信の準備ができませんでした";
        case HttpFailure::bad_address:
            return "送信先のアドレスを読めません";
        case HttpFailure::not_allowed:
            return at + "に接続できません (HTTPSのアドレスではありません)";
        case HttpFailure::resolve:
            return at + "に接続できません (名前解決に失敗)";
        case HttpFailure::proxy_resolve:
            return at + "に接続できません (プロキシの名前解決に失敗)";
        case HttpFailure::refused:
            return at + "に接続できません (接続が拒否されたか、到達できません)";
        case HttpFailure::connect_timeout:
            return at + "に接続できません (タイムアウト)";
        case HttpFailure::certificate:
            return at + "に接続できません (証明書を検証できません)";
        case HttpFailure::tls:
            return at + "に接続できません (暗号化通信を確立できません)";
        case HttpFailure::broken:
            return at + "との通信が途中で切れました";
        case HttpFailure::idle:
            return at + "から応答がありません (" + std::to_string(e.number()) +
                   "秒間データを受信しませんでした)";
        case HttpFailure::too_large:
            return at + "からの応答が大きすぎます (" + std::to_string(e.number()) +
                   " MBを超えました)";
        // Shares the general sentence after the switch, which keeps the error number as the only
        // clue to the cause.
        case HttpFailure::other:
            break;
    }
    return at + "との通信に失敗しました (エラー番号 " + std::to_string(e.number()) + ")";
}

std::string project_reason(const datasets::ProjectError& e) {
    using Problem = datasets::ProjectError::Problem;
    // Built before the switch because most dataset cases begin with it; the cases about the whole
    // file leave it unused.
    const std::string name = "データセット「" + e.dataset() + "」";
    switch (e.problem()) {
        case Problem::byte_order_mark:
            return "ファイルの先頭にバイト順マーク(BOM)があります";
        case Problem::not_utf8:
            return "UTF-8のテキストではありません";
        case Problem::syntax:
            return "JSONとして読めません (先頭から" + std::to_string(e.position()) + "バイト目)";
        case Problem::top_not_object:
            return "プロジェクトファイルの形式ではありません "
                   "(全体がJSONオブジェクトではありません)";
        case Problem::not_a_project:
            return "プロジェクトファイルではありません (\"datasets\" も \"version\" もありません)";
        case Problem::datasets_not_object:
            return "\"datasets\" がJSONオブジェクトではありません";
        case Problem::record_not_object:
            return name + "がJSONオブジェクトではありません";
        case Problem::headers_missing:
            return name + "に \"headers\" がありません";
        case Problem::headers_invalid:
            return name + "の \"headers\" が文字列のリストではありません";
        case Problem::data_missing:
            return name + "に \"data\" がありません";
        case Problem::data_invalid:
            return name + "の \"data\" が文字列のリストのリストではありません";
        case Problem::nested_too_deeply:
            return name + "の「" + e.member() + "」の入れ子が深すぎます";
        // The name itself is left out here, as its bytes are what cannot be shown as text.
        case Problem::name_not_utf8:
            return "UTF-8ではないデータセット名があります";
        case Problem::text_not_utf8:
            return name + "にUTF-8ではないテキストがあります";
    }
    // Every case above returns, so this answers only a problem value that has no case of its own.
    return "プロジェクトファイルを読めません";
}

// How many patterns a refused rewrite names before it counts the rest.
constexpr std::size_t NAMED_PATTERNS = 5;

// Lists the affected patterns in the order the error holds them, separated by "、", and stops after
// NAMED_PATTERNS of them.
std::string read_back_reason(const rules::ReadBackError& e) {
    std::string text = "書き込むと読み戻したルールが変わるため、何も書き込みませんでした: ";
    const auto& differences = e.differences();
    for (std::size_t i = 0; i < differences.size() && i < NAMED_PATTERNS; ++i) {
        if (i > 0) text += "、";
        // An empty pattern means there is no shop to quote, so the account is named alone as
        // "科目「…」".
        const rules::RulePattern& d = differences[i];
        text +=
            d.pattern.empty() ? "科目「" + d.account + "」" : d.account + "「" + d.pattern + "」";
    }
    // Seven differences name five and add " ほか2件"; exactly five add nothing. The comparison also
    // keeps the unsigned subtraction from wrapping around.
    if (differences.size() > NAMED_PATTERNS)
        text += " ほか" + std::to_string(differences.size() - NAMED_PATTERNS) + "件";
    return text;
}

// Tests the types one after another and returns at the first match, with the general standard
// types last. A new exception type belongs above any base class of it that is tested here.
std::string unbounded_reason(const std::exception& error) {
    if (const auto* file = dynamic_cast<const text::FileError*>(&error)) return file_reason(*file);
    // The count is divided by 1000 as whole numbers, so 2500 is shown as 2 seconds.
    if (const auto* lock = dynamic_cast<const text::LockTimeout*>(&error))
        return "別のプログラムが" + quoted(lock->path()) + "を変更中です (" +
               std::to_string(lock->waited().count() / 1000) +
               "秒待ちました)。しばらくしてからもう一度お試しください";
    if (const auto* read_back = dynamic_cast<const rules::ReadBackError*>(&error))
        return read_back_reason(*read_back);
    if (const auto* csv = dynamic_cast<const statements::CsvError*>(&error)) {
        if (csv->kind() == statements::CsvError::Limit::row_cells)
            return std::to_string(csv->limit()) + "個を超えるセルが並んだ行があります";
        // Any limit other than row_cells is reported as a cell that is too long.
        return std::to_string(csv->limit()) + "文字を超える長さのセルがあります";
    }
    if (const auto* project = dynamic_cast<const datasets::ProjectError*>(&error))
        return project_reason(*project);
    if (const auto* http = dynamic_cast<const ai::HttpError*>(&error)) return http_reason(*http);
    // The parser's own message quotes what it read, which can be a key; say only where.
    if (const auto* json = dynamic_cast<const nlohmann::json::parse_error*>(&error))
        return "JSONとして読めません (先頭から" + std::to_string(json->byte) + "バイト目)";
    // parse_error derives from this class, so it has to be tested earlier or its byte position
    // would be lost.
    if (dynamic_cast<const nlohmann::json::exception*>(&error)) return "JSONとして扱えない内容です";
    if (const auto* deep = dynamic_cast<const text::JsonDepthError*>(&error))
        return "JSONの入れ子が深すぎます (" + std::to_string(deep->limit()) + "段まで)";
    // The AI loop's own failures already carry the user's text.
    if (dynamic_cast<const ai::AiError*>(&error)) return error.what();
    if (dynamic_cast<const std::bad_alloc*>(&error)) return "メモリが足りません";
    // Standard containers and strings throw this when asked to grow past their maximum size.
    if (dynamic_cast<const std::length_error*>(&error)) return "データが大きすぎて扱えません";
    // The text of an unknown exception may be in any language or encoding, so it is only quoted
    // inside a sentence of our own.
    return std::string("予期しないエラーが発生しました (") + error.what() + ")";
}
}  // namespace

// Repair comes before shortening, so that shorten() is given valid UTF-8 to cut.
std::string reason(const std::exception& error) {
    // Reasons quote names and messages from outside (a dataset name from a project
    // file, a service's message), which can be megabytes long.
    return text::shorten(text::make_valid_utf8(unbounded_reason(error)));
}

// Rethrowing is the standard way to look inside an exception_ptr. The pointer must not be null, as
// std::rethrow_exception has undefined behaviour then.
std::string reason(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return reason(e);
    } catch (...) {
        // Reached by a thrown value that is not a std::exception, such as an int, which has no
        // message to quote.
        return "不明なエラー";
    }
}

}  // namespace moricca::app
