#include "app/year_books.hpp"

#include <algorithm>
#include <exception>
#include <map>
#include <set>

#include "app/reasons.hpp"
#include "export/amount.hpp"
#include "export/row_dates.hpp"
#include "text/clock.hpp"
#include "text/files.hpp"

namespace moricca::app {

namespace {

constexpr int FIRST_YEAR = 1900;
constexpr int LAST_YEAR = 2999;

bool offered(const std::string& name, const datasets::Dataset& record) {
    return !name.starts_with('_') && !record.headers.empty();
}

std::string joined(const std::vector<std::string>& names, std::string_view separator) {
    std::string out;
    for (const auto& name : names) {
        if (!out.empty()) out += separator;
        out += name;
    }
    return out;
}

std::vector<std::string> amount_row(std::string first, std::string_view second,
                                    std::string_view third, std::size_t rows,
                                    const exports::MonthAmounts& months, double total) {
    std::vector<std::string> row = {std::move(first), std::string(second), std::string(third),
                                    std::to_string(rows)};
    for (double amount : months) row.push_back(exports::format_amount(amount));
    row.push_back(exports::format_amount(total));
    return row;
}

}  // namespace

std::string same_content_note(const YearDatasetChoice& dataset) {
    return "「" + dataset.name + "」は「" + dataset.same_as + "」と同じ内容のため、1回だけ数えます";
}

std::string year_file_stem(int year) { return "年間集計_" + std::to_string(year); }

YearBooksSetup YearBooks::setup() const {
    YearBooksSetup setup;
    const State& state = app_.state();
    std::map<std::string, std::string> first_of_hash;
    std::map<int, std::size_t> rows_in_year;
    for (const auto& [name, record] : state.datasets) {
        if (!offered(name, *record)) continue;
        YearDatasetChoice choice;
        choice.name = name;
        choice.rows = record->data.row_count();
        if (record->hash && !record->hash->empty()) {
            auto [it, added] = first_of_hash.try_emplace(*record->hash, name);
            if (!added) {
                choice.same_as = it->second;
                choice.chosen = false;
            }
        }
        setup.datasets.push_back(std::move(choice));
        Result<JournalSetup> columns = app_.journal_setup_of(name);
        if (!columns) continue;
        const exports::RowDates dates(record->data, columns->settings.date_column, std::nullopt,
                                      columns->settings.date_parts);
        for (std::size_t row = 0; row < record->data.row_count(); ++row)
            if (auto date = dates.date(row)) ++rows_in_year[date->year];
    }
    // The year most dated rows fall in; the later year wins a tie.
    std::size_t most = 0;
    for (const auto& [year, rows] : rows_in_year)
        if (rows >= most) {
            most = rows;
            setup.year = year;
        }
    if (rows_in_year.empty()) setup.year = std::stoi(text::local_now("%Y"));
    return setup;
}

Result<exports::YearTotals> YearBooks::totals(const YearChoice& choice) {
    if (choice.year < FIRST_YEAR || choice.year > LAST_YEAR)
        return Outcome::failure(warning_message("年は西暦4桁で指定してください。"));
    if (choice.datasets.empty())
        return Outcome::failure(warning_message("データセットが選択されていません"));
    const State& state = app_.state();
    std::set<std::string> hashes;
    std::set<std::string> names;
    // The records and accounts are kept alive while the totals read them.
    std::vector<std::shared_ptr<const datasets::Dataset>> records;
    std::vector<std::unique_ptr<exports::RowAccounts>> accounts;
    std::vector<exports::YearSource> sources;
    for (const auto& name : choice.datasets) {
        std::shared_ptr<const datasets::Dataset> record = state.datasets.find_shared(name);
        if (!record || !offered(name, *record))
            return Outcome::failure(
                warning_message("データセット「" + name + "」が見つかりません。"));
        if (!names.insert(name).second) continue;
        if (record->hash && !record->hash->empty() && !hashes.insert(*record->hash).second)
            continue;
        Result<JournalSetup> setup = app_.journal_setup_of(name);
        if (!setup) {
            Message message = *setup.outcome.message;
            message.text = "データセット「" + name + "」: " + message.text;
            return Outcome::failure(std::move(message));
        }
        accounts.push_back(std::make_unique<exports::RowAccounts>(app_.accounts_of(name)));
        exports::YearSource source;
        source.name = name;
        source.data = &record->data;
        source.accounts = accounts.back().get();
        source.amount_columns =
            exports::amount_columns(*record, state.payment_keywords, state.income_keywords);
        source.date_column = setup->settings.date_column;
        source.date_parts = setup->settings.date_parts;
        sources.push_back(std::move(source));
        records.push_back(std::move(record));
    }
    return exports::year_totals(sources, choice.year, state.KAMOKU_TYPES,
                                app_.journal_definitions());
}

YearBooksView YearBooks::view(const exports::YearTotals& totals) const {
    YearBooksView view;
    view.title = "年間集計 - " + std::to_string(totals.year) + "年";
    view.datasets = "データセット: " + joined(totals.datasets, ", ");
    view.file_stem = year_file_stem(totals.year);
    for (std::size_t m = 0; m < 12; ++m) view.month_labels.push_back(exports::month_label(m));

    TextTable& accounts = view.accounts;
    accounts.headings = {"科目", "区分", "向き", "件数"};
    for (const auto& label : view.month_labels) accounts.headings.push_back(label);
    for (const char* heading : {"総額", "事業割合", "必要経費", "決算書の科目"})
        accounts.headings.emplace_back(heading);
    const auto& symbols = app_.state().KAMOKU_SYMBOLS;
    for (const exports::YearLine& line : totals.lines) {
        std::string label = line.account;
        if (const std::string* symbol = symbols.find(line.account); symbol && !symbol->empty())
            label = *symbol + " " + label;
        std::vector<std::string> row = amount_row(label, line.group, exports::side_label(line.side),
                                                  line.rows, line.months, line.total);
        const bool apart = exports::counted_apart(line.group);
        row.push_back(apart ? std::string() : exports::share_text(line.share));
        row.push_back(apart ? std::string() : exports::format_amount(line.business));
        row.push_back(apart || line.form_line.empty() ? std::string() : line.form_line);
        accounts.rows.push_back(std::move(row));
    }
    for (const exports::YearSum& sum : totals.sums) {
        std::vector<std::string> row =
            amount_row(sum.label, "", "", sum.rows, sum.months, sum.total);
        row.emplace_back();
        row.push_back(exports::counted_apart(sum.group) ? std::string()
                                                        : exports::format_amount(sum.business));
        row.emplace_back();
        accounts.sum_rows.push_back(accounts.rows.size());
        accounts.rows.push_back(std::move(row));
    }

    view.form.headings = {"番号", "損益計算書", "金額", "科目"};
    for (const exports::FormLine& line : totals.form) {
        if (line.name == "計" || line.number == "7" || line.number == "33")
            view.form.sum_rows.push_back(view.form.rows.size());
        view.form.rows.push_back({line.number, line.name, exports::format_amount(line.amount),
                                  joined(line.accounts, "、")});
    }

    view.monthly.headings = {"月", "売上(収入)金額", "仕入金額"};
    long double sales = 0, purchases = 0;
    for (std::size_t m = 0; m < 12; ++m) {
        sales += totals.monthly_sales[m];
        purchases += totals.monthly_purchases[m];
        view.monthly.rows.push_back({view.month_labels[m],
                                     exports::format_amount(totals.monthly_sales[m]),
                                     exports::format_amount(totals.monthly_purchases[m])});
    }
    sales += totals.miscellaneous_income;
    view.monthly.rows.push_back({"家事消費等", "", ""});
    view.monthly.rows.push_back(
        {"雑収入", exports::format_amount(totals.miscellaneous_income), ""});
    view.monthly.sum_rows.push_back(view.monthly.rows.size());
    view.monthly.rows.push_back({"計", exports::format_amount(static_cast<double>(sales)),
                                 exports::format_amount(static_cast<double>(purchases))});

    // The chart stacks where the money went each month, by group; receipts are a
    // line of their own over the bars.
    for (const exports::YearSum& sum : totals.sums) {
        if (sum.side != exports::YearSide::payment) continue;
        YearBooksView::Series series;
        series.label = sum.group.empty() ? "支出" : std::string(sum.group);
        series.months = sum.months;
        view.series.push_back(std::move(series));
    }
    for (const exports::YearSum& sum : totals.sums)
        if (sum.side == exports::YearSide::income && sum.group.empty()) {
            view.receipts.label = "収入";
            view.receipts.months = sum.months;
        }

    std::size_t apart_rows = 0;
    for (const exports::YearSum& sum : totals.sums)
        if (exports::counted_apart(sum.group)) apart_rows += sum.rows;
    view.notes.push_back("集計した行: " + std::to_string(totals.rows) + "行 (うち未分類・集計外 " +
                         std::to_string(apart_rows) + "行は別に数えています)");
    if (totals.other_year_rows > 0)
        view.notes.push_back(std::to_string(totals.year) + "年以外の日付の行: " +
                             std::to_string(totals.other_year_rows) + "行 (集計していません)");
    if (!totals.undated.empty()) {
        std::string note =
            "日付を読めない行: " + std::to_string(totals.undated.size()) + "行 (集計していません)";
        constexpr std::size_t SHOWN = 10;
        for (std::size_t i = 0; i < totals.undated.size() && i < SHOWN; ++i) {
            const auto& row = totals.undated[i];
            note += "\n  " + row.dataset + " " + std::to_string(row.row + 1) + "行目「" + row.cell +
                    "」";
        }
        if (totals.undated.size() > SHOWN)
            note += "\n  ほか" + std::to_string(totals.undated.size() - SHOWN) + "行";
        view.notes.push_back(std::move(note));
    }
    if (totals.unreadable_cells > 0)
        view.notes.push_back("金額と読めないセル: " + std::to_string(totals.unreadable_cells) +
                             "個 (集計に含めていません)");
    if (!totals.unmapped.empty())
        view.notes.push_back("決算書の科目が決まっていない科目: " + joined(totals.unmapped, "、") +
                             " (journal.txt の [決算書] に書いてください)");
    view.csv = exports::year_totals_csv(totals);
    return view;
}

Outcome YearBooks::write(const std::filesystem::path& path, const std::string& bytes) {
    try {
        text::write_file_atomic(path, bytes);
    } catch (const std::exception& e) {
        return Outcome::failure("エクスポートに失敗: " + reason(e));
    }
    app_.set_status(path.filename().string() + " に年間集計をエクスポートしました",
                    StatusKind::success);
    return Outcome::success();
}

}  // namespace moricca::app
