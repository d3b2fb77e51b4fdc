/*
 * Holds one statement file's bytes and answers each layout the user tries with the first lines as
 * that layout reads them. A parse under the chosen encoding and separator is kept between calls,
 * and the layout is applied to a shortened copy, so the kept parse stays as it was read. The
 * applied copy supplies the headings and the start of the data, while the displayed cells come
 * from the kept parse. Problems are gathered before the lines are labelled, because a row gets an
 * account only when there are none. The State passed in is held by reference and must outlive the
 * preview.
 */
#include "app/statement_preview.hpp"

#include <algorithm>
#include <exception>

#include "app/reasons.hpp"
#include "app/statement_layouts.hpp"
#include "rules/classify.hpp"
#include "statements/heading.hpp"

namespace moricca::app {

namespace {

// A long statement is previewed from its first rows; its last rows are looked at
// only for the lines at the end that are not rows.
constexpr std::size_t SAMPLE_ROWS = 200;

// Rows are counted here with the heading as row 0, so row 5 is data row 4. The same numbering is
// passed to line_of_row.
std::vector<std::string> row_texts(const statements::Statement& statement, std::size_t row) {
    return row == 0 ? statement.headers : statement.data.row(row - 1);
}

// The heading and the first rows of `statement`, with the lines they stand on.
statements::Statement sample_of(const statements::Statement& statement) {
    statements::Statement sample;
    sample.headers = statement.headers;
    sample.encoding = statement.encoding;
    sample.separator = statement.separator;
    // The line numbers are copied whole although the rows are cut. skipped_lines is not copied, so
    // the sample's own value reflects the layout applied to it and not the earlier read.
    sample.row_lines = statement.row_lines;
    const std::size_t rows = std::min(statement.data.row_count(), SAMPLE_ROWS);
    for (std::size_t r = 0; r < rows; ++r) {
        const std::vector<std::string> cells = statement.data.row(r);
        sample.data.append_row(std::span<const std::string>(cells));
    }
    return sample;
}

// Joins for display and adds no quoting, so a cell that itself contains a comma can't be told
// apart from two cells.
std::string joined_cells(const std::vector<std::string>& cells) {
    std::string out;
    for (std::size_t i = 0; i < cells.size(); ++i) out += (i > 0 ? "," : "") + cells[i];
    return out;
}

// A column past the end of the headings, or one with an empty heading, still needs a name for the
// notices, so it gets the generated one for its position.
std::string column_name(const std::vector<std::string>& headings, std::size_t column) {
    if (column < headings.size() && !headings[column].empty()) return headings[column];
    return statements::heading_of_role(statements::ROLE_KEEP, column);
}

bool same_choices(const statements::ReadChoices& a, const statements::ReadChoices& b) {
    return a.encoding == b.encoding && a.separator == b.separator;
}

}  // namespace

StatementPreview::StatementPreview(const State& state, const std::filesystem::path& file)
    : state_(state), bytes_(statements::read_statement_bytes(file)) {}

// Defined here and not in the header, where rules::Classifier is only declared: destroying the
// unique_ptr to it needs the complete type.
StatementPreview::~StatementPreview() = default;
StatementPreview::StatementPreview(StatementPreview&&) noexcept = default;

const statements::Statement* StatementPreview::read_with(const statements::ReadChoices& choices) {
    if (!read_choices_ || !same_choices(*read_choices_, choices)) {
        // The choices are recorded before the read is tried, so a failed read is remembered too
        // and the same choices don't parse the bytes again. The pointer returned refers to read_
        // and holds until a call with other choices replaces it.
        read_choices_ = choices;
        try {
            read_ = statements::read_statement(bytes_, choices);
        } catch (const std::exception&) {
            // A reader limit broken under this encoding reads as nothing.
            read_.reset();
        }
    }
    return read_ ? &*read_ : nullptr;
}

LayoutSetup StatementPreview::setup(const StatementImport& import) const {
    LayoutSetup setup;
    setup.title = "列を指定して読み込む - " + import.path.filename().string();
    const statements::Statement& read = import.statement;
    const std::optional<statements::StatementLayout>& given = import.layout;
    // The detected encoding is named beside the automatic entry when the import's layout left the
    // encoding open. If the layout fixed one, the import's encoding was not detected, so no name
    // is shown.
    setup.encodings.push_back(
        {given && given->encoding
             ? std::string("自動判定")
             : "自動判定 (" + std::string(statements::encoding_name(read.encoding)) + ")",
         std::nullopt});
    for (statements::Encoding encoding : statements::IMPORT_ENCODINGS)
        setup.encodings.push_back({std::string(statements::encoding_name(encoding)), encoding});
    // The byte order comes from the file's mark. Without a mark the entry stands for little
    // endian.
    setup.encodings.push_back(
        {"utf-16 (BOM付き)",
         statements::utf16_by_byte_order_mark(bytes_).value_or(statements::Encoding::utf16_le)});
    const std::string separator = read.separator == '\t' ? "タブ" : "カンマ";
    setup.separators = {
        {given && given->separator ? std::string("自動判定") : "自動判定 (" + separator + ")",
         std::nullopt},
        {"カンマ", ','},
        {"タブ", '\t'}};
    for (std::string_view role : statements::ROLES) setup.roles.emplace_back(role);

    statements::StatementLayout start = given.value_or(statements::StatementLayout{});
    // first_line counts from 1 and skipped_lines is a count, so 3 skipped lines give a first line
    // of 4. A layout that says there is no heading keeps its first_line unset.
    if (!start.first_line && !start.no_heading) start.first_line = read.skipped_lines + 1;
    // Roles given by the layout win; otherwise the dialog starts from those the import found by
    // itself.
    if (start.roles.empty()) start.roles = column_roles(state_, import);
    setup.choice.layout = std::move(start);
    // A heading the keywords miss is offered to them unless the user says otherwise.
    setup.choice.add_shop_keyword = true;
    return setup;
}

LayoutPreview StatementPreview::preview(const LayoutChoice& choice) {
    LayoutPreview preview;
    const statements::StatementLayout& layout = choice.layout;
    const statements::Statement* read = read_with({layout.encoding, layout.separator});
    if (!read) {
        const std::string name =
            layout.encoding ? std::string(statements::encoding_name(*layout.encoding)) : "自動判定";
        preview.problems.push_back("このファイルは「" + name + "」では読めません");
        return preview;
    }

    // The first lines as read, with their file line numbers.
    const std::size_t noted = 1 + std::min(read->data.row_count(), read->row_lines.size());
    std::vector<std::size_t> rows_shown;
    for (std::size_t row = 0; row < noted && rows_shown.size() < PREVIEW_LINES; ++row)
        rows_shown.push_back(row);
    for (std::size_t row = 0; row < noted; ++row) {
        const std::size_t line = *statements::line_of_row(*read, row);
        // Line positions count from 0 here, so last_line ends as the 1-based number of the last
        // row inside the heading search range.
        if (line >= statements::HEADING_SEARCH_LINES) break;
        preview.last_line = line + 1;
    }

    // The layout applied to the first rows; the last rows are left to the full read.
    const bool sampled = read->data.row_count() > SAMPLE_ROWS;
    statements::Statement applied = sample_of(*read);
    statements::StatementLayout head_layout = layout;
    // The end of the sample is not the end of the statement. With 1000 rows and 2 trailing lines,
    // applying them to the sample would drop rows 199 and 200, which are ordinary data.
    if (sampled) head_layout.trailing_lines = 0;
    const statements::HeadingKeywords keywords{state_.shop_keywords, state_.payment_keywords,
                                               state_.income_keywords};
    if (layout.first_line || layout.no_heading) {
        // A failure here doesn't end the preview: the lines are still listed so that the user can
        // pick another heading line, but they get no accounts.
        if (!statements::apply_layout(applied, head_layout)) {
            preview.problems.push_back("見出しの行が先頭の" +
                                       std::to_string(statements::HEADING_SEARCH_LINES) +
                                       "行の中にありません");
        }
    } else {
        statements::take_heading_row(applied, statements::find_heading_row(applied, keywords));
        statements::take_trailing_rows(applied, head_layout.trailing_lines);
    }
    preview.headings = applied.headers;
    // Limited to the row count, because the unsigned subtraction below would wrap if more trailing
    // lines were asked for than there are rows.
    const std::size_t trailing = std::min(layout.trailing_lines, read->data.row_count());
    for (std::size_t r = read->data.row_count() - trailing; r < read->data.row_count(); ++r)
        preview.trailer.push_back(joined_cells(read->data.row(r)));

    // The shop column the roles name, when the keywords would not find it.
    std::optional<std::size_t> shop_column;
    // When several columns have the shop role, the first one counts.
    for (std::size_t c = 0; c < layout.roles.size(); ++c)
        if (layout.roles[c] == statements::ROLE_SHOP) {
            shop_column = c;
            break;
        }
    if (!layout.roles.empty() && !shop_column)
        preview.notices.push_back(
            "店名の列が指定されていません。行の科目は最初の空でない列から決まります");
    if (shop_column && *shop_column < preview.headings.size()) {
        const std::string& heading = preview.headings[*shop_column];
        if (!heading.empty() && !is_shop_keyword_heading(state_, heading))
            preview.shop_heading_to_add = heading;
    }
    // Works on a copy, so trying the extra keyword changes the accounts shown here and leaves the
    // application's keywords alone.
    std::vector<std::string> shop_keywords = state_.shop_keywords;
    if (choice.add_shop_keyword && preview.shop_heading_to_add)
        shop_keywords.push_back(*preview.shop_heading_to_add);

    // Which columns are summed as payments.
    std::vector<std::string> payments;
    bool any_amount = false;
    for (std::size_t c = 0; c < layout.roles.size(); ++c) {
        const std::string& role = layout.roles[c];
        if (role == statements::ROLE_PAYMENT) payments.push_back(column_name(preview.headings, c));
        any_amount = any_amount || role == statements::ROLE_PAYMENT ||
                     role == statements::ROLE_INCOME || role == statements::ROLE_SIGNED ||
                     role == statements::ROLE_AMOUNT;
    }
    // Two payment columns are allowed and summed, which would double the total if they hold the
    // same amount, so the notice names each one.
    if (payments.size() > 1) {
        std::string names;
        for (const auto& name : payments) names += "「" + name + "」";
        preview.notices.push_back("支払金額として" + names + "の" +
                                  std::to_string(payments.size()) +
                                  "列を合計します。1列だけ数えるには、ほかの列を「そのまま」に"
                                  "してください");
    }
    if (!layout.roles.empty() && !any_amount)
        preview.notices.push_back("金額の列が指定されていません。集計と仕訳には金額の列が必要です");

    // Each line shown: what it is under the choice, and a row's account.
    if (!classifier_) classifier_ = std::make_unique<rules::Classifier>(state_.kamoku_data);
    const rules::ShopColumns columns(preview.headings, shop_keywords);
    const std::size_t first = applied.skipped_lines;
    // With 10 data rows and 2 trailing lines this is 8, so data rows 8 and 9, which are rows 9 and
    // 10 in the numbering with the heading, are the trailer.
    const std::size_t trailer_from = read->data.row_count() - trailing;
    for (std::size_t row : rows_shown) {
        PreviewLine line;
        const std::size_t at = *statements::line_of_row(*read, row);
        line.number = at + 1;
        line.cells = row_texts(*read, row);
        if (at < first)
            line.kind = PreviewLineKind::preamble;
        else if (at == first && !layout.no_heading)
            line.kind = PreviewLineKind::heading;
        else if (row > 0 && row - 1 >= trailer_from)
            line.kind = PreviewLineKind::trailer;
        if (line.kind == PreviewLineKind::row && preview.problems.empty()) {
            // The shop name is looked up in a table, so the line is wrapped as a table of one row
            // and read at row 0.
            statements::Table one;
            one.append_row(std::span<const std::string>(line.cells));
            line.account = rules::format_kamoku_with_symbol(
                state_.KAMOKU_SYMBOLS, classifier_->classify(columns.shop_name(one, 0)));
        }
        preview.column_count = std::max(preview.column_count, line.cells.size());
        preview.lines.push_back(std::move(line));
    }
    return preview;
}

Result<StatementPreview> open_statement_preview(const State& state,
                                                const std::filesystem::path& file) {
    // Reading the file happens in the constructor, so its exceptions are turned into a failed
    // Result here.
    try {
        return StatementPreview(state, file);
    } catch (const std::exception& e) {
        return Outcome::failure("CSVの読み込みに失敗: " + reason(e) + " (" +
                                file.filename().string() + ")");
    }
}

}  // namespace moricca::app
