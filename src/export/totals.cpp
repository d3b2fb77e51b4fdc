/*
 * Adds up each account's payments and income over a table's rows and turns the result into a
 * sorted list, a CSV text and the messages that go with it. compute_totals first settles which
 * columns hold amounts and returns the keywords when there are none. Otherwise it adds the rows
 * into one Sums per account, and only then rounds, labels and sorts. group_label decides an
 * account's label and group_rank that label's place, so the two must know the same labels.
 * totals_csv keeps the order it receives and puts the grand total last.
 */
#include "export/totals.hpp"

#include <algorithm>
#include <cmath>

#include "export/amount.hpp"
#include "export/csv_writer.hpp"
#include "export/row_amounts.hpp"
#include "export/sheet_export.hpp"
#include "rules/symbols.hpp"

namespace moricca::exports {

namespace {

// Sums are kept in extended precision: a million cents add up without drift, and
// no sum of finite cells can overflow (a double total may still, and is written as
// format_amount writes an infinity).
struct Sums {
    std::size_t count = 0;
    long double payment = 0;
    long double income = 0;
};

// The difference is taken in extended precision and rounded once, so it can differ in the last
// digit from subtracting the two rounded sums. The group is kept as a view, which holds because
// the labels are string literals.
TotalsLine line_of(std::string account, std::string_view group, const Sums& sums) {
    return {std::move(account),
            group,
            sums.count,
            static_cast<double>(sums.payment),
            static_cast<double>(sums.income),
            static_cast<double>(sums.income - sums.payment)};
}

std::string keyword_list(const std::vector<std::string>& keywords) {
    if (keywords.empty()) return "(なし)";
    std::string out;
    for (const auto& keyword : keywords) out += "「" + keyword + "」";
    return out;
}

}  // namespace

int group_rank(std::string_view label) {
    if (label == LABEL_EXPENSE) return 0;
    if (label == LABEL_INCOME) return 1;
    if (label == LABEL_UNCLASSIFIED) return 3;
    if (label == LABEL_EXCLUDED) return 4;
    // Any other label, the empty one included, stands between 収入 and 未分類.
    return 2;
}

std::string_view group_label(const rules::TypeTable& types, std::string_view account) {
    // Tested before the lookup, so an entry for this account in the type table cannot change its
    // label.
    if (account == rules::UNCLASSIFIED) return LABEL_UNCLASSIFIED;
    const std::string* group = types.find(account);
    if (!group) return {};
    if (*group == rules::KAMOKU_TYPE_EXPENSE) return LABEL_EXPENSE;
    if (*group == rules::KAMOKU_TYPE_INCOME) return LABEL_INCOME;
    if (*group == rules::KAMOKU_TYPE_EXCLUDED) return LABEL_EXCLUDED;
    if (*group == rules::KAMOKU_TYPE_UNCLASSIFIED) return LABEL_UNCLASSIFIED;
    return {};
}

std::variant<Totals, NoAmountColumn> compute_totals(
    const std::vector<std::string>& headers, const statements::Table& data,
    const RowAccounts& accounts, const std::vector<std::string>& payment_keywords,
    const std::vector<std::string>& income_keywords, const rules::TypeTable& types,
    const std::vector<std::string>& roles) {
    // Columns given by roles are taken as they are; only those found by keyword are checked
    // against the data as well.
    const auto columns = roles.empty()
                             ? without_wordy_columns(
                                   amount_columns(headers, payment_keywords, income_keywords), data)
                             : amount_columns(headers, roles, payment_keywords, income_keywords);
    if (!has_amount_column(columns)) return NoAmountColumn{payment_keywords, income_keywords};

    Totals totals;
    // Runs parallel to accounts.names(). of_row must hold an index into it for each data row;
    // neither is checked here.
    std::vector<Sums> sums(accounts.names().size());
    const auto& of_row = accounts.of_row();
    for (std::size_t row = 0; row < data.row_count(); ++row) {
        Sums& account = sums[of_row[row]];
        // Counted before its amounts are read, so a row without any still gives its account a
        // line.
        ++account.count;
        const RowAmounts amounts = read_row_amounts(columns, data, row);
        account.payment += amounts.payment;
        account.income += amounts.income;
        totals.left_out += amounts.unreadable;
    }

    Sums grand;
    totals.lines.reserve(sums.size());
    for (std::size_t a = 0; a < sums.size(); ++a) {
        if (sums[a].count == 0) continue;
        std::string_view group = group_label(types, accounts.names()[a]);
        totals.lines.push_back(line_of(accounts.names()[a], group, sums[a]));
        // An excluded account keeps its own line but adds nothing to the grand total: payments of
        // 1000 under 支出 and 500 under 集計外 give 1000.
        if (group == LABEL_EXCLUDED) continue;
        grand.count += sums[a].count;
        grand.payment += sums[a].payment;
        grand.income += sums[a].income;
    }
    totals.grand_total = line_of(std::string(GRAND_TOTAL_NAME), {}, grand);

    std::stable_sort(totals.lines.begin(), totals.lines.end(),
                     [](const TotalsLine& a, const TotalsLine& b) {
                         int rank_a = group_rank(a.group), rank_b = group_rank(b.group);
                         if (rank_a != rank_b) return rank_a < rank_b;
                         // An account with payment 300 and income 5000 sorts by 5000, ahead of one
                         // with payment 4000 and no income.
                         double larger_a = std::max(a.payment, a.income);
                         double larger_b = std::max(b.payment, b.income);
                         if (larger_a != larger_b) return larger_a > larger_b;
                         return a.account < b.account;
                     });
    return totals;
}

std::string totals_csv(const Totals& totals) {
    std::string out(UTF8_BOM);
    append_csv_row(out, TOTALS_HEADINGS, LineEnd::crlf);
    const auto append_line = [&out](const TotalsLine& line) {
        // These strings must live until append_csv_row returns, since the cells are only views of
        // them.
        const std::string count = std::to_string(line.count);
        const std::string payment = format_amount(line.payment);
        const std::string income = format_amount(line.income);
        const std::string difference = format_amount(line.difference);
        const std::string_view cells[] = {line.account, line.group, count,
                                          payment,      income,     difference};
        append_csv_row(out, cells, LineEnd::crlf);
    };
    for (const auto& line : totals.lines) append_line(line);
    append_line(totals.grand_total);
    return out;
}

std::string no_amount_column_warning(const NoAmountColumn& missing) {
    return "集計する金額の列が見つかりません。\n"
           "見出しに次の語を含む列を探しました。\n"
           "支出: " +
           keyword_list(missing.payment_keywords) +
           "\n"
           "収入: " +
           keyword_list(missing.income_keywords) +
           "\n"
           "ほかの見出しの列を集計するには、totalling.txt の [支出] または [収入] の下に"
           "その見出しに含まれる語を書き加えてください。";
}

std::string left_out_status_suffix(std::size_t left_out) {
    if (left_out == 0) return {};
    return " (金額と読めないセル" + std::to_string(left_out) + "個は集計に含めていません)";
}

}  // namespace moricca::exports
