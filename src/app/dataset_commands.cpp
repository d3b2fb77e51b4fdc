// CSV import: reading a statement and storing it.
#include <algorithm>
#include <exception>

#include "app/moricca.hpp"
#include "app/reasons.hpp"
#include "app/statement_layouts.hpp"
#include "datasets/store_lookup.hpp"
#include "text/clock.hpp"
#include "text/files.hpp"

namespace moricca::app {

namespace {
// A failure names the file, whatever failed.
Outcome import_failure(const std::exception& e, const std::filesystem::path& path) {
    std::string text = "CSVの読み込みに失敗: " + reason(e);
    // Other exceptions get the file name added, as in (card.csv); a FileError is left as it is, so
    // that its file is not named twice.
    if (!dynamic_cast<const text::FileError*>(&e)) text += " (" + path.filename().string() + ")";
    return Outcome::failure(std::move(text));
}

}  // namespace

// Several columns the payment keywords find are all summed: a card statement's
// 支払総額 beside its 当月支払金額 counts every purchase twice, so the user is told.
std::optional<std::string> Moricca::summed_payment_columns_note(
    const statements::Statement& statement,
    const std::optional<statements::StatementLayout>& layout) const {
    // Roles in a layout settle what each column is, so the keywords have no say and there is
    // nothing to warn about.
    if (layout && !layout->roles.empty()) return std::nullopt;
    const auto& headers = statement.headers;
    auto columns =
        exports::amount_columns(headers, state_.payment_keywords, state_.income_keywords);
    // Reading the cells is needed only where two headings could be summed.
    if (std::count(columns.begin(), columns.end(), exports::AmountColumn::payment) < 2)
        return std::nullopt;
    // Looking at the cells can rule columns out, so they are counted afresh below. Positions must
    // survive this call, because columns[i] is paired with headers[i].
    columns = exports::without_wordy_columns(std::move(columns), statement.data);
    std::string names;
    std::size_t count = 0;
    for (std::size_t i = 0; i < columns.size(); ++i)
        if (columns[i] == exports::AmountColumn::payment) {
            names += "「" + headers[i] + "」";
            ++count;
        }
    if (count < 2) return std::nullopt;
    // The two headings 支払総額 and 当月支払金額 give 支払金額として「支払総額」「当月支払金額」の2列を合計します.
    return "支払金額として" + names + "の" + std::to_string(count) + "列を合計します";
}

namespace {
// A plain substring search: the keyword 店 is found in 利用店名. An empty list matches nothing, while
// an empty keyword matches every text.
bool holds_any(std::string_view text, const std::vector<std::string>& keywords) {
    for (const auto& keyword : keywords)
        if (text.find(keyword) != text.npos) return true;
    return false;
}
}  // namespace

// Reads and interprets the file but stores no dataset; the result is meant for add_statement. A
// given layout wins over a remembered one, and without either the heading is searched for by
// keyword. Exceptions come back as a failed outcome.
Result<StatementImport> Moricca::read_statement(
    const std::filesystem::path& file_path,
    const std::optional<statements::StatementLayout>& given_layout) {
    try {
        const statements::HeadingKeywords keywords{state_.shop_keywords, state_.payment_keywords,
                                                   state_.income_keywords};
        std::optional<statements::StatementLayout> layout = given_layout;
        // The assignment runs only when no layout was given, so remembered is true only if one was
        // then found for this file.
        const bool remembered = !layout && (layout = remembered_layout(state_, file_path));
        auto read_with = [&](const std::optional<statements::StatementLayout>& with) {
            statements::ReadChoices choices;
            if (with) {
                choices.encoding = with->encoding;
                choices.separator = with->separator;
            }
            return statements::read_statement_file(file_path, choices);
        };
        std::optional<statements::Statement> statement = read_with(layout);
        // A statement that starts with its heading is read as it stands, whatever its
        // company's statements looked like before.
        if (remembered && statement && statements::first_row_is_heading(*statement, keywords)) {
            // A second read is needed only if the remembered encoding or separator shaped the
            // first one. It can come back empty too, which the check below catches. Dropping the
            // layout makes the remaining steps treat the file as one without any.
            if (layout->encoding || layout->separator) statement = read_with(std::nullopt);
            layout.reset();
        }
        if (!statement)
            return Outcome::failure("CSVファイルのエンコーディングを判定できませんでした: " +
                                    file_path.filename().string());
        StatementImport import{file_path, std::move(*statement), std::nullopt, {},
                               true,      std::nullopt,          false};
        statements::Statement& read = import.statement;
        // A layout that names its first line or says there is no heading is applied whole, and
        // fails if that line is not found. Any other layout leaves the heading to the keyword
        // search and adds only its trailing lines.
        if (layout && (layout->first_line || layout->no_heading)) {
            if (!statements::apply_layout(read, *layout))
                return Outcome::failure("見出しの行が先頭の" +
                                        std::to_string(statements::HEADING_SEARCH_LINES) +
                                        "行の中にありません: " + file_path.filename().string());
        } else {
            statements::take_heading_row(read, statements::find_heading_row(read, keywords));
            if (layout) statements::take_trailing_rows(read, layout->trailing_lines);
        }
        // Both are tested because remembered stays true after the layout has been dropped above.
        if (layout && remembered)
            import.notes.push_back(remembered_layout_note(company_of_statement(file_path)));
        import.layout = layout;
        import.layout_remembered = layout && remembered;
        if (read.skipped_lines > 0)
            import.notes.push_back("先頭の" + std::to_string(read.skipped_lines) +
                                   "行を見出しの前の情報として読み飛ばしました");
        // Without rows nothing goes unclassified.
        import.shop_column_found = read.data.empty();
        // One matching heading is enough, and nothing here turns the flag off again. It decides
        // whether load_csv_file offers to read the file again with a layout.
        for (const auto& heading : read.headers)
            if (holds_any(heading, state_.shop_keywords)) import.shop_column_found = true;
        // Has to follow the heading steps, since the note is worked out from the headings and rows
        // they leave behind.
        if (auto summed = summed_payment_columns_note(read, layout))
            import.notes.push_back(std::move(*summed));
        import.duplicate_of = datasets::find_duplicate_dataset(state_.datasets, read.hash);
        return import;
    } catch (const std::exception& e) {
        return import_failure(e, file_path);
    }
}

Outcome Moricca::add_statement(StatementImport import, bool add_duplicate) {
    std::string file_name = import.path.filename().string();
    // Declining a duplicate is not a failure: the store stays as it is and the status line tells
    // what happened.
    if (import.duplicate_of && !add_duplicate) {
        set_status("重複のため読み込みをスキップしました: " + file_name, StatusKind::notice);
        return Outcome::success();
    }
    try {
        statements::Statement& statement = import.statement;
        // Made unique within the store, so a second import of the same file gets an entry of its
        // own.
        std::string name =
            datasets::unique_dataset_name(state_.datasets, datasets::dataset_base_name(file_name));
        datasets::Dataset record;
        // Headings and rows are moved out, so later steps must take them from record and not from
        // statement.
        record.headers = std::move(statement.headers);
        record.data = std::move(statement.data);
        record.created = text::iso_local_now();
        record.hash = statement.hash;
        // Kept as members the project file carries along unchanged.
        if (!statement.preamble.empty()) record.extra["preamble"] = statement.preamble;
        if (!statement.trailer.empty()) record.extra["trailer"] = statement.trailer;
        // The roles the layout gave each column, for the readers of amounts and dates.
        if (import.layout && !import.layout->roles.empty())
            record.extra[std::string(datasets::ROLES_MEMBER)] = import.layout->roles;
        std::size_t rows = record.data.row_count();
        // The snapshot must precede put, so that undoing the import brings back the store without
        // this dataset. Until here only the local record has been filled, so an exception further
        // up leaves no undo step behind.
        record_step(STEP_IMPORT, snapshot_of(state_));
        state_.datasets.put(name, std::move(record));
        state_.unsaved_changes = true;

        // The selector's list is refreshed before the new name is set as its text, and
        // current_dataset is set before the table is drawn, so that the drawing finds the new
        // dataset as the current one.
        update_dataset_combo();
        set_dataset_combo_text(name);
        state_.current_dataset = name;
        render_table();
        std::string status =
            "「" + name + "」を読み込みました (" + std::to_string(rows) +
            "行, encoding: " + std::string(statements::encoding_name(statement.encoding)) + ")";
        // Notes from read_statement join the same status line, each after a 。, so they appear only
        // once the statement is stored.
        for (const auto& note : import.notes) status += "。" + note;
        set_status(status, StatusKind::success);
        return Outcome::success();
    } catch (const std::exception& e) {
        // The path is still intact here, as only parts of import.statement are moved from.
        return import_failure(e, import.path);
    }
}

}  // namespace moricca::app
