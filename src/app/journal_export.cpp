// The journal-entry export: the dialog's starting point and preview, the file, and
// the counter account remembered per company.
#include <algorithm>
#include <exception>

#include "app/commands.hpp"
#include "app/moricca.hpp"
#include "app/reasons.hpp"
#include "datasets/merge.hpp"
#include "export/amount.hpp"
#include "text/files.hpp"
#include "text/unicode.hpp"

namespace moricca::app {

namespace {

// Headings that name the date column, tried on each heading from the left.
constexpr std::string_view DATE_KEYWORDS[] = {"日付", "利用日", "取引日", "年月日"};
// The merged view's first column names each row's source dataset.
constexpr std::string_view SOURCE_COLUMN = "ソースファイル";
constexpr std::size_t PREVIEW_ROWS = 5;
// Texts from the statement shown in a box or the preview are cut to this many
// characters, and lists to this many items.
constexpr std::size_t SHOWN_CHARACTERS = 30;
constexpr std::size_t SHOWN_ROWS = 5;
constexpr std::size_t SHOWN_PROBLEMS = 10;

std::string shown(std::string_view text) {
    std::string_view head = text::first_code_points(text, SHOWN_CHARACTERS);
    return head.size() < text.size() ? std::string(head) + "…" : std::string(text);
}

// "3, 5, 8行目", or the first few and how many more.
std::string row_list(const std::vector<std::size_t>& rows) {
    std::string out;
    for (std::size_t i = 0; i < rows.size() && i < SHOWN_ROWS; ++i) {
        if (i > 0) out += ", ";
        out += std::to_string(rows[i] + 1);
    }
    out += "行目";
    if (rows.size() > SHOWN_ROWS) out += " ほか" + std::to_string(rows.size() - SHOWN_ROWS) + "行";
    return out;
}

std::string problem_line(const exports::JournalProblem& problem, exports::JournalFormat format) {
    const std::string name = problem.field + "「" + shown(problem.text) + "」";
    std::string what;
    switch (problem.kind) {
        case exports::JournalProblemKind::fraction:
            what = name + "に1円未満の端数があります (この形式は円単位のみ)";
            break;
        case exports::JournalProblemKind::unencodable:
            what = name + "に Shift_JIS (CP932) で書けない文字があります";
            break;
        case exports::JournalProblemKind::too_long:
            what = name + "が長すぎます (半角" + std::to_string(problem.limit) + "文字まで)";
            break;
        case exports::JournalProblemKind::unusable_text:
            what = name + (format == exports::JournalFormat::hledger
                               ? "に hledger で使えない文字 (改行・タブ・「;」・連続する空白・"
                                 "先頭の括弧など) があります"
                               : "に改行やタブなどの制御文字があります");
            break;
        case exports::JournalProblemKind::empty_account:
            what = "勘定科目が空です";
            break;
    }
    return what + " (" + row_list(problem.rows) + ")";
}

std::vector<std::string> problem_lines(const std::vector<exports::JournalProblem>& problems,
                                       exports::JournalFormat format) {
    std::vector<std::string> lines;
    for (std::size_t i = 0; i < problems.size() && i < SHOWN_PROBLEMS; ++i)
        lines.push_back(problem_line(problems[i], format));
    if (problems.size() > SHOWN_PROBLEMS)
        lines.push_back("ほか" + std::to_string(problems.size() - SHOWN_PROBLEMS) + "件");
    return lines;
}

std::vector<std::string> left_out_lines(const exports::JournalEntries& journal,
                                        const datasets::Table& data, std::size_t date_column) {
    std::size_t excluded = 0, unclassified = 0, no_amount = 0;
    std::vector<std::size_t> bad_dates;
    for (const auto& row : journal.left_out) {
        switch (row.reason) {
            case exports::LeftOutReason::excluded:
                ++excluded;
                break;
            case exports::LeftOutReason::unclassified:
                ++unclassified;
                break;
            case exports::LeftOutReason::no_amount:
                ++no_amount;
                break;
            case exports::LeftOutReason::unreadable_date:
                bad_dates.push_back(row.row);
                break;
        }
    }
    std::vector<std::string> lines;
    const auto count = [&lines](std::size_t n, std::string_view why) {
        if (n > 0) lines.push_back(std::string(why) + ": " + std::to_string(n) + "行");
    };
    count(excluded, "集計外の科目");
    count(unclassified, "未分類");
    count(no_amount, "金額なし");
    if (!bad_dates.empty()) {
        std::string line = "日付を読めない: " + std::to_string(bad_dates.size()) + "行 (";
        for (std::size_t i = 0; i < bad_dates.size() && i < SHOWN_ROWS; ++i) {
            if (i > 0) line += ", ";
            line += std::to_string(bad_dates[i] + 1) + "行目「" +
                    shown(data.cell_or_empty(bad_dates[i], date_column)) + "」";
        }
        if (bad_dates.size() > SHOWN_ROWS)
            line += " ほか" + std::to_string(bad_dates.size() - SHOWN_ROWS) + "行";
        lines.push_back(line + ")");
    }
    return lines;
}

std::string file_name_part(std::string name) {
    std::replace_if(
        name.begin(), name.end(), [](char c) { return c == '/' || c == '\0'; }, '_');
    return name;
}

}  // namespace

std::string Moricca::journal_company() const {
    const std::string name = state_.current_dataset.value_or("");
    std::shared_ptr<const datasets::Dataset> record = current_record();
    // A merged view holds one company's datasets: its first row names one of them.
    if (record && !record->headers.empty() && record->headers.front() == SOURCE_COLUMN &&
        record->data.row_count() > 0 && name.starts_with('_'))
        return datasets::get_company_identifier(record->data.cell_or_empty(0, 0));
    return datasets::get_company_identifier(name);
}

Result<JournalSetup> Moricca::journal_setup() const {
    std::shared_ptr<const datasets::Dataset> record = current_record();
    if (!record) return Outcome::failure(warning_message("データセットが選択されていません"));
    const auto kinds =
        exports::amount_columns(record->headers, state_.payment_keywords, state_.income_keywords);
    if (!exports::has_amount_column(kinds))
        return Outcome::failure(warning_message(
            exports::no_amount_column_warning({state_.payment_keywords, state_.income_keywords})));

    JournalSetup setup;
    setup.title = "仕訳データのエクスポート - " + state_.current_dataset.value_or("");
    setup.columns = record->headers;
    setup.company = journal_company();
    const auto& headers = record->headers;
    const auto date = std::find_if(headers.begin(), headers.end(), [](const std::string& h) {
        return std::any_of(std::begin(DATE_KEYWORDS), std::end(DATE_KEYWORDS),
                           [&h](std::string_view k) { return h.find(k) != std::string::npos; });
    });
    setup.settings.date_column = date == headers.end() ? 0 : date - headers.begin();
    // The shop-name column the classification reads first.
    for (const auto& keyword : state_.shop_keywords) {
        auto it = std::find_if(headers.begin(), headers.end(), [&keyword](const std::string& h) {
            return h.find(keyword) != std::string::npos;
        });
        if (it != headers.end()) {
            setup.settings.description_column = it - headers.begin();
            break;
        }
    }
    if (auto counter = state_.journal_counters.find(setup.company);
        counter != state_.journal_counters.end())
        setup.settings.counter_account = counter->second;
    return setup;
}

exports::JournalEntries Moricca::journal_entries(const exports::JournalSettings& settings) {
    std::shared_ptr<const datasets::Dataset> record = shown_record();
    if (!record) return {};
    const auto kinds =
        exports::amount_columns(record->headers, state_.payment_keywords, state_.income_keywords);
    return exports::build_journal_entries(record->data, row_accounts(), kinds, state_.KAMOKU_TYPES,
                                          settings);
}

JournalPreview Moricca::journal_preview(const exports::JournalSettings& settings) {
    JournalPreview preview;
    preview.headings = {"日付", "借方", "貸方", "金額", "摘要"};
    std::shared_ptr<const datasets::Dataset> record = shown_record();
    if (!record) return preview;
    const exports::JournalEntries journal = journal_entries(settings);
    preview.entry_count = journal.entries.size();
    for (std::size_t i = 0; i < journal.entries.size() && i < PREVIEW_ROWS; ++i) {
        const auto& entry = journal.entries[i];
        preview.rows.push_back({exports::journal_date(entry.date, settings.format),
                                shown(entry.debit), shown(entry.credit),
                                exports::journal_amount(entry.amount), shown(entry.description)});
    }
    preview.left_out = left_out_lines(journal, record->data, settings.date_column);
    if (text::strip(settings.counter_account).empty()) {
        // Every entry would name the empty account; one line says it.
        preview.problems.push_back("相手科目を入力してください");
        return preview;
    }
    const auto problems =
        problem_lines(exports::check_journal(journal, settings.format), settings.format);
    preview.problems.insert(preview.problems.end(), problems.begin(), problems.end());
    return preview;
}

Result<ExportFile> Moricca::journal_export_file(const exports::JournalSettings& settings) {
    Result<JournalSetup> setup = journal_setup();
    if (!setup) return setup.outcome;
    if (text::strip(settings.counter_account).empty())
        return Outcome::failure(warning_message("相手科目を入力してください。"));
    const exports::JournalEntries journal = journal_entries(settings);
    const auto problems = exports::check_journal(journal, settings.format);
    if (!problems.empty()) {
        std::string text = "仕訳データを書き出せません。次の内容は「" +
                           std::string(exports::journal_format_info(settings.format).label) +
                           "」の形式に収まりません。";
        for (const auto& line : problem_lines(problems, settings.format)) text += "\n・" + line;
        return Outcome::failure(text);
    }
    ExportFile file{exports::journal_file(journal, settings.format), journal.left_out.size()};
    return file;
}

Outcome Moricca::export_journal_to(const std::filesystem::path& path,
                                   const exports::JournalSettings& settings) {
    Result<ExportFile> file = journal_export_file(settings);
    if (!file) return file.outcome;
    try {
        text::write_file_atomic(path, file->bytes);
    } catch (const std::exception& e) {
        return Outcome::failure("エクスポートに失敗: " + reason(e));
    }
    std::string status = path.filename().string() + " に仕訳データをエクスポートしました";
    if (file->left_out > 0) status += " (" + std::to_string(file->left_out) + "行は対象外)";
    set_status(std::move(status), StatusKind::success);
    const std::string company = journal_company();
    if (state_.journal_counters[company] != settings.counter_account) {
        state_.journal_counters[company] = settings.counter_account;
        if (journal_counter_saver_) journal_counter_saver_(state_.journal_counters);
    }
    return Outcome::success();
}

std::string Moricca::journal_file_name(exports::JournalFormat format) const {
    const auto& info = exports::journal_format_info(format);
    return file_name_part(state_.current_dataset.value_or("")) + "_仕訳_" + std::string(info.key) +
           std::string(info.extension);
}

void Moricca::set_journal_counters(std::map<std::string, std::string> counters) {
    state_.journal_counters = std::move(counters);
}

void Moricca::keep_journal_counters_with(
    std::function<void(const std::map<std::string, std::string>&)> saver) {
    journal_counter_saver_ = std::move(saver);
}

// --- the menu command ----------------------------------------------------------------

void Commands::export_journal_data() {
    Result<JournalSetup> setup = app_.journal_setup();
    if (!setup) {
        dialogs_.report(setup.outcome);
        return;
    }
    std::optional<exports::JournalSettings> settings = dialogs_.ask_journal_export(
        *setup, [this](const exports::JournalSettings& s) { return app_.journal_preview(s); });
    if (!settings) return;
    // What the format cannot hold is said before a file is asked for.
    if (Result<ExportFile> file = app_.journal_export_file(*settings); !file) {
        dialogs_.report(file.outcome);
        return;
    }
    const auto& info = exports::journal_format_info(settings->format);
    FileDialogRequest request;
    request.title = "仕訳データのエクスポート";
    if (settings->format == exports::JournalFormat::hledger)
        request.types = {{"hledger journal", "*.journal"}, {"All files", "*.*"}};
    else
        request.types = {{"CSV files", "*.csv"}, {"All files", "*.*"}};
    request.default_extension = std::string(info.extension);
    request.start_dir = app_.state().app_base_dir;
    request.file_name = app_.journal_file_name(settings->format);
    std::optional<std::filesystem::path> path = dialogs_.ask_save_file(request);
    if (!path || path->empty()) return;
    dialogs_.report(app_.export_journal_to(*path, *settings));
}

}  // namespace moricca::app
