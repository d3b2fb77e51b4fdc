// The journal-entry export: the dialog's starting point and preview, the file, and
// the counter account remembered per company.
#include <algorithm>
#include <exception>
#include <set>
#include <tuple>

#include "app/commands.hpp"
#include "app/moricca.hpp"
#include "app/reasons.hpp"
#include "datasets/merge.hpp"
#include "export/amount.hpp"
#include "export/journal_definitions.hpp"
#include "export/statement_date.hpp"
#include "rules/classify_rows.hpp"
#include "rules/symbols.hpp"
#include "statements/heading.hpp"
#include "text/files.hpp"
#include "text/unicode.hpp"

namespace moricca::app {

namespace {

// Headings that name the date column, tried on each heading from the left.
constexpr std::string_view DATE_KEYWORDS[] = {"日付", "利用日", "取引日", "年月日"};
// A heading no date keyword names (勘定日, 取扱日 ...): the first column whose first
// filled cells all read as dates; column 0 when none does.
std::size_t date_column_by_content(const statements::Table& data, std::size_t columns) {
    // Blank cells do not count towards the five, so a column that starts with empty rows is still
    // judged by its filled cells. A short statement with only two filled cells passes on those
    // two.
    constexpr std::size_t ROWS_LOOKED_AT = 5;
    for (std::size_t column = 0; column < columns; ++column) {
        std::size_t dates = 0;
        bool other = false;
        for (std::size_t row = 0; row < data.row_count() && dates < ROWS_LOOKED_AT; ++row) {
            const std::string_view cell = text::strip(data.cell_or_empty(row, column));
            if (cell.empty()) continue;
            // One filled cell that does not read as a date rules the whole column out, and the
            // search moves on to the next one.
            if (!exports::read_statement_day(cell)) {
                other = true;
                break;
            }
            ++dates;
        }
        // Without the check on dates, a completely blank column would be chosen, since it holds
        // nothing that fails to read.
        if (dates > 0 && !other) return column;
    }
    return 0;
}

// The merged view's first column names each row's source dataset.
constexpr std::string_view SOURCE_COLUMN = "ソースファイル";
// A dataset's own account column.
constexpr std::string_view ACCOUNT_HEADING = "科目";
constexpr std::size_t PREVIEW_ROWS = 5;
// Texts from the statement shown in a box or the preview are cut to this many
// characters, and lists to this many items.
constexpr std::size_t SHOWN_CHARACTERS = 30;
constexpr std::size_t SHOWN_ROWS = 5;
constexpr std::size_t SHOWN_PROBLEMS = 10;

// Cuts by code points rather than bytes, so a Japanese character is never split. A text of 30
// characters comes back unchanged; one of 31 becomes its first 30 and "…".
std::string shown(std::string_view text) {
    std::string_view head = text::first_code_points(text, SHOWN_CHARACTERS);
    return head.size() < text.size() ? std::string(head) + "…" : std::string(text);
}

// "3, 5, 8行目", or the first few and how many more.
std::string row_list(const std::vector<std::size_t>& rows) {
    // Row indexes count from 0 and are shown from 1. Indexes 0 to 6 give "1, 2, 3, 4, 5行目 ほか2行":
    // five are listed and 7 - 5 = 2 are only counted.
    std::string out;
    for (std::size_t i = 0; i < rows.size() && i < SHOWN_ROWS; ++i) {
        if (i > 0) out += ", ";
        out += std::to_string(rows[i] + 1);
    }
    out += "行目";
    if (rows.size() > SHOWN_ROWS) out += " ほか" + std::to_string(rows.size() - SHOWN_ROWS) + "行";
    return out;
}

// The field and the quoted text open each line except for an empty account, which has no text to
// quote. The limit is read only for the size and length kinds, and the written text only for the
// kinds that changed something.
std::string problem_line(const exports::JournalProblem& problem, exports::JournalFormat format) {
    const std::string name = problem.field + "「" + shown(problem.text) + "」";
    std::string what;
    switch (problem.kind) {
        case exports::JournalProblemKind::fraction:
            what = name + "に1円未満の端数があります (この形式は円単位のみ)";
            break;
        case exports::JournalProblemKind::too_large:
            what = name + "が大きすぎます (この形式は" +
                   exports::format_amount(static_cast<double>(problem.limit)) + "まで)";
            break;
        case exports::JournalProblemKind::too_long:
            what = name + "が長すぎます (半角" + std::to_string(problem.limit) + "文字まで)";
            break;
        case exports::JournalProblemKind::unusable_text:
            what = name + (format == exports::JournalFormat::hledger
                               ? "は hledger の科目名に使えません (連続する空白・「;」・"
                                 "先頭の括弧など)"
                               : "に使えない文字があります");
            break;
        case exports::JournalProblemKind::empty_account:
            what = "勘定科目が空です";
            break;
        case exports::JournalProblemKind::replaced:
            what = name + "の書けない文字を置き換えました →「" + shown(problem.written) + "」";
            break;
        case exports::JournalProblemKind::cut:
            what = name + "を半角" + std::to_string(problem.limit) + "文字までに切りました →「" +
                   shown(problem.written) + "」";
            break;
    }
    return what + " (" + row_list(problem.rows) + ")";
}

// The offending text is quoted where the row has one to show; an unclassified row or one without
// an amount gets a fixed phrase. The final empty return is reached only by a value outside the
// listed reasons.
std::string reason_text(const exports::LeftOutRow& row) {
    switch (row.reason) {
        case exports::LeftOutReason::excluded:
            return "集計外の科目「" + shown(row.text) +
                   "」 (journal.txt の [振替] か [事業主] に書くと仕訳になります)";
        case exports::LeftOutReason::unclassified:
            return "未分類";
        case exports::LeftOutReason::no_amount:
            return "金額なし";
        case exports::LeftOutReason::unreadable_amount:
            return "金額を読めません「" + shown(row.text) + "」";
        case exports::LeftOutReason::unreadable_date:
            return "日付を読めません「" + shown(row.text) + "」";
        case exports::LeftOutReason::no_year:
            return "日付に年がありません「" + shown(row.text) + "」 (年を指定してください)";
    }
    return {};
}

// An empty dataset name means there is a single source, so no prefix is needed. Row index 4
// without an amount gives "5行目: 金額なし", or "A 5行目: 金額なし" when the dataset is A.
std::string left_out_line(const exports::LeftOutRow& row, const std::string& dataset) {
    std::string where = std::to_string(row.row + 1) + "行目";
    if (!dataset.empty()) where = dataset + " " + where;
    return where + ": " + reason_text(row);
}

std::string file_name_part(std::string name) {
    // A slash in a dataset name would otherwise be taken as a folder in the suggested path.
    // Replacing single bytes is enough, because neither of these two occurs inside a multi-byte
    // UTF-8 character.
    std::replace_if(
        name.begin(), name.end(), [](char c) { return c == '/' || c == '\0'; }, '_');
    return name;
}

}  // namespace

std::string Moricca::journal_company() const {
    return journal_company_of(state_.current_dataset.value_or(""));
}

std::string Moricca::journal_company_of(const std::string& name) const {
    // All the conditions below must hold before the first cell is trusted to name a dataset. An
    // ordinary dataset that merely has the same first heading, or a merged view without rows, is
    // identified by its own name instead.
    std::shared_ptr<const datasets::Dataset> record = state_.datasets.find_shared(name);
    // A merged view holds one company's datasets: its first row names one of them.
    if (record && !record->headers.empty() && record->headers.front() == SOURCE_COLUMN &&
        record->data.row_count() > 0 && name.starts_with('_'))
        return datasets::get_company_identifier(record->data.cell_or_empty(0, 0));
    return datasets::get_company_identifier(name);
}

// Reads the file again on each call, so an edit to it counts from the next preview or export. The
// caller gets definitions in every case: a file that is absent, unreadable or not valid UTF-8 is
// treated as an empty one.
exports::JournalDefinitions Moricca::journal_definitions() const {
    const std::filesystem::path path =
        state_.app_base_dir / std::string(exports::JOURNAL_DEFINITIONS_FILE_NAME);
    try {
        // The existence check is inside the try as well, because this overload throws when the
        // path cannot be examined.
        if (!std::filesystem::exists(path)) return exports::parse_journal_definitions({});
        const std::string bytes = text::read_regular_file(path);
        if (!text::is_valid_utf8(bytes)) return exports::parse_journal_definitions({});
        return exports::parse_journal_definitions(text::skip_bom(bytes));
    } catch (const std::exception&) {
        return exports::parse_journal_definitions({});
    }
}

// Returns one account per data row, in row order, which build_parts hands on together with the
// same table. The sources are tried in turn: the accounts of the dataset on show, the dataset's
// own account column, then a fresh classification.
exports::RowAccounts Moricca::accounts_of(const std::string& name) {
    if (state_.current_dataset && name == *state_.current_dataset) {
        // The returned record is not needed here; the call stands before row_accounts, and that
        // order should be kept.
        shown_record();
        return row_accounts();
    }
    std::shared_ptr<const datasets::Dataset> record = state_.datasets.find_shared(name);
    if (!record) return {};
    const auto& headers = record->headers;
    // The heading must equal 科目 exactly, unlike the date and shop headings, which need only
    // contain a keyword. A column found this way wins over the classification rules.
    if (auto own = std::find(headers.begin(), headers.end(), ACCOUNT_HEADING); own != headers.end())
        return exports::accounts_of_column(record->data, own - headers.begin());
    const rules::Classifier classifier(state_.kamoku_data);
    const rules::ShopColumns columns(headers, state_.shop_keywords);
    const rules::RowClassification classified =
        rules::classify_rows(record->data, columns, classifier);
    exports::RowAccounts accounts;
    // The classification stores an index into its list of accounts for each row. With accounts {A,
    // B} and rows {0, 1, 0} this loop yields A, B, A.
    accounts.reserve(classified.row_account.size());
    for (std::uint32_t account : classified.row_account)
        accounts.push_back(classified.accounts[account]);
    return accounts;
}

Result<JournalSetup> Moricca::journal_setup() const {
    return journal_setup_of(state_.current_dataset.value_or(""));
}

// Only proposes settings and changes no state, so it also serves as the check that a dataset can
// be exported at all: journal_parts and journal_export both call it for that. An empty name and an
// unknown name fail with the same message.
Result<JournalSetup> Moricca::journal_setup_of(const std::string& name) const {
    std::shared_ptr<const datasets::Dataset> record =
        name.empty() ? nullptr : state_.datasets.find_shared(name);
    if (!record) return Outcome::failure(warning_message("データセットが選択されていません"));
    const auto kinds =
        exports::amount_columns(*record, state_.payment_keywords, state_.income_keywords);
    if (!exports::has_amount_column(kinds))
        return Outcome::failure(warning_message(
            exports::no_amount_column_warning({state_.payment_keywords, state_.income_keywords})));

    JournalSetup setup;
    setup.title = "仕訳データのエクスポート - " + name;
    setup.columns = record->headers;
    setup.company = journal_company_of(name);
    const auto& headers = record->headers;
    // The leftmost heading that contains any keyword wins, whatever the order of the keywords.
    // With headings 利用日, 日付 the result is column 0, although 日付 stands first in the list.
    const auto date = std::find_if(headers.begin(), headers.end(), [](const std::string& h) {
        return std::any_of(std::begin(DATE_KEYWORDS), std::end(DATE_KEYWORDS),
                           [&h](std::string_view k) { return h.find(k) != std::string::npos; });
    });
    setup.settings.date_column = date == headers.end()
                                     ? date_column_by_content(record->data, headers.size())
                                     : static_cast<std::size_t>(date - headers.begin());
    // The shop-name column the classification reads first.
    for (const auto& keyword : state_.shop_keywords) {
        // Here the order of the keywords decides, not that of the headings. With keywords X, Y and
        // headings Y, X the result is column 1, because X is tried on all headings before Y is
        // tried on any.
        auto it = std::find_if(headers.begin(), headers.end(), [&keyword](const std::string& h) {
            return h.find(keyword) != std::string::npos;
        });
        if (it != headers.end()) {
            setup.settings.description_column = it - headers.begin();
            break;
        }
    }
    // Columns the import was told the role of override the headings' guess.
    const auto roles = exports::dataset_roles(*record);
    // The position of a role in the list is the index of its column, and the first column with the
    // role is taken. No match leaves the earlier guess in place.
    const auto role_column = [&roles](std::string_view role) -> std::optional<std::size_t> {
        const auto it = std::find(roles.begin(), roles.end(), role);
        if (it == roles.end()) return std::nullopt;
        return static_cast<std::size_t>(it - roles.begin());
    };
    if (const auto column = role_column(statements::ROLE_DATE))
        setup.settings.date_column = *column;
    if (const auto column = role_column(statements::ROLE_SHOP))
        setup.settings.description_column = *column;
    const auto year = role_column(statements::ROLE_YEAR);
    const auto month = role_column(statements::ROLE_MONTH);
    const auto day = role_column(statements::ROLE_DAY);
    // A split date is used only when all three columns are known; with just two of them the single
    // date column found above stays in force. The date column is pointed at the year so that it
    // still names part of the date.
    if (year && month && day) {
        setup.settings.date_parts = exports::DateParts{*year, *month, *day};
        setup.settings.date_column = *year;
    }
    // Comes out empty for a company that has no remembered account, and the preview then asks for
    // one.
    setup.settings.counter_account = remembered_counter(setup.company);
    // The other imported statements that have amounts can go into the same file.
    for (const auto& other : state_.datasets.names()) {
        // Leaves out the dataset itself and names that begin with an underscore, such as merged
        // views, whose rows come from other datasets and would otherwise enter the file twice.
        if (other == name || other.starts_with('_')) continue;
        std::shared_ptr<const datasets::Dataset> companion = state_.datasets.find_shared(other);
        if (!companion || !exports::has_amount_column(exports::amount_columns(
                              *companion, state_.payment_keywords, state_.income_keywords)))
            continue;
        // Each companion gets the account remembered for its own company, not the one of the
        // dataset being exported.
        setup.companions.push_back({other, remembered_counter(journal_company_of(other))});
    }
    return setup;
}

std::string Moricca::remembered_counter(const std::string& company) const {
    // Looks the company up with find rather than the index operator, which would add an empty
    // entry and cannot be used in a const method.
    auto counter = state_.journal_counters.find(company);
    return counter == state_.journal_counters.end() ? std::string() : counter->second;
}

// Turns the dialog's choice into one part per dataset, the current one first and the others in the
// order chosen. One dataset that cannot be exported fails the whole choice, so no partial list is
// returned.
Result<std::vector<JournalPart>> Moricca::journal_parts(const JournalChoice& choice) const {
    if (!current_record())
        return Outcome::failure(warning_message("データセットが選択されていません"));
    std::vector<JournalPart> parts = {{*state_.current_dataset, choice.settings}};
    for (const auto& other : choice.others) {
        if (!state_.datasets.contains(other.dataset))
            return Outcome::failure(
                warning_message("データセット「" + other.dataset + "」が見つかりません"));
        Result<JournalSetup> setup = journal_setup_of(other.dataset);
        if (!setup) {
            // Works on a copy of the failure so that the dataset's name can be put in front of the
            // message; with several datasets chosen the bare text would not tell which one is
            // meant.
            Outcome failed = setup.outcome;
            if (failed.message)
                failed.message->text =
                    "データセット「" + other.dataset + "」: " + failed.message->text;
            return failed;
        }
        // Starts from the dataset's own setup because column indexes differ between statements:
        // the date may be column 0 in one and column 2 in another. Only the choices that apply to
        // the whole file are copied over below, and the counter account stays separate.
        exports::JournalSettings settings = setup->settings;
        settings.format = choice.settings.format;
        settings.counter_account = other.counter_account;
        settings.year = choice.settings.year;
        settings.unclassified_account = choice.settings.unclassified_account;
        settings.account_names = choice.settings.account_names;
        parts.push_back({other.dataset, std::move(settings)});
    }
    return parts;
}

namespace {

// Everything one export computes before a byte is written.
struct Built {
    exports::JournalEntries journal;
    std::vector<std::string> left_out;
    // Counts the left-out rows except the unclassified ones, so it can be smaller than the size of
    // left_out.
    std::size_t rows_missing = 0;
    std::vector<std::string> notices;
    std::vector<std::string> unmapped;
    bool needs_year = false;
};

// Takes its own copy of the definitions, so names typed for one part do not leak into the next. A
// name from the settings replaces the one from the file, while a blank one is passed over and
// leaves the file's name in force.
exports::JournalDefinitions with_names(exports::JournalDefinitions definitions,
                                       const exports::JournalSettings& settings) {
    for (const auto& [account, name] : settings.account_names)
        if (!text::strip(name).empty()) definitions.names[account] = name;
    return definitions;
}

}  // namespace

namespace {
// Shared by the preview and the export, so both work from the same entries. Each part is built
// with its own columns and accounts, then joined to one journal; fitting it to the format is left
// to the caller.
Built build_parts(Moricca& app, const std::vector<JournalPart>& parts,
                  const std::function<exports::RowAccounts(const std::string&)>& accounts_of) {
    Built built;
    const State& state = app.state();
    const exports::JournalDefinitions base = app.journal_definitions();
    // These two sets live across the parts, so an account or counter account used by several
    // datasets is reported once.
    std::set<std::string> unmapped_seen;
    std::set<std::string> counters_warned;
    for (std::size_t source = 0; source < parts.size(); ++source) {
        const JournalPart& part = parts[source];
        std::shared_ptr<const datasets::Dataset> record = state.datasets.find_shared(part.dataset);
        // A skipped part does not shift the others: the source number is the position in the list
        // of parts, not a count of the parts built.
        if (!record) continue;
        const exports::JournalDefinitions definitions = with_names(base, part.settings);
        const auto kinds =
            exports::amount_columns(*record, state.payment_keywords, state.income_keywords);
        const exports::RowAccounts accounts = accounts_of(part.dataset);
        exports::JournalEntries journal = exports::build_journal_entries(
            record->data, accounts, kinds, state.KAMOKU_TYPES, definitions, part.settings);
        // Dataset names appear in the left-out lines only when there is more than one part to tell
        // apart.
        const std::string prefix = parts.size() > 1 ? part.dataset : std::string();
        for (auto& row : journal.left_out) {
            row.source = source;
            built.left_out.push_back(left_out_line(row, prefix));
            if (row.reason != exports::LeftOutReason::unclassified) ++built.rows_missing;
        }
        for (auto& entry : journal.entries) entry.source = source;
        // One part is enough to raise the flag. Parts with separate year, month and day columns
        // are exempt, and so are those for which a year was given.
        if (!part.settings.date_parts &&
            exports::needs_year(record->data, part.settings.date_column) && !part.settings.year)
            built.needs_year = true;

        const std::string& counter = part.settings.counter_account;
        // The insertion stands last in the condition, so a counter account is marked as warned
        // about only when the warning is really added. Blank ones are passed over here, as the
        // callers report them.
        if (!text::strip(counter).empty() && !definitions.balance_accounts.contains(counter) &&
            counters_warned.insert(counter).second)
            built.notices.push_back("相手科目「" + shown(counter) +
                                    "」は残高科目として知られていません (journal.txt の "
                                    "[残高科目] に書くと警告は出ません)");
        for (const auto& name : accounts.names()) {
            // The pointer is null for an account the type table does not know. Such an account is
            // still listed as unmapped unless one of the definitions below covers it.
            const std::string* group = state.KAMOKU_TYPES.find(name);
            const bool marked =
                definitions.transfers.contains(name) || definitions.owner.contains(name);
            // An account needs no mapping when the definitions already place it, as a transfer, an
            // owner account, a renamed account or a balance account, or when its group is excluded
            // or unclassified.
            if (name == rules::UNCLASSIFIED || marked || definitions.names.contains(name) ||
                definitions.balance_accounts.contains(name) ||
                (group && (*group == rules::KAMOKU_TYPE_EXCLUDED ||
                           *group == rules::KAMOKU_TYPE_UNCLASSIFIED)))
                continue;
            if (unmapped_seen.insert(name).second) built.unmapped.push_back(name);
        }
        // The journal is moved from here, so the left-out rows must be read and the source numbers
        // set before this point.
        built.journal.append(std::move(journal));
    }
    // Entries of several datasets are interleaved by date. The sort is stable, so entries of the
    // same day keep the order in which the parts were joined; a single dataset is left in the
    // order it was built in.
    if (parts.size() > 1)
        std::stable_sort(built.journal.entries.begin(), built.journal.entries.end(),
                         [](const exports::JournalEntry& a, const exports::JournalEntry& b) {
                             return std::tie(a.date.year, a.date.month, a.date.day) <
                                    std::tie(b.date.year, b.date.month, b.date.day);
                         });
    return built;
}
}  // namespace

// Runs the same steps as the export but never fails: whatever would stop the export becomes a line
// in problems, so the dialog can show it beside the sample rows. Without a record only the
// headings are filled in.
JournalPreview Moricca::journal_preview(const JournalChoice& choice) {
    const exports::JournalSettings& settings = choice.settings;
    JournalPreview preview;
    preview.headings = {"日付", "借方", "貸方", "金額", "摘要"};
    std::shared_ptr<const datasets::Dataset> record = shown_record();
    if (!record) return preview;
    Result<std::vector<JournalPart>> parts = journal_parts(choice);
    if (!parts) {
        if (parts.outcome.message) preview.problems.push_back(parts.outcome.message->text);
        return preview;
    }
    Built built =
        build_parts(*this, *parts, [this](const std::string& name) { return accounts_of(name); });
    preview.entry_count = built.journal.entries.size();
    preview.left_out = std::move(built.left_out);
    preview.unmapped_accounts = std::move(built.unmapped);
    preview.needs_year = built.needs_year;
    if (text::strip(settings.counter_account).empty()) {
        // Every entry would name the empty account; one line says it.
        preview.problems.push_back("相手科目を入力してください");
    }
    for (const auto& other : choice.others)
        if (text::strip(other.counter_account).empty())
            preview.problems.push_back("「" + other.dataset + "」の相手科目を入力してください");
    // Fitting comes before the sample rows are copied, so that the texts shown are those left
    // after it.
    const auto problems = exports::fit_journal(built.journal, settings.format);
    for (std::size_t i = 0; i < built.journal.entries.size() && i < PREVIEW_ROWS; ++i) {
        const auto& entry = built.journal.entries[i];
        preview.rows.push_back({exports::journal_date(entry.date, settings.format),
                                shown(entry.debit), shown(entry.credit),
                                exports::display_amount(entry.amount), shown(entry.description)});
    }
    preview.notices = std::move(built.notices);
    for (const auto& problem : problems) {
        // A blank counter account has already been reported above, and the same fault would come
        // back here for the entries that carry it. An empty account is therefore listed only while
        // no other problem is.
        if (problem.kind == exports::JournalProblemKind::empty_account && !preview.problems.empty())
            continue;
        (exports::refuses(problem.kind) ? preview.problems : preview.notices)
            .push_back(problem_line(problem, settings.format));
    }
    return preview;
}

// Shorthand for exporting the current dataset alone; the checks on the settings are made by the
// overload for several parts.
Result<JournalExport> Moricca::journal_export(const exports::JournalSettings& settings,
                                              bool split) {
    if (!current_record())
        return Outcome::failure(warning_message("データセットが選択されていません"));
    return journal_export({{*state_.current_dataset, settings}}, split);
}

// Produces the file contents in memory and writes nothing; write_journal puts them on disk. The
// parts are checked again here, since a caller can pass a list that did not come from
// journal_parts.
Result<JournalExport> Moricca::journal_export(const std::vector<JournalPart>& parts, bool split) {
    if (parts.empty()) return Outcome::failure(warning_message("データセットが選択されていません"));
    for (const auto& part : parts) {
        Result<JournalSetup> setup = journal_setup_of(part.dataset);
        if (!setup) return setup.outcome;
        if (text::strip(part.settings.counter_account).empty())
            return Outcome::failure(warning_message("相手科目を入力してください。"));
    }
    // The parts end up in one journal that is fitted and laid out once, so the first part's format
    // can stand for all only after the check below.
    const exports::JournalFormat format = parts.front().settings.format;
    if (std::any_of(parts.begin(), parts.end(),
                    [format](const JournalPart& p) { return p.settings.format != format; }))
        return Outcome::failure(
            warning_message("形式はすべてのデータセットで同じにしてください。"));
    Built built =
        build_parts(*this, parts, [this](const std::string& name) { return accounts_of(name); });
    const auto problems = exports::fit_journal(built.journal, format);
    JournalExport result;
    result.format = format;
    // One refusal is enough to stop the whole export, while changes such as cut or replaced texts
    // become notices and let it go on.
    std::vector<std::string> refusals;
    for (const auto& problem : problems)
        (exports::refuses(problem.kind) ? refusals : built.notices)
            .push_back(problem_line(problem, format));
    if (!refusals.empty()) {
        std::string text = "仕訳データを書き出せません。次の内容は「" +
                           std::string(exports::journal_format_info(format).label) +
                           "」の形式に収まりません。";
        // Lists at most ten refusals and counts the rest: 13 of them give ten lines and "ほか3件".
        for (std::size_t i = 0; i < refusals.size() && i < SHOWN_PROBLEMS; ++i)
            text += "\n・" + refusals[i];
        if (refusals.size() > SHOWN_PROBLEMS)
            text += "\n・ほか" + std::to_string(refusals.size() - SHOWN_PROBLEMS) + "件";
        return Outcome::failure(text);
    }
    const std::size_t limit = exports::journal_format_info(format).entry_limit;
    result.entry_count = built.journal.entries.size();
    // A limit of 0 means the format has none. A journal with exactly as many entries as the limit
    // still fits; only one more puts it over.
    result.over_entry_limit = limit > 0 && result.entry_count > limit;
    // Going over the limit does not fail the export. The caller sees the flag and can ask again
    // with split set, and then this notice is not added.
    if (result.over_entry_limit && !split)
        built.notices.push_back("仕訳が" + std::to_string(result.entry_count) +
                                "件あります。弥生会計が1ファイルから取り込めるのは" +
                                std::to_string(limit) + "件までです");
    result.files = split ? exports::journal_files(built.journal, format, limit)
                         : std::vector<std::string>{exports::journal_file(built.journal, format)};
    result.left_out = std::move(built.left_out);
    result.rows_missing = built.rows_missing;
    result.notices = std::move(built.notices);
    return result;
}

// A single file keeps the path as chosen; several are numbered from 1 before the extension. For
// out.csv and a count of 3 the result is out_1.csv, out_2.csv and out_3.csv, in the same folder.
std::vector<std::filesystem::path> Moricca::journal_paths(const std::filesystem::path& path,
                                                          std::size_t count) {
    if (count <= 1) return {path};
    std::vector<std::filesystem::path> paths;
    for (std::size_t i = 1; i <= count; ++i) {
        std::filesystem::path numbered = path;
        numbered.replace_filename(path.stem().string() + "_" + std::to_string(i) +
                                  path.extension().string());
        paths.push_back(std::move(numbered));
    }
    return paths;
}

Outcome Moricca::write_journal(const std::filesystem::path& path, const JournalExport& journal,
                               const std::vector<JournalPart>& parts) {
    // Paths and file contents are matched by index, so the number of paths is taken from the
    // files.
    const auto paths = journal_paths(path, journal.files.size());
    try {
        for (std::size_t i = 0; i < paths.size(); ++i)
            text::write_file_atomic(paths[i], journal.files[i]);
    } catch (const std::exception& e) {
        // When a later file fails, those already written stay on disk. The status line and the
        // remembered counter accounts are left as they were.
        return Outcome::failure("エクスポートに失敗: " + reason(e));
    }
    std::string status = path.filename().string() + " に仕訳データをエクスポートしました";
    if (paths.size() > 1)
        status = paths.front().filename().string() + " ほか" + std::to_string(paths.size()) +
                 "ファイルに仕訳データをエクスポートしました";
    if (!journal.left_out.empty())
        status += " (" + std::to_string(journal.left_out.size()) + "行は仕訳にしていません)";
    set_status(std::move(status), StatusKind::success);
    // Accounts are remembered only after all files are written. Two parts of the same company
    // share one entry, so the later part's account is the one that stays.
    bool changed = false;
    for (const auto& part : parts) {
        const std::string company = journal_company_of(part.dataset);
        if (state_.journal_counters[company] != part.settings.counter_account) {
            state_.journal_counters[company] = part.settings.counter_account;
            changed = true;
        }
    }
    // Hands over the whole map once, after the loop, and not at all when nothing changed or no
    // saver was set.
    if (changed && journal_counter_saver_) journal_counter_saver_(state_.journal_counters);
    return Outcome::success();
}

std::string Moricca::journal_file_name(exports::JournalFormat format) const {
    const auto& info = exports::journal_format_info(format);
    return file_name_part(state_.current_dataset.value_or("")) + "_仕訳_" + std::string(info.key) +
           std::string(info.extension);
}

// Replaces the whole map without calling the saver, so accounts read at startup are not written
// straight back.
void Moricca::set_journal_counters(std::map<std::string, std::string> counters) {
    state_.journal_counters = std::move(counters);
}

void Moricca::keep_journal_counters_with(
    std::function<void(const std::map<std::string, std::string>&)> saver) {
    journal_counter_saver_ = std::move(saver);
}

// --- the menu command ----------------------------------------------------------------

void Commands::export_journal_data() {
    // The command moves from setup to dialog, parts, export, questions, file name and writing.
    // Each failure is reported and ends it, each cancel ends it quietly, and nothing is written
    // before the last step.
    Result<JournalSetup> setup = app_.journal_setup();
    if (!setup) {
        dialogs_.report(setup.outcome);
        return;
    }
    std::optional<JournalChoice> choice = dialogs_.ask_journal_export(
        *setup, [this](const JournalChoice& c) { return app_.journal_preview(c); });
    if (!choice) return;
    Result<std::vector<JournalPart>> parts = app_.journal_parts(*choice);
    if (!parts) {
        dialogs_.report(parts.outcome);
        return;
    }
    // Points into choice, which lives until the end of the function.
    const exports::JournalSettings* settings = &choice->settings;
    // Everything is said before a file is asked for: what the format cannot hold,
    // the rows left out, the texts changed to fit.
    Result<JournalExport> journal = app_.journal_export(*parts);
    if (!journal) {
        dialogs_.report(journal.outcome);
        return;
    }
    // The first export was made as one file, so agreeing to split means building it again. After a
    // refusal the single-file result is kept, with its notice about the limit, which the next
    // question then shows.
    if (journal->over_entry_limit &&
        dialogs_.ask_yes_no(
            "確認", "仕訳が" + std::to_string(journal->entry_count) +
                        "件あります。弥生会計が1ファイルから取り込めるのは" +
                        std::to_string(exports::journal_format_info(settings->format).entry_limit) +
                        "件までです。\n番号付きの複数のファイルに分けて書き出しますか?")) {
        journal = app_.journal_export(*parts, true);
        if (!journal) {
            dialogs_.report(journal.outcome);
            return;
        }
    }
    if (!journal->left_out.empty() || !journal->notices.empty()) {
        // The message gives only the counts; the individual lines go into the details, where a
        // long list does not crowd out the question.
        std::string text;
        if (!journal->left_out.empty())
            text += std::to_string(journal->left_out.size()) + "行は仕訳になりません。\n";
        if (!journal->notices.empty())
            text += std::to_string(journal->notices.size()) +
                    "件の内容を形式に合わせて変えるか、注意があります。\n";
        text += "詳細を確認のうえ、このまま書き出しますか?";
        std::string details;
        for (const auto& line : journal->left_out) details += line + "\n";
        for (const auto& line : journal->notices) details += line + "\n";
        if (!dialogs_.ask_yes_no("確認", text, details)) return;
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
    std::optional<std::filesystem::path> path =
        dialogs_.ask_save_file(offering(std::move(request), FileKind::export_file));
    if (!path || path->empty()) return;
    // The folder is remembered before writing, so it is offered again even when the write fails.
    app_.file_folders().remember(FileKind::export_file, *path);
    dialogs_.report(app_.write_journal(*path, *journal, *parts));
}

}  // namespace moricca::app
