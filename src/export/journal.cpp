/*
 * Turns the rows of a classified statement into double-entry bookings and writes them as import
 * files for accounting programs. build_journal_entries either notes why a row is left out or hands
 * it to EntryMaker, which picks sides, accounts, tax categories and account types and pushes into
 * a shared JournalEntries. fit_journal then rewrites the texts in place for one format, through
 * Fitter, and gathers what it changed or cannot accept in Problems. journal_file and journal_files
 * come last: they write the entries as they stand, and the CP932 formats count on fit_journal
 * having run for the same format.
 */
#include "export/journal.hpp"

#include <charconv>
#include <cmath>
#include <map>
#include <tuple>

#include "export/amount.hpp"
#include "export/business_share.hpp"
#include "export/cp932.hpp"
#include "export/csv_writer.hpp"
#include "export/row_dates.hpp"
#include "export/text_fit.hpp"
#include "rules/symbols.hpp"
#include "text/unicode.hpp"

namespace moricca::exports {

namespace {

// The 弥生 FAQ for its online products: at most 1,000 明細 per file and amounts of
// at most nine digits.
constexpr std::size_t YAYOI_ENTRY_LIMIT = 1000;
constexpr double YAYOI_AMOUNT_LIMIT = 999'999'999;

// Each row fills the fields of JournalFormatInfo in their order, so a new field needs a value in
// every row. Callers get references into this table, and its first row is what journal_format_info
// falls back to.
const std::vector<JournalFormatInfo> FORMATS = {
    {JournalFormat::yayoi, "yayoi", "弥生会計 (弥生インポート形式)", ".csv", true, true, 64,
     YAYOI_ENTRY_LIMIT, YAYOI_AMOUNT_LIMIT},
    {JournalFormat::mf, "mf", "マネーフォワード クラウド会計 (仕訳帳)", ".csv", true, false, 0, 0,
     0},
    {JournalFormat::freee, "freee", "freee会計 (取引インポート)", ".csv", true, true, 0, 0, 0},
    {JournalFormat::hledger, "hledger", "hledger (journal)", ".journal", false, false, 0, 0, 0},
};

// The heading row of the MoneyForward journal import, columns A to AA.
constexpr std::string_view MF_HEADINGS[] = {
    "取引No",         "取引日",       "借方勘定科目",   "借方補助科目", "借方部門",
    "借方取引先",     "借方税区分",   "借方インボイス", "借方金額(円)", "借方税額",
    "貸方勘定科目",   "貸方補助科目", "貸方部門",       "貸方取引先",   "貸方税区分",
    "貸方インボイス", "貸方金額(円)", "貸方税額",       "摘要",         "仕訳メモ",
    "タグ",           "MF仕訳タイプ", "決算整理仕訳",   "作成日時",     "作成者",
    "最終更新日時",   "最終更新者"};

// The heading row of freee's transaction import (docs/journal-formats.md).
constexpr std::string_view FREEE_HEADINGS[] = {
    "収支区分",    "管理番号",    "発生日",      "決済期日", "取引先コード",
    "取引先",      "勘定科目",    "税区分",      "金額",     "税計算区分",
    "税額",        "備考",        "品目",        "部門",     "メモタグ（複数指定可、カンマ区切り）",
    "セグメント1", "セグメント2", "セグメント3", "決済日",   "決済口座",
    "決済金額"};

// The most half-width places 弥生会計 takes in an account name.
constexpr std::size_t YAYOI_ACCOUNT_LIMIT = 24;

// The names a problem is filed under. They are part of the key in Problems, so the same text met
// as an account and as a description gives two separate problems.
constexpr std::string_view FIELD_ACCOUNT = "勘定科目";
constexpr std::string_view FIELD_DESCRIPTION = "摘要";
constexpr std::string_view FIELD_AMOUNT = "金額";
constexpr std::string_view FIELD_TAX = "税区分";

// The view points into `types`, which must outlive it. An account without a group gives an empty
// view, which the tax and type rules below treat as "go by the column".
std::string_view group_of(const rules::TypeTable& types, std::string_view account) {
    const std::string* group = types.find(account);
    return group ? std::string_view(*group) : std::string_view();
}

bool is_unclassified(const rules::TypeTable& types, std::string_view account) {
    return account == rules::UNCLASSIFIED ||
           group_of(types, account) == rules::KAMOKU_TYPE_UNCLASSIFIED;
}

std::string description_of(const statements::Table& data, std::size_t row,
                           const JournalSettings& settings) {
    // Both parts are stripped first, so the joining space appears only between two texts that are
    // not blank: " 電車 " with memo "往復" gives "電車 往復", and a blank description leaves the memo
    // alone.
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

char balance_type(BalanceKind kind) {
    switch (kind) {
        case BalanceKind::asset:
            return 'A';
        case BalanceKind::liability:
            return 'L';
        // Equity leaves the switch for the return below it, which also gives every path a value.
        case BalanceKind::equity:
            break;
    }
    return 'E';
}

// Builds the entries of one row's side.
class EntryMaker {
public:
    EntryMaker(const JournalDefinitions& definitions, const JournalSettings& settings,
               JournalEntries& journal)
        : definitions_(definitions), settings_(settings), journal_(journal) {}

    // `amount` of a payment cell (`payment`) or income cell; `account` the row's.
    void add(std::size_t row, const CalendarDate& date, const std::string& account,
             std::string_view group, double amount, bool payment_column, EntryKind kind,
             const std::string& description) {
        // Only ordinary entries are split, since a transfer or an owner's entry is not booked to
        // the row's own account. A share of 100 has no private part and takes the plain path
        // below.
        if (kind == EntryKind::ordinary && settings_.private_share) {
            if (auto share = definitions_.shares.find(account);
                share != definitions_.shares.end() && share->second < 100) {
                const double business = business_part(amount, share->second);
                add_one(row, date, account, group, business, payment_column, kind, description);
                // The private part is the remainder and not a second percentage, so rounding in
                // business_part cannot make the two entries miss the row's amount: if it gives 667
                // of 1000, the owner gets 333.
                add_one(row, date, account, group, amount - business, payment_column,
                        EntryKind::owner, description, true);
                return;
            }
        }
        add_one(row, date, account, group, amount, payment_column, kind, description);
    }

private:
    // `private_part`: the owner's share of a mixed account, always 事業主貸.
    void add_one(std::size_t row, const CalendarDate& date, const std::string& account,
                 std::string_view group, double amount, bool payment_column, EntryKind kind,
                 const std::string& description, bool private_part = false) {
        // Callers pass both columns of a row without looking, and a split can leave a part of
        // nothing, so zeros end here. That also makes the sign test below two-way: 500 as a
        // payment and -500 as income both count as paid out, while -500 as a payment counts as
        // received.
        if (amount == 0) return;
        // Money leaves the counter account for a positive payment or a negative income.
        const bool payment = payment_column == (amount > 0);
        std::string booked = account;
        // The kind is transfer only after build_journal_entries found the account in `transfers`,
        // so this look-up relies on that check. A new caller that passes this kind must make it
        // too.
        if (kind == EntryKind::transfer) booked = definitions_.transfers.find(account)->second;
        // The private part stays with the drawings account even when money comes back: a refund
        // credits the account that the purchase debited. Other owner's entries change account with
        // the direction of the money.
        if (kind == EntryKind::owner)
            booked = std::string(payment || private_part ? OWNER_DRAWINGS : OWNER_CONTRIBUTIONS);
        // Renaming comes after the transfer and owner choice, so the accounts chosen there get
        // their target names as well.
        const std::string& name = definitions_.target_name(booked);
        const std::string& counter = definitions_.target_name(settings_.counter_account);

        JournalEntry entry;
        entry.row = row;
        entry.date = date;
        entry.payment = payment;
        entry.kind = kind;
        entry.debit = payment ? name : counter;
        entry.credit = payment ? counter : name;
        // The direction is already expressed by which account is debited, so the sign is dropped
        // here. A refund of 300 on an expense is stored as 300 with the expense account on the
        // credit side.
        entry.amount = std::fabs(amount);
        entry.description = description;
        // The tax look-up gets the row's own account as well as the name it is booked under,
        // because a category may be defined for either.
        const std::string tax = account_tax(account, name, group, payment_column, kind);
        const std::string counter_tax = transfer_tax();
        entry.debit_tax = payment ? tax : counter_tax;
        entry.credit_tax = payment ? counter_tax : tax;
        // try_emplace keeps the first type an account was given. The counter account goes first,
        // so its type wins should both sides carry one name, and an account without a group keeps
        // the type of the column it was first seen in.
        journal_.account_types.try_emplace(counter, counter_type());
        journal_.account_types.try_emplace(name, account_type(name, group, payment_column, kind));
        journal_.entries.push_back(std::move(entry));
    }

    std::string_view format_key() const { return journal_format_info(settings_.format).key; }

    // A format for which no transfer category is defined gets an empty text, which leaves the tax
    // cell empty.
    std::string transfer_tax() const {
        return definitions_.tax_of(format_key(), TAX_KEY_TRANSFER).value_or("");
    }

    std::string account_tax(const std::string& account, const std::string& name,
                            std::string_view group, bool payment_column, EntryKind kind) const {
        // Categories set for a particular account come before every general rule, so they also win
        // for transfers and the owner's entries. The order matters: moving these two look-ups
        // below the balance test would make such settings ineffective there.
        if (auto tax = definitions_.tax_of(format_key(), account)) return *tax;
        if (auto tax = definitions_.tax_of(format_key(), name)) return *tax;
        // Money between balance accounts (事業主貸 included) is outside the tax.
        if (kind != EntryKind::ordinary || definitions_.balance_accounts.contains(account) ||
            definitions_.balance_accounts.contains(name))
            return transfer_tax();
        // A known group decides whichever column the money stood in. Without one the column
        // decides, not the side booked: -300 in the payment column is a receipt, yet it takes the
        // expense category, as the purchase it reverses did.
        const bool income = group == rules::KAMOKU_TYPE_INCOME ||
                            (group != rules::KAMOKU_TYPE_EXPENSE && !payment_column);
        return definitions_.tax_of(format_key(), income ? TAX_KEY_INCOME : TAX_KEY_EXPENSE)
            .value_or("");
    }

    // The look-up uses the name from the settings, before it is changed to the target name. A
    // counter account that is not listed counts as an asset.
    char counter_type() const {
        auto it = definitions_.balance_accounts.find(settings_.counter_account);
        return it == definitions_.balance_accounts.end() ? 'A' : balance_type(it->second);
    }

    // The table of balance accounts is asked first, then the kind, then the group. The kind must
    // precede the group because `group` belongs to the row's account, while owner's entries and
    // transfers are booked to another one. An ordinary account without a group is an expense or
    // revenue by its column.
    char account_type(const std::string& name, std::string_view group, bool payment_column,
                      EntryKind kind) const {
        if (auto it = definitions_.balance_accounts.find(name);
            it != definitions_.balance_accounts.end())
            return balance_type(it->second);
        if (kind == EntryKind::owner) return 'E';
        if (kind == EntryKind::transfer) return 'L';
        if (group == rules::KAMOKU_TYPE_INCOME) return 'R';
        if (group == rules::KAMOKU_TYPE_EXPENSE) return 'X';
        return payment_column ? 'X' : 'R';
    }

    const JournalDefinitions& definitions_;
    const JournalSettings& settings_;
    JournalEntries& journal_;
};

// Collects problems, one per kind and text, with the rows they stand in.
class Problems {
public:
    void add(JournalProblemKind kind, std::string_view field, std::string_view text,
             std::size_t row, std::size_t limit = 0, std::string_view written = {}) {
        // The index maps a problem to its position in the vector, not to its address, so it stays
        // right while the vector grows. Keeping the vector beside it preserves the order of first
        // appearance, which the sorted map would lose.
        auto key = std::make_tuple(kind, std::string(field), std::string(text));
        auto [it, added] = index_.try_emplace(key, problems_.size());
        if (added)
            problems_.push_back(
                {kind, std::string(field), std::string(text), {}, limit, std::string(written)});
        auto& rows = problems_[it->second].rows;
        // One row can yield two entries, or name the same text on both sides, and these arrive one
        // after another. Comparing with the last row is enough to list it once: 4, 4, 7 becomes 4,
        // 7.
        if (rows.empty() || rows.back() != row) rows.push_back(row);
    }
    // Moves the list out while the index still holds the old positions, so this is the last call
    // to make on the object.
    std::vector<JournalProblem> take() { return std::move(problems_); }

private:
    std::vector<JournalProblem> problems_;
    std::map<std::tuple<JournalProblemKind, std::string, std::string>, std::size_t> index_;
};

// An account name hledger would read as something else: two spaces end it, a
// parenthesis or bracket around it makes a virtual posting, ";" starts a comment.
bool unusable_in_hledger_account(std::string_view name) {
    // Blanks at either end are refused too, because hledger_file puts spaces directly around the
    // name and they could not be told apart from it.
    return name.find("  ") != std::string_view::npos || name.starts_with('(') ||
           name.starts_with('[') || name.find(';') != std::string_view::npos ||
           name != text::strip(name);
}

// Fits the texts of entries to one format, each distinct text once.
class Fitter {
public:
    Fitter(JournalFormat format, Problems& problems)
        : info_(journal_format_info(format)), problems_(problems) {}

    void account(std::string& name, std::size_t row) {
        // A blank name is reported and left as it is. The early return keeps it from being
        // reported a second time as unusable.
        if (text::strip(name).empty()) {
            problems_.add(JournalProblemKind::empty_account, FIELD_ACCOUNT, name, row);
            return;
        }
        // fit overwrites `name`, so the original is kept for the reports. The checks below look at
        // the fitted name, since that is what the file will hold and a replacement can change both
        // its characters and its width.
        const std::string original = name;
        fit(name, row, FIELD_ACCOUNT, 0);
        if (info_.format == JournalFormat::hledger && unusable_in_hledger_account(name))
            problems_.add(JournalProblemKind::unusable_text, FIELD_ACCOUNT, original, row);
        if (info_.format == JournalFormat::yayoi && cp932_width(name) > YAYOI_ACCOUNT_LIMIT)
            problems_.add(JournalProblemKind::too_long, FIELD_ACCOUNT, original, row,
                          YAYOI_ACCOUNT_LIMIT);
    }

    void description(std::string& text, std::size_t row) {
        fit(text, row, FIELD_DESCRIPTION, info_.description_limit);
    }

    void tax(std::string& text, std::size_t row) { fit(text, row, FIELD_TAX, 0); }

    /// `text` as an earlier call wrote it.
    std::string fitted(const std::string& text) const {
        // Takes the text as it was before fitting, because that is the key of the cache. A text
        // never fitted, such as a blank account name, comes back unchanged.
        auto it = cache_.find(text);
        return it == cache_.end() ? text : it->second.text;
    }

private:
    // The flags are stored with the result so that a later row with the same text can be reported
    // without working it out again.
    struct Fitted {
        std::string text;
        bool replaced = false;
        bool cut = false;
    };

    void fit(std::string& text, std::size_t row, std::string_view field, std::size_t limit) {
        auto it = cache_.find(text);
        if (it == cache_.end()) {
            Fitted fitted;
            fitted.text = text;
            if (info_.format == JournalFormat::hledger)
                fitted.replaced = replace_for_hledger(fitted.text);
            else
                fitted.replaced = replace_controls(fitted.text);
            // The steps run in this order because each works on the result of the one before.
            // Cutting comes last: the limit counts CP932 bytes, so the width is only settled once
            // every character is one that CP932 has.
            if (info_.cp932) fitted.replaced |= replace_outside_cp932(fitted.text);
            if (limit > 0) fitted.cut = cut_to_width(fitted.text, limit);
            it = cache_.emplace(text, std::move(fitted)).first;
        }
        const Fitted& fitted = it->second;
        // This runs on a cache hit as well, which is how each further row gets into the problem's
        // list. A text that was both changed and shortened is reported under both kinds.
        if (fitted.replaced)
            problems_.add(JournalProblemKind::replaced, field, text, row, 0, fitted.text);
        if (fitted.cut)
            problems_.add(JournalProblemKind::cut, field, text, row, limit, fitted.text);
        // Assigned only now, because the two reports above must show the text as the user had it.
        text = fitted.text;
    }

    const JournalFormatInfo& info_;
    Problems& problems_;
    std::map<std::string, Fitted, std::less<>> cache_;
};

// All the CSV formats write their rows and headings through here, so they share the carriage
// return and line feed.
void append_cells(std::string& out, std::span<const std::string_view> cells) {
    append_csv_row(out, cells, LineEnd::crlf);
}

void append_yayoi(std::string& out, const JournalEntry& entry) {
    // `date` and `amount` are named variables because the cells are only views: they must live
    // until append_cells has copied them.
    const std::string date = journal_date(entry.date, JournalFormat::yayoi);
    const std::string amount = journal_amount(entry.amount);
    // The layout has 25 cells and this format writes no heading row, so a cell's meaning comes
    // from its position alone. The empty ones hold places and must stay.
    const std::string_view cells[] = {"2000",
                                      "",
                                      "",
                                      date,
                                      entry.debit,
                                      "",
                                      "",
                                      entry.debit_tax,
                                      amount,
                                      "",
                                      entry.credit,
                                      "",
                                      "",
                                      entry.credit_tax,
                                      amount,
                                      "",
                                      entry.description,
                                      "",
                                      "",
                                      "0",
                                      "",
                                      "",
                                      "0",
                                      "0",
                                      "no"};
    append_cells(out, cells);
}

void append_mf_headings(std::string& out) { append_cells(out, MF_HEADINGS); }

void append_mf(std::string& out, const JournalEntry& entry, std::size_t number) {
    const std::string no = std::to_string(number);
    const std::string date = journal_date(entry.date, JournalFormat::mf);
    const std::string amount = journal_amount(entry.amount);
    // These are 27 cells, one for each entry of MF_HEADINGS and in the same order. Adding or
    // removing one shifts everything after it under the wrong heading. The amount stands twice,
    // once for each side.
    const std::string_view cells[] = {no,
                                      date,
                                      entry.debit,
                                      "",
                                      "",
                                      "",
                                      entry.debit_tax,
                                      "",
                                      amount,
                                      "",
                                      entry.credit,
                                      "",
                                      "",
                                      "",
                                      entry.credit_tax,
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

void append_freee_headings(std::string& out) { append_cells(out, FREEE_HEADINGS); }

void append_freee(std::string& out, const JournalEntry& entry) {
    const std::string date = journal_date(entry.date, JournalFormat::freee);
    const std::string amount = journal_amount(entry.amount);
    const std::string_view kind = entry.payment ? "支出" : "収入";
    // A row of this format names one account and a wallet instead of two sides. The wallet is the
    // counter account, which is credited for a payment and debited for a receipt, so account and
    // tax come from the opposite side.
    const std::string& account = entry.payment ? entry.debit : entry.credit;
    const std::string& tax = entry.payment ? entry.debit_tax : entry.credit_tax;
    const std::string& wallet = entry.payment ? entry.credit : entry.debit;
    // The 21 cells follow FREEE_HEADINGS. The entry's date and amount are repeated at the end as
    // settlement date and amount, so each entry is imported as settled in full on the day it
    // occurred.
    const std::string_view cells[] = {
        kind, "", date, "", "", "", account, tax,    amount, "", "", entry.description,
        "",   "", "",   "", "", "", date,    wallet, amount};
    append_cells(out, cells);
}

// A description hledger would read as a status mark or a transaction code is put
// after an empty code, so it stays the description.
std::string hledger_description(const std::string& description) {
    // For example, "*特売" is written as "() *特売".
    if (description.starts_with('(') || description.starts_with('*') ||
        description.starts_with('!'))
        return "() " + description;
    return description;
}

std::string hledger_file(const JournalEntries& journal) {
    std::string out;
    // The directives come before all entries and list every account of the journal, in the map's
    // sorted order.
    for (const auto& [account, type] : journal.account_types)
        out += "account " + account + "  ; type: " + type + "\n";
    for (const auto& entry : journal.entries) {
        // Puts a blank line between entries, and before the first one when account directives
        // precede it.
        if (!out.empty()) out += '\n';
        const std::string amount = journal_amount(entry.amount);
        out += journal_date(entry.date, JournalFormat::hledger);
        if (!entry.description.empty()) out += ' ' + hledger_description(entry.description);
        out += '\n';
        // The two spaces before the amount are needed, as a single one would be read as part of
        // the account name. The credit line carries the minus sign, so the two postings add up to
        // zero.
        out += "    " + entry.debit + "  " + amount + " JPY\n";
        out += "    " + entry.credit + "  -" + amount + " JPY\n";
    }
    return out;
}

// The file of entries [first, last).
std::string file_of(const JournalEntries& journal, JournalFormat format, std::size_t first,
                    std::size_t last) {
    std::string out;
    // An hledger file ignores `first` and `last` and holds the whole journal, so journal_files
    // must not split that format.
    switch (format) {
        case JournalFormat::yayoi:
            for (std::size_t i = first; i < last; ++i) append_yayoi(out, journal.entries[i]);
            // to_cp932 gives nothing if even one character has no code, and the result is used
            // without a test. This rests on fit_journal having replaced such characters for this
            // format.
            return *to_cp932(out);
        case JournalFormat::mf:
            append_mf_headings(out);
            // Numbers restart at 1 in each file: entry 1000 of a journal split by 1000 is number 1
            // of the second file.
            for (std::size_t i = first; i < last; ++i)
                append_mf(out, journal.entries[i], i - first + 1);
            return out;
        case JournalFormat::freee:
            append_freee_headings(out);
            for (std::size_t i = first; i < last; ++i) append_freee(out, journal.entries[i]);
            return *to_cp932(out);
        case JournalFormat::hledger:
            break;
    }
    return hledger_file(journal);
}

}  // namespace

void JournalEntries::append(JournalEntries other) {
    entries.insert(entries.end(), std::make_move_iterator(other.entries.begin()),
                   std::make_move_iterator(other.entries.end()));
    left_out.insert(left_out.end(), std::make_move_iterator(other.left_out.begin()),
                    std::make_move_iterator(other.left_out.end()));
    // An account present in both keeps the type it has here, since merge does not overwrite.
    account_types.merge(other.account_types);
}

const std::vector<JournalFormatInfo>& journal_formats() { return FORMATS; }

const JournalFormatInfo& journal_format_info(JournalFormat format) {
    // A value without a row in the table yields the first format, so the reference is valid for
    // any argument.
    for (const auto& info : FORMATS)
        if (info.format == format) return info;
    return FORMATS.front();
}

std::optional<JournalFormat> journal_format_named(std::string_view key) {
    for (const auto& info : FORMATS)
        if (info.key == key) return info.format;
    return std::nullopt;
}

// One full date anywhere settles the answer, so the loop stops there, whereas a yearless date must
// wait for the rest of the table. Cells that hold no date count for neither, and a table without
// dates gives false. A year of 0 stands for "none written".
bool needs_year(const statements::Table& data, std::size_t date_column) {
    bool yearless = false;
    for (std::size_t row = 0; row < data.row_count(); ++row) {
        const auto day = read_statement_day(data.cell_or_empty(row, date_column));
        if (!day) continue;
        if (day->year != 0) return false;
        yearless = true;
    }
    return yearless;
}

JournalEntries build_journal_entries(const statements::Table& data, const RowAccounts& accounts,
                                     const std::vector<AmountColumn>& amount_columns,
                                     const rules::TypeTable& types,
                                     const JournalDefinitions& definitions,
                                     const JournalSettings& settings) {
    JournalEntries journal;
    // Built from the whole table before the loop, because a date without a year may take it from
    // another row, even one further down.
    const RowDates dates(data, settings.date_column, settings.year, settings.date_parts);
    // The maker keeps a reference to `journal` and pushes entries into it, while the lambda below
    // adds the rows left out to the same object.
    EntryMaker maker(definitions, settings, journal);
    for (std::size_t row = 0; row < data.row_count(); ++row) {
        const auto leave_out = [&](LeftOutReason reason, std::string_view text) {
            journal.left_out.push_back({row, reason, std::string(text), 0});
        };
        // A copy, because an unclassified row may have its account exchanged below.
        std::string account(accounts[row]);
        std::string_view group = group_of(types, account);
        EntryKind kind = EntryKind::ordinary;
        // Transfers and owner's accounts are tested before the excluded group, so an account of
        // that group is still booked when the definitions say how. The other order would drop it.
        if (definitions.transfers.contains(account)) {
            kind = EntryKind::transfer;
        } else if (definitions.owner.contains(account)) {
            kind = EntryKind::owner;
        } else if (group == rules::KAMOKU_TYPE_EXCLUDED) {
            leave_out(LeftOutReason::excluded, account);
            continue;
        } else if (is_unclassified(types, account)) {
            if (!settings.unclassified_account) {
                leave_out(LeftOutReason::unclassified, account);
                continue;
            }
            account = *settings.unclassified_account;
            // The substitute account brings its own group and kind. Without these look-ups it
            // would be taxed and typed as the unclassified account it replaces.
            group = group_of(types, account);
            if (definitions.transfers.contains(account)) kind = EntryKind::transfer;
            if (definitions.owner.contains(account)) kind = EntryKind::owner;
        }

        const RowAmounts amounts = read_row_amounts(amount_columns, data, row);
        // One unreadable cell leaves out the whole row, even if another amount was read, so no row
        // is booked in part. The checks from here on each end the row, so it gets a single reason:
        // with a bad amount and a bad date, the amount is named.
        if (amounts.unreadable > 0) {
            leave_out(LeftOutReason::unreadable_amount,
                      data.cell_or_empty(row, amounts.first_unreadable_column));
            continue;
        }
        if (amounts.payment == 0 && amounts.income == 0) {
            leave_out(LeftOutReason::no_amount, {});
            continue;
        }
        const auto date = dates.date(row);
        if (!date) {
            // A day that reads although no date came out lacks only its year, which the user can
            // supply. Otherwise the cell itself is at fault.
            const auto day = dates.day(row);
            leave_out(day ? LeftOutReason::no_year : LeftOutReason::unreadable_date,
                      dates.cell(row));
            continue;
        }
        const std::string description = description_of(data, row, settings);
        // A row with amounts in both columns gives two entries, the payment first. For the usual
        // row one of the calls gets 0 and adds nothing.
        maker.add(row, *date, account, group, amounts.payment, true, kind, description);
        maker.add(row, *date, account, group, amounts.income, false, kind, description);
    }
    return journal;
}

bool refuses(JournalProblemKind kind) {
    // Names the harmless kinds, so a kind added later blocks the file until it is listed here.
    return kind != JournalProblemKind::replaced && kind != JournalProblemKind::cut;
}

std::vector<JournalProblem> fit_journal(JournalEntries& journal, JournalFormat format) {
    Problems problems;
    Fitter fitter(format, problems);
    const JournalFormatInfo& info = journal_format_info(format);
    // Texts are changed in place, amounts are only checked. Running this for one format and then
    // for another starts from the texts already changed, so a second format needs a fresh copy of
    // the entries.
    for (auto& entry : journal.entries) {
        fitter.account(entry.debit, entry.row);
        fitter.account(entry.credit, entry.row);
        fitter.description(entry.description, entry.row);
        fitter.tax(entry.debit_tax, entry.row);
        fitter.tax(entry.credit_tax, entry.row);
        if (info.whole_yen && std::trunc(entry.amount) != entry.amount)
            problems.add(JournalProblemKind::fraction, FIELD_AMOUNT, format_amount(entry.amount),
                         entry.row);
        // An amount equal to the limit passes: 999,999,999 is accepted and 1,000,000,000 reported.
        // A limit of 0 switches the check off.
        if (info.amount_limit > 0 && entry.amount > info.amount_limit)
            problems.add(JournalProblemKind::too_large, FIELD_AMOUNT, format_amount(entry.amount),
                         entry.row, static_cast<std::size_t>(info.amount_limit));
    }
    // Only hledger files list the accounts, so the other formats leave this map as it was. Its
    // keys are still the names from before fitting, hence the look-up by original name. If two
    // names become the same, the first in sorted order gives the type.
    if (format == JournalFormat::hledger) {
        // The account directives name the accounts as the postings do.
        std::map<std::string, char> types;
        for (const auto& [account, type] : journal.account_types)
            types.try_emplace(fitter.fitted(account), type);
        journal.account_types = std::move(types);
    }
    return problems.take();
}

std::string journal_file(const JournalEntries& journal, JournalFormat format) {
    return file_of(journal, format, 0, journal.entries.size());
}

std::vector<std::string> journal_files(const JournalEntries& journal, JournalFormat format,
                                       std::size_t per_file) {
    std::vector<std::string> files;
    const std::size_t count = journal.entries.size();
    // These cases give one file, and returning here for 0 also keeps the loop below from running
    // forever. An empty journal still yields a file, with the headings if the format has them.
    if (per_file == 0 || count <= per_file || format == JournalFormat::hledger)
        return {journal_file(journal, format)};
    // With 2500 entries and 1000 per file the ranges are 0 to 1000, 1000 to 2000 and 2000 to 2500.
    // The min shortens the last one.
    for (std::size_t first = 0; first < count; first += per_file)
        files.push_back(file_of(journal, format, first, std::min(count, first + per_file)));
    return files;
}

std::string journal_date(const CalendarDate& date, JournalFormat format) {
    return format == JournalFormat::hledger ? iso_date(date) : slash_date(date);
}

std::string journal_amount(double amount) {
    // Fixed notation writes out every digit. The largest double has 309 before the point, so with
    // sign, point and two decimals it needs 313 places and fits.
    char buffer[400];
    // 1200 is written as "1200" and 1234.5 as "1234.50".
    const int precision = std::trunc(amount) == amount ? 0 : 2;
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, amount, std::chars_format::fixed, precision);
    return std::string(buffer, result.ptr);
}

}  // namespace moricca::exports
