#include "export/journal.hpp"

#include <charconv>
#include <cmath>
#include <map>

#include "export/amount.hpp"
#include "export/cp932.hpp"
#include "export/csv_writer.hpp"
#include "rules/symbols.hpp"
#include "text/unicode.hpp"

namespace moricca::exports {

namespace {

const std::vector<JournalFormatInfo> FORMATS = {
    {JournalFormat::yayoi, "yayoi", "弥生会計 (弥生インポート形式)", ".csv", true},
    {JournalFormat::mf, "mf", "マネーフォワード クラウド会計 (仕訳帳)", ".csv", true},
    {JournalFormat::freee, "freee", "freee会計 (取引インポート)", ".csv", true},
    {JournalFormat::hledger, "hledger", "hledger (journal)", ".journal", false},
};

// The heading row of the MoneyForward journal import, columns A to AA.
constexpr std::string_view MF_HEADINGS[] = {
    "取引No",         "取引日",       "借方勘定科目",   "借方補助科目", "借方部門",
    "借方取引先",     "借方税区分",   "借方インボイス", "借方金額(円)", "借方税額",
    "貸方勘定科目",   "貸方補助科目", "貸方部門",       "貸方取引先",   "貸方税区分",
    "貸方インボイス", "貸方金額(円)", "貸方税額",       "摘要",         "仕訳メモ",
    "タグ",           "MF仕訳タイプ", "決算整理仕訳",   "作成日時",     "作成者",
    "最終更新日時",   "最終更新者"};

// The heading row of freee's transaction import.
constexpr std::string_view FREEE_HEADINGS[] = {"収支区分",    "管理番号",
                                               "発生日",      "決済期日",
                                               "取引先",      "勘定科目",
                                               "税区分",      "金額",
                                               "税計算区分",  "税額",
                                               "備考",        "品目",
                                               "部門",        "メモタグ(複数指定可、カンマ区切り)",
                                               "セグメント1", "セグメント2",
                                               "セグメント3", "決済日",
                                               "決済口座",    "決済金額"};

// The most half-width characters (CP932 bytes) 弥生会計 takes.
constexpr std::size_t YAYOI_ACCOUNT_LIMIT = 24;
constexpr std::size_t YAYOI_DESCRIPTION_LIMIT = 64;

constexpr std::string_view FIELD_ACCOUNT = "勘定科目";
constexpr std::string_view FIELD_DESCRIPTION = "摘要";
constexpr std::string_view FIELD_AMOUNT = "金額";

bool is_excluded(const rules::TypeTable& types, std::string_view account) {
    const std::string* group = types.find(account);
    return group && *group == rules::KAMOKU_TYPE_EXCLUDED;
}

bool is_unclassified(const rules::TypeTable& types, std::string_view account) {
    if (account == rules::UNCLASSIFIED) return true;
    const std::string* group = types.find(account);
    return group && *group == rules::KAMOKU_TYPE_UNCLASSIFIED;
}

std::string description_of(const datasets::Table& data, std::size_t row,
                           const JournalSettings& settings) {
    std::string description(text::strip(data.cell_or_empty(row, settings.description_column)));
    if (settings.memo_column) {
        std::string_view memo = text::strip(data.cell_or_empty(row, *settings.memo_column));
        if (!memo.empty()) {
            if (!description.empty()) description += ' ';
            description += memo;
        }
    }
    return description;
}

// Collects problems, one per kind and text, with the rows they stand in.
class Problems {
public:
    void add(JournalProblemKind kind, std::string_view field, std::string_view text,
             std::size_t row, std::size_t limit = 0) {
        auto key = std::make_tuple(kind, std::string(field), std::string(text));
        auto [it, added] = index_.try_emplace(key, problems_.size());
        if (added) problems_.push_back({kind, std::string(field), std::string(text), {}, limit});
        auto& rows = problems_[it->second].rows;
        if (rows.empty() || rows.back() != row) rows.push_back(row);
    }
    std::vector<JournalProblem> take() { return std::move(problems_); }

private:
    std::vector<JournalProblem> problems_;
    std::map<std::tuple<JournalProblemKind, std::string, std::string>, std::size_t> index_;
};

bool has_control_character(std::string_view text) {
    for (std::size_t pos = 0; pos < text.size();) {
        char32_t c = text::next_code_point(text, pos);
        if (c < 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0) || c == 0x2028 || c == 0x2029)
            return true;
    }
    return false;
}

// An account name hledger would read as something else: two spaces end it, a
// parenthesis or bracket around it makes a virtual posting, ";" starts a comment.
bool unusable_in_hledger_account(std::string_view name) {
    return name.find("  ") != std::string_view::npos || name.starts_with('(') ||
           name.starts_with('[') || name.find(';') != std::string_view::npos ||
           name != text::strip(name);
}

// Checks one name of one entry; `cp932` caches each distinct name's encoding.
void check_name(Problems& problems, JournalFormat format, std::string_view field,
                const std::string& name, std::size_t row,
                std::map<std::string, std::optional<std::string>>& cp932) {
    if (field == FIELD_ACCOUNT && text::strip(name).empty()) {
        problems.add(JournalProblemKind::empty_account, field, name, row);
        return;
    }
    if (has_control_character(name)) {
        problems.add(JournalProblemKind::unusable_text, field, name, row);
        return;
    }
    if (format == JournalFormat::hledger) {
        const bool unusable = field == FIELD_ACCOUNT ? unusable_in_hledger_account(name)
                                                     : name.find(';') != std::string::npos;
        if (unusable) problems.add(JournalProblemKind::unusable_text, field, name, row);
        return;
    }
    if (format != JournalFormat::yayoi && format != JournalFormat::freee) return;
    auto it = cp932.find(name);
    if (it == cp932.end()) it = cp932.emplace(name, to_cp932(name)).first;
    if (!it->second) {
        problems.add(JournalProblemKind::unencodable, field, name, row);
        return;
    }
    if (format != JournalFormat::yayoi) return;
    const std::size_t limit =
        field == FIELD_ACCOUNT ? YAYOI_ACCOUNT_LIMIT : YAYOI_DESCRIPTION_LIMIT;
    if (it->second->size() > limit)
        problems.add(JournalProblemKind::too_long, field, name, row, limit);
}

void append_cells(std::string& out, std::span<const std::string_view> cells) {
    append_csv_row(out, cells, LineEnd::crlf);
}

std::string yayoi_file(const JournalEntries& journal) {
    std::string out;
    for (const auto& entry : journal.entries) {
        const std::string date = journal_date(entry.date, JournalFormat::yayoi);
        const std::string amount = journal_amount(entry.amount);
        const std::string_view cells[] = {
            "2000", "", "",     date, entry.debit,       "", "", "",  amount, "", entry.credit, "",
            "",     "", amount, "",   entry.description, "", "", "0", "",     "", "0",          "0",
            "no"};
        append_cells(out, cells);
    }
    return *to_cp932(out);
}

std::string mf_file(const JournalEntries& journal) {
    std::string out;
    append_cells(out, MF_HEADINGS);
    std::size_t number = 0;
    for (const auto& entry : journal.entries) {
        const std::string no = std::to_string(++number);
        const std::string date = journal_date(entry.date, JournalFormat::mf);
        const std::string amount = journal_amount(entry.amount);
        const std::string_view cells[] = {no,
                                          date,
                                          entry.debit,
                                          "",
                                          "",
                                          "",
                                          "",
                                          "",
                                          amount,
                                          "",
                                          entry.credit,
                                          "",
                                          "",
                                          "",
                                          "",
                                          "",
                                          amount,
                                          "",
                                          entry.description,
                                          "",
                                          "",
                                          "",
                                          "",
                                          "",
                                          "",
                                          "",
                                          ""};
        append_cells(out, cells);
    }
    return out;
}

std::string freee_file(const JournalEntries& journal) {
    std::string out;
    append_cells(out, FREEE_HEADINGS);
    for (const auto& entry : journal.entries) {
        const std::string date = journal_date(entry.date, JournalFormat::freee);
        const std::string amount = journal_amount(entry.amount);
        const std::string_view kind = entry.payment ? "支出" : "収入";
        const std::string& account = entry.payment ? entry.debit : entry.credit;
        const std::string& wallet = entry.payment ? entry.credit : entry.debit;
        const std::string_view cells[] = {
            kind, "", date, "", "", account, "",   amount, "",    "", entry.description,
            "",   "", "",   "", "", "",      date, wallet, amount};
        append_cells(out, cells);
    }
    return *to_cp932(out);
}

std::string hledger_file(const JournalEntries& journal) {
    std::string out;
    for (const auto& entry : journal.entries) {
        if (!out.empty()) out += '\n';
        const std::string amount = journal_amount(entry.amount);
        out += journal_date(entry.date, JournalFormat::hledger);
        if (!entry.description.empty()) out += ' ' + entry.description;
        out += '\n';
        out += "    " + entry.debit + "  " + amount + " JPY\n";
        out += "    " + entry.credit + "  -" + amount + " JPY\n";
    }
    return out;
}

}  // namespace

