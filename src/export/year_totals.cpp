/*
 * Gathers the rows of several statements into one table of accounts by month for a single year,
 * derives the tax form's figures from it, and writes both as CSV or JSON. year_totals drives the
 * work: it sorts rows by date, adds them into one Account per name, turns those into signed or
 * one-sided lines, and then builds sums, form and monthly figures. The later steps depend on the
 * earlier ones, since the form needs each line's form_line and takes its order from the sorted
 * table. The two writers only format a finished YearTotals and leave out or blank what does not
 * apply.
 */
#include "export/year_totals.hpp"

#include <algorithm>
#include <cmath>
#include <map>
#include <nlohmann/json.hpp>
#include <unordered_map>

#include "export/amount.hpp"
#include "export/business_share.hpp"
#include "export/csv_writer.hpp"
#include "export/row_dates.hpp"
#include "export/sheet_export.hpp"
#include "export/totals.hpp"
#include "rules/symbols.hpp"

namespace moricca::exports {

namespace {

// These names are also the keys by which amounts are collected and looked up, so a form line is
// matched by its exact text.
constexpr std::string_view SALES = "売上(収入)金額";
constexpr std::string_view PURCHASES = "仕入金額";
constexpr std::string_view MISCELLANEOUS_INCOME = "雑収入";
constexpr std::string_view MISCELLANEOUS_EXPENSE = "雑費";

// The 損益計算書's expense lines with their numbers; the free lines 25 to 30 stand
// between 貸倒金 and 雑費.
struct Printed {
    int number;
    std::string_view name;
};
constexpr Printed EXPENSE_LINES[] = {
    {8, "租税公課"},  {9, "荷造運賃"},    {10, "水道光熱費"}, {11, "旅費交通費"},
    {12, "通信費"},   {13, "広告宣伝費"}, {14, "接待交際費"}, {15, "損害保険料"},
    {16, "修繕費"},   {17, "消耗品費"},   {18, "減価償却費"}, {19, "福利厚生費"},
    {20, "給料賃金"}, {21, "外注工賃"},   {22, "利子割引料"}, {23, "地代家賃"},
    {24, "貸倒金"},
};
constexpr int FIRST_FREE_LINE = 25;
constexpr int FREE_LINES = 6;
constexpr int MISCELLANEOUS_LINE = 31;

// Other names statements' accounts go by for the lines of sales and purchases.
constexpr std::pair<std::string_view, std::string_view> LINE_ALIASES[] = {
    {"売上高", SALES}, {"売上", SALES}, {"仕入", PURCHASES}, {"仕入高", PURCHASES}};

// Gives the form's own spelling of a name, so that aliases add up on one line: 売上高 and 売上 both
// become 売上(収入)金額. The match is exact, and the view returned points to a constant, not to the
// argument.
std::optional<std::string_view> printed_name(std::string_view name) {
    for (std::string_view line : printed_form_lines())
        if (line == name) return line;
    for (const auto& [alias, line] : LINE_ALIASES)
        if (alias == name) return line;
    return std::nullopt;
}

bool income_line(std::string_view line) { return line == SALES || line == MISCELLANEOUS_INCOME; }

// How a line adds to its form line: a line going the form line's way (receipts to
// sales, payments to an expense or purchases) adds, one going the other way takes off.
double form_sign(const YearLine& line) {
    // A refund on the income side of 消耗品費 compares true with false and gives -1; a payment on 仕入金額
    // compares false with false and gives 1. An empty form_line would pass for an expense, so
    // callers skip such lines first.
    return (line.side == YearSide::income) == income_line(line.form_line) ? 1 : -1;
}

// Sums in extended precision, as the totals keep them.
using LongMonths = std::array<long double, 12>;

// One direction of an account's amounts: months holds them in full, business the part left after
// the account's share. Both are kept unsigned by direction; netting waits until make_line.
struct Side {
    std::size_t rows = 0;
    LongMonths months{};
    LongMonths business{};
};

// One per account name across all statements. Both directions are collected for every account,
// because whether they are netted or shown apart is decided only after the last row.
struct Account {
    std::string name;
    std::string_view group;
    double share = 100;
    Side payment;
    Side income;
};

MonthAmounts to_double(const LongMonths& months) {
    MonthAmounts out{};
    for (std::size_t m = 0; m < 12; ++m) out[m] = static_cast<double>(months[m]);
    return out;
}

double sum_of(const MonthAmounts& months) {
    long double sum = 0;
    for (double amount : months) sum += amount;
    return static_cast<double>(sum);
}

// With against set, the other direction is taken off month by month, so a month can turn negative:
// payments of 300 and a refund of 500 give -200. With null the amounts stay gross. The caller
// passes rows because a netted line counts those of both sides. form_line stays empty until
// year_totals fills it.
YearLine make_line(const Account& account, YearSide side, const Side& own, const Side* against,
                   std::size_t rows) {
    YearLine line;
    line.account = account.name;
    line.group = account.group;
    line.side = side;
    line.rows = rows;
    line.share = account.share;
    LongMonths months = own.months, business = own.business;
    if (against)
        for (std::size_t m = 0; m < 12; ++m) {
            months[m] -= against->months[m];
            business[m] -= against->business[m];
        }
    line.months = to_double(months);
    line.business_months = to_double(business);
    // Summed from the months as already rounded to double, so the total is that of the months the
    // line shows.
    line.total = sum_of(line.months);
    line.business = sum_of(line.business_months);
    return line;
}

void add_to(YearSum& sum, const YearLine& line) {
    sum.rows += line.rows;
    for (std::size_t m = 0; m < 12; ++m) sum.months[m] += line.months[m];
    sum.total += line.total;
    sum.business += line.business;
}

std::string share_text_of(double share) {
    std::string text = format_amount(share);
    // format_amount writes a fraction with two decimals; a share keeps what it needs.
    if (text.find('.') != std::string::npos) {
        while (text.back() == '0') text.pop_back();
        if (text.back() == '.') text.pop_back();
    }
    return text + "%";
}

// Works in two passes: the lines are first collected by form line name, then the form is laid out
// in printed order by looking those names up. Accounts that reach no form line are appended to
// unmapped.
std::vector<FormLine> build_form(const std::vector<YearLine>& lines,
                                 std::vector<std::string>& unmapped) {
    std::map<std::string, long double> amounts;
    std::map<std::string, std::vector<std::string>> accounts;
    std::vector<std::string> free_names;
    for (const YearLine& line : lines) {
        if (counted_apart(line.group)) continue;
        if (line.form_line.empty()) {
            // An account is reported only when something would be missing from the form: not when
            // it is wholly private or its line comes to zero. An account with a line on each side
            // is listed once.
            if (line.share > 0 && line.total != 0 &&
                std::find(unmapped.begin(), unmapped.end(), line.account) == unmapped.end())
                unmapped.push_back(line.account);
            continue;
        }
        // Only the business part reaches the form, with its sign. Payments of 1000 at a share of
        // 60 add 600 to an expense line, and receipts of 200 on a line of their own take off 120.
        amounts[line.form_line] += form_sign(line) * line.business;
        auto& names = accounts[line.form_line];
        if (std::find(names.begin(), names.end(), line.account) == names.end())
            names.push_back(line.account);
        // A name that is not printed takes a free line. They are kept in order of first
        // appearance, so the sorted table decides which own headings get the numbered lines.
        if (!printed_name(line.form_line) &&
            std::find(free_names.begin(), free_names.end(), line.form_line) == free_names.end())
            free_names.push_back(line.form_line);
    }
    const auto form_line = [&](std::string number, std::string_view name) {
        FormLine out;
        out.number = std::move(number);
        out.name = std::string(name);
        // A line no account goes to is still written, with amount 0 and no accounts.
        if (auto it = amounts.find(out.name); it != amounts.end())
            out.amount = static_cast<double>(it->second);
        if (auto it = accounts.find(out.name); it != accounts.end()) out.accounts = it->second;
        return out;
    };
    std::vector<FormLine> form;
    FormLine sales = form_line("1", SALES);
    const FormLine miscellaneous = form_line("", MISCELLANEOUS_INCOME);
    sales.amount += miscellaneous.amount;
    sales.accounts.insert(sales.accounts.end(), miscellaneous.accounts.begin(),
                          miscellaneous.accounts.end());
    const FormLine purchases = form_line("3", PURCHASES);
    form.push_back(sales);
    form.push_back(purchases);
    const FormLine gross{"7", "差引金額", sales.amount - purchases.amount, {}};
    form.push_back(gross);
    long double expenses = 0;
    const auto add_expense = [&](FormLine line) {
        expenses += line.amount;
        form.push_back(std::move(line));
    };
    for (const Printed& printed : EXPENSE_LINES)
        add_expense(form_line(std::to_string(printed.number), printed.name));
    for (std::size_t i = 0; i < free_names.size(); ++i) {
        // More own headings than the form has room for keep no number.
        const std::string number = i < FREE_LINES ? std::to_string(FIRST_FREE_LINE + i) : "";
        add_expense(form_line(number, free_names[i]));
    }
    add_expense(form_line(std::to_string(MISCELLANEOUS_LINE), MISCELLANEOUS_EXPENSE));
    const double total = static_cast<double>(expenses);
    form.push_back({"32", "計", total, {}});
    form.push_back({"33", "差引金額", gross.amount - total, {}});
    return form;
}

// The cells may be views of temporaries made in the call itself, as they live until the whole call
// expression ends. Don't keep the list beyond that.
void append_row(std::string& out, std::initializer_list<std::string_view> cells) {
    append_csv_row(out, std::span<const std::string_view>(cells.begin(), cells.size()),
                   LineEnd::crlf);
}

void append_row(std::string& out, const std::vector<std::string>& cells) {
    const std::vector<std::string_view> views(cells.begin(), cells.end());
    append_csv_row(out, views, LineEnd::crlf);
}

std::vector<std::string> month_cells(const MonthAmounts& months) {
    std::vector<std::string> cells;
    for (double amount : months) cells.push_back(format_amount(amount));
    return cells;
}

nlohmann::ordered_json amount_json(double amount) {
    // Whole amounts are written as integers, 1200 rather than 1200.0. The bound lies below 2 to
    // the 53rd, up to which a double holds every integer exactly, and keeps the cast in range. An
    // infinity or NaN falls through and is dumped as null.
    if (std::trunc(amount) == amount && std::fabs(amount) < 9e15)
        return static_cast<long long>(amount);
    return amount;
}

nlohmann::ordered_json months_json(const MonthAmounts& months) {
    nlohmann::ordered_json out = nlohmann::ordered_json::array();
    for (double amount : months) out.push_back(amount_json(amount));
    return out;
}

}  // namespace

const std::vector<std::string_view>& printed_form_lines() {
    // Built on the first call and kept for the rest of the run, so the reference stays valid. The
    // order is that of the constants, with 雑費 last.
    static const std::vector<std::string_view> lines = [] {
        std::vector<std::string_view> out = {SALES, PURCHASES, MISCELLANEOUS_INCOME};
        for (const Printed& printed : EXPENSE_LINES) out.push_back(printed.name);
        out.push_back(MISCELLANEOUS_EXPENSE);
        return out;
    }();
    return lines;
}

std::string form_line_of(const JournalDefinitions& definitions, const std::string& account) {
    // An explicit mapping wins over the account's own name. It may use an alias, which is turned
    // into the printed name, or any other text, which is returned unchanged and becomes a free
    // line.
    if (auto it = definitions.form_lines.find(account); it != definitions.form_lines.end()) {
        if (auto printed = printed_name(it->second)) return std::string(*printed);
        return it->second;
    }
    if (auto printed = printed_name(account)) return std::string(*printed);
    // Tried last, so an account whose own name is printed keeps that line even if the journal
    // writes it under another name.
    if (auto printed = printed_name(definitions.target_name(account))) return std::string(*printed);
    return {};
}

bool counted_apart(std::string_view group) {
    return group == LABEL_EXCLUDED || group == LABEL_UNCLASSIFIED;
}

std::string share_text(double percent) { return share_text_of(percent); }

std::string month_label(std::size_t month_index) { return std::to_string(month_index + 1) + "月"; }

std::string_view side_label(YearSide side) {
    return side == YearSide::payment ? LABEL_EXPENSE : LABEL_INCOME;
}

// Each source must have data and accounts set, with an account index for every data row; they are
// dereferenced without a check. Statements share accounts by name, so the same name in two of them
// ends up in one total.
YearTotals year_totals(const std::vector<YearSource>& sources, int year,
                       const rules::TypeTable& types, const JournalDefinitions& definitions) {
    YearTotals totals;
    totals.year = year;
    std::vector<Account> accounts;
    std::unordered_map<std::string, std::size_t> index;
    for (const YearSource& source : sources) {
        totals.datasets.push_back(source.name);
        const statements::Table& data = *source.data;
        const RowDates dates(data, source.date_column, year, source.date_parts);
        // This statement's accounts → their place in `accounts`.
        std::vector<std::size_t> place;
        for (const std::string& name : source.accounts->names()) {
            // The size is read before the push below, so it is the place the new account will
            // take: with three accounts known, a new name gets 3. A known name keeps its place,
            // and its group and share are not looked up again.
            auto [it, added] = index.try_emplace(name, accounts.size());
            if (added) {
                Account account;
                account.name = name;
                account.group = group_label(types, name);
                account.share = definitions.business_share(name);
                accounts.push_back(std::move(account));
            }
            place.push_back(it->second);
        }
        const auto& of_row = source.accounts->of_row();
        for (std::size_t row = 0; row < data.row_count(); ++row) {
            const auto date = dates.date(row);
            // An undated row is listed and skipped before its amounts are read, so neither its
            // amounts nor its unreadable cells are counted. The same holds for rows of another
            // year.
            if (!date) {
                totals.undated.push_back({source.name, row, std::string(dates.cell(row))});
                continue;
            }
            if (date->year != year) {
                ++totals.other_year_rows;
                continue;
            }
            ++totals.rows;
            // The statement's own account number is translated to the shared list. The reference
            // holds because accounts does not grow inside this loop.
            Account& account = accounts[place[of_row[row]]];
            const RowAmounts amounts = read_row_amounts(source.amount_columns, data, row);
            totals.unreadable_cells += amounts.unreadable;
            const std::size_t month = static_cast<std::size_t>(date->month - 1);
            account.payment.months[month] += amounts.payment;
            // The share is applied to each row's amount, not to the month's sum, so any rounding
            // in business_part happens row by row.
            account.payment.business[month] += business_part(amounts.payment, account.share);
            account.income.months[month] += amounts.income;
            account.income.business[month] += business_part(amounts.income, account.share);
            // A row with amounts both ways counts on both sides, and a row with none counts as a
            // payment so that it is not lost. The rows of the lines can therefore add up to more
            // than totals.rows.
            if (amounts.income != 0) ++account.income.rows;
            if (amounts.payment != 0 || amounts.income == 0) ++account.payment.rows;
        }
    }

    for (const Account& account : accounts) {
        const std::size_t rows = account.payment.rows + account.income.rows;
        // Names a statement lists but never uses in this year get no line.
        if (rows == 0) continue;
        // Payments of 1000 with a refund of 200 make one payment line of 800. Without a 支出 or 収入
        // group there is no main direction to net against, so the last branch writes up to two
        // gross lines.
        if (account.group == LABEL_EXPENSE) {
            totals.lines.push_back(
                make_line(account, YearSide::payment, account.payment, &account.income, rows));
        } else if (account.group == LABEL_INCOME) {
            totals.lines.push_back(
                make_line(account, YearSide::income, account.income, &account.payment, rows));
        } else {
            if (account.payment.rows > 0)
                totals.lines.push_back(make_line(account, YearSide::payment, account.payment,
                                                 nullptr, account.payment.rows));
            if (account.income.rows > 0)
                totals.lines.push_back(make_line(account, YearSide::income, account.income, nullptr,
                                                 account.income.rows));
        }
    }
    for (YearLine& line : totals.lines) {
        if (!counted_apart(line.group)) {
            line.form_line = form_line_of(definitions, line.account);
            continue;
        }
        // The total and the months are cleared together, before the sums are made, so that no
        // business amount of these groups reaches a sum. The full amounts stay.
        line.business = 0;
        line.business_months = {};
    }
    std::stable_sort(totals.lines.begin(), totals.lines.end(),
                     [](const YearLine& a, const YearLine& b) {
                         const int rank_a = group_rank(a.group), rank_b = group_rank(b.group);
                         if (rank_a != rank_b) return rank_a < rank_b;
                         // Compares the total as netted, so an account with large refunds ranks by
                         // what is left. If one account's two lines tie, payment comes first, as
                         // in the enum.
                         if (a.total != b.total) return a.total > b.total;
                         if (a.account != b.account) return a.account < b.account;
                         return a.side < b.side;
                     });

    // Finds the sum for a group and side or appends it, which fixes the order in which sums are
    // written. The reference is good only until the next append, so use it at once.
    const auto sum_for = [&totals](std::string_view group, YearSide side) -> YearSum& {
        for (YearSum& sum : totals.sums)
            if (sum.group == group && sum.side == side) return sum;
        YearSum sum;
        sum.group = group;
        sum.side = side;
        if (group.empty())
            sum.label = std::string(side_label(side)) + "計";
        else
            sum.label = std::string(group) + "計 (" + std::string(side_label(side)) + ")";
        totals.sums.push_back(std::move(sum));
        return totals.sums.back();
    };
    // Made up front so that these two come first and exist even when there are no lines.
    sum_for({}, YearSide::payment);
    sum_for({}, YearSide::income);
    for (const YearLine& line : totals.lines)
        add_to(sum_for(counted_apart(line.group) ? line.group : std::string_view(), line.side),
               line);

    // Needs form_line set and the lines sorted, as the free lines and the accounts on each form
    // line follow the table's order.
    totals.form = build_form(totals.lines, totals.unmapped);
    for (const YearLine& line : totals.lines) {
        if (line.form_line.empty()) continue;
        const double sign = form_sign(line);
        if (line.form_line == MISCELLANEOUS_INCOME)
            totals.miscellaneous_income += sign * line.business;
        MonthAmounts* target = line.form_line == SALES       ? &totals.monthly_sales
                               : line.form_line == PURCHASES ? &totals.monthly_purchases
                                                             : nullptr;
        if (!target) continue;
        for (std::size_t m = 0; m < 12; ++m) (*target)[m] += sign * line.business_months[m];
    }
    return totals;
}

std::string year_totals_csv(const YearTotals& totals) {
    std::string out(UTF8_BOM);
    const std::string year = std::to_string(totals.year) + "年";
    append_row(out, {"年間集計", year});
    std::vector<std::string> datasets = {"データセット"};
    datasets.insert(datasets.end(), totals.datasets.begin(), totals.datasets.end());
    append_row(out, datasets);
    append_line_end(out, LineEnd::crlf);

    std::vector<std::string> headings = {"科目", "区分", "向き", "件数"};
    for (std::size_t m = 0; m < 12; ++m) headings.push_back(month_label(m));
    for (const char* heading : {"総額", "事業割合", "必要経費", "決算書の科目"})
        headings.emplace_back(heading);
    append_row(out, headings);
    for (const YearLine& line : totals.lines) {
        // Cells must follow the headings: four, then twelve months, then four, 20 in all. The sum
        // rows below fill the same 20, with blanks where a sum has no share or form line.
        std::vector<std::string> cells = {line.account, std::string(line.group),
                                          std::string(side_label(line.side)),
                                          std::to_string(line.rows)};
        for (auto& cell : month_cells(line.months)) cells.push_back(std::move(cell));
        cells.push_back(format_amount(line.total));
        const bool apart = counted_apart(line.group);
        // Left blank rather than 0, because a share has no meaning for a group that is counted
        // apart.
        cells.push_back(apart ? std::string() : share_text(line.share));
        cells.push_back(apart ? std::string() : format_amount(line.business));
        cells.push_back(line.form_line);
        append_row(out, cells);
    }
    for (const YearSum& sum_line : totals.sums) {
        const YearSum* sum = &sum_line;
        std::vector<std::string> cells = {sum->label, "", "", std::to_string(sum->rows)};
        for (auto& cell : month_cells(sum->months)) cells.push_back(std::move(cell));
        cells.push_back(format_amount(sum->total));
        cells.emplace_back();
        cells.push_back(counted_apart(sum->group) ? std::string() : format_amount(sum->business));
        cells.emplace_back();
        append_row(out, cells);
    }
    append_line_end(out, LineEnd::crlf);

    append_row(out, {"番号", "損益計算書", "金額", "科目"});
    for (const FormLine& line : totals.form) {
        std::string names;
        for (const auto& account : line.accounts) {
            if (!names.empty()) names += ' ';
            names += account;
        }
        append_row(out, {line.number, line.name, format_amount(line.amount), names});
    }
    append_line_end(out, LineEnd::crlf);

    append_row(out, {"月", "売上(収入)金額", "仕入金額"});
    long double sales = 0, purchases = 0;
    for (std::size_t m = 0; m < 12; ++m) {
        sales += totals.monthly_sales[m];
        purchases += totals.monthly_purchases[m];
        append_row(out, {month_label(m), format_amount(totals.monthly_sales[m]),
                         format_amount(totals.monthly_purchases[m])});
    }
    // Added only after the monthly rows are written, so the months show sales alone while the
    // total includes it: 1000 over the months and 50 here give 1050.
    sales += totals.miscellaneous_income;
    append_row(out, {"家事消費等", "", ""});
    append_row(out, {"雑収入", format_amount(totals.miscellaneous_income), ""});
    append_row(out, {"計", format_amount(static_cast<double>(sales)),
                     format_amount(static_cast<double>(purchases))});
    append_line_end(out, LineEnd::crlf);

    std::vector<std::string> unmapped = {"決算書の科目がない科目"};
    unmapped.insert(unmapped.end(), totals.unmapped.begin(), totals.unmapped.end());
    append_row(out, unmapped);
    append_row(out, {"集計した行", std::to_string(totals.rows)});
    append_row(out, {"他の年の行", std::to_string(totals.other_year_rows)});
    append_row(out, {"金額と読めないセル", std::to_string(totals.unreadable_cells)});
    append_row(out, {"日付を読めない行", std::to_string(totals.undated.size())});
    if (!totals.undated.empty()) {
        append_row(out, {"データセット", "行", "日付"});
        for (const UndatedRow& row : totals.undated)
            append_row(out, {row.dataset, std::to_string(row.row + 1), row.cell});
    }
    return out;
}

std::string year_totals_json(const YearTotals& totals) {
    using json = nlohmann::ordered_json;
    // The ordered type keeps keys in the order they are set, so moving an assignment changes the
    // output.
    json out;
    out["year"] = totals.year;
    out["datasets"] = totals.datasets;
    json lines = json::array();
    for (const YearLine& line : totals.lines) {
        json item;
        item["account"] = line.account;
        item["group"] = std::string(line.group);
        item["side"] = std::string(side_label(line.side));
        item["rows"] = line.rows;
        item["months"] = months_json(line.months);
        item["total"] = amount_json(line.total);
        // A default json is null, which lets a reader tell "does not apply" from a share or amount
        // of 0. The sums below write their business figure as a number for every group.
        item["share"] = counted_apart(line.group) ? json() : amount_json(line.share);
        item["business"] = counted_apart(line.group) ? json() : amount_json(line.business);
        item["form_line"] = line.form_line;
        lines.push_back(std::move(item));
    }
    out["lines"] = std::move(lines);
    json sums = json::array();
    for (const YearSum& sum_line : totals.sums) {
        const YearSum* sum = &sum_line;
        json item;
        item["label"] = sum->label;
        item["group"] = std::string(sum->group);
        item["side"] = std::string(side_label(sum->side));
        item["rows"] = sum->rows;
        item["months"] = months_json(sum->months);
        item["total"] = amount_json(sum->total);
        item["business"] = amount_json(sum->business);
        sums.push_back(std::move(item));
    }
    out["sums"] = std::move(sums);
    json form = json::array();
    for (const FormLine& line : totals.form) {
        json item;
        item["number"] = line.number;
        item["name"] = line.name;
        item["amount"] = amount_json(line.amount);
        item["accounts"] = line.accounts;
        form.push_back(std::move(item));
    }
    out["form"] = std::move(form);
    out["monthly"] = {{"sales", months_json(totals.monthly_sales)},
                      {"purchases", months_json(totals.monthly_purchases)},
                      {"miscellaneous_income", amount_json(totals.miscellaneous_income)}};
    out["unmapped"] = totals.unmapped;
    json undated = json::array();
    for (const UndatedRow& row : totals.undated)
        undated.push_back({{"dataset", row.dataset}, {"row", row.row + 1}, {"cell", row.cell}});
    out["undated"] = std::move(undated);
    out["rows"] = totals.rows;
    out["other_year_rows"] = totals.other_year_rows;
    out["unreadable_cells"] = totals.unreadable_cells;
    // By default dump throws when a string is not valid UTF-8, so names and cells must be
    // converted before they get here.
    return out.dump(2) + "\n";
}

}  // namespace moricca::exports