const std::vector<JournalFormatInfo>& journal_formats() { return FORMATS; }

const JournalFormatInfo& journal_format_info(JournalFormat format) {
    for (const auto& info : FORMATS)
        if (info.format == format) return info;
    return FORMATS.front();
}

std::optional<JournalFormat> journal_format_named(std::string_view key) {
    for (const auto& info : FORMATS)
        if (info.key == key) return info.format;
    return std::nullopt;
}

JournalEntries build_journal_entries(const datasets::Table& data, const RowAccounts& accounts,
                                     const std::vector<AmountColumn>& amount_kinds,
                                     const rules::TypeTable& types,
                                     const JournalSettings& settings) {
    JournalEntries journal;
    for (std::size_t row = 0; row < data.row_count(); ++row) {
        const auto leave_out = [&](LeftOutReason reason) {
            journal.left_out.push_back({row, reason});
        };
        std::string account(accounts[row]);
        if (is_excluded(types, account)) {
            leave_out(LeftOutReason::excluded);
            continue;
        }
        if (is_unclassified(types, account)) {
            if (!settings.unclassified_account) {
                leave_out(LeftOutReason::unclassified);
                continue;
            }
            account = *settings.unclassified_account;
        }
        // Read as the totals read it.
        const RowAmounts amounts = read_row_amounts(amount_kinds, data, row);
        const double net = amounts.payment - amounts.income;
        if (net == 0 || !std::isfinite(net)) {
            leave_out(LeftOutReason::no_amount);
            continue;
        }
        const auto date = read_statement_date(data.cell_or_empty(row, settings.date_column));
        if (!date) {
            leave_out(LeftOutReason::unreadable_date);
            continue;
        }
        JournalEntry entry;
        entry.row = row;
        entry.date = *date;
        entry.payment = net > 0;
        entry.debit = entry.payment ? account : settings.counter_account;
        entry.credit = entry.payment ? settings.counter_account : account;
        entry.amount = std::fabs(net);
        entry.description = description_of(data, row, settings);
        journal.entries.push_back(std::move(entry));
    }
    return journal;
}

std::vector<JournalProblem> check_journal(const JournalEntries& journal, JournalFormat format) {
    Problems problems;
    std::map<std::string, std::optional<std::string>> cp932;
    const bool whole_yen = journal_format_info(format).whole_yen;
    for (const auto& entry : journal.entries) {
        check_name(problems, format, FIELD_ACCOUNT, entry.debit, entry.row, cp932);
        check_name(problems, format, FIELD_ACCOUNT, entry.credit, entry.row, cp932);
        check_name(problems, format, FIELD_DESCRIPTION, entry.description, entry.row, cp932);
        if (whole_yen && std::trunc(entry.amount) != entry.amount)
            problems.add(JournalProblemKind::fraction, FIELD_AMOUNT, format_amount(entry.amount),
                         entry.row);
    }
    return problems.take();
}

std::string journal_file(const JournalEntries& journal, JournalFormat format) {
    switch (format) {
        case JournalFormat::yayoi:
            return yayoi_file(journal);
        case JournalFormat::mf:
            return mf_file(journal);
        case JournalFormat::freee:
            return freee_file(journal);
        case JournalFormat::hledger:
            break;
    }
    return hledger_file(journal);
}

std::string journal_date(const CalendarDate& date, JournalFormat format) {
    return format == JournalFormat::hledger ? iso_date(date) : slash_date(date);
}

std::string journal_amount(double amount) {
    char buffer[400];
    const int precision = std::trunc(amount) == amount ? 0 : 2;
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, amount, std::chars_format::fixed, precision);
    return std::string(buffer, result.ptr);
}

}  // namespace moricca::exports
