/*
 * Finds which columns of a statement hold amounts and adds up the payments and income of a row
 * from them. Column kinds come first, from the import's roles or else from keywords in the
 * headings, where a guess is checked against the cells. The resulting list, one kind per column
 * position, is then passed with the table to the row reader, which parses each amount cell and
 * puts it on a side. Text that cannot be parsed is counted, not guessed at, so a caller can tell
 * an incomplete sum from a complete one.
 */
#include "export/row_amounts.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "statements/heading.hpp"
#include "text/unicode.hpp"

namespace moricca::exports {

namespace {

// Compares UTF-8 bytes as they stand, so full-width and half-width spellings of a word are
// different keywords. An empty keyword would match every header.
bool contains_any(std::string_view header, const std::vector<std::string>& keywords) {
    return std::any_of(keywords.begin(), keywords.end(), [header](const std::string& keyword) {
        return header.find(keyword) != std::string_view::npos;
    });
}

enum class Sign { none, plus, minus };

Sign sign_of(char32_t c) {
    switch (c) {
        case U'+':
        case U'＋':
            return Sign::plus;
        case U'-':
        case U'－':
        case U'−':  // minus sign
        case U'▲':
        case U'△':
            return Sign::minus;
        default:
            return Sign::none;
    }
}

// The backslash counts as a yen sign because Japanese encodings and fonts show that character code
// as one.
bool is_yen(char32_t c) { return c == U'¥' || c == U'￥' || c == U'\\'; }
bool is_comma(char32_t c) { return c == U',' || c == U'，'; }
bool is_point(char32_t c) { return c == U'.' || c == U'．'; }

// Walks the code points of a cell.
class Cursor {
public:
    explicit Cursor(std::string_view text) : text_(text) {}
    bool at_end() const { return pos_ >= text_.size(); }
    // Decodes from a copy of the position, so looking does not move the cursor. Callers test
    // at_end() first.
    char32_t peek() const {
        std::size_t pos = pos_;
        return text::next_code_point(text_, pos);
    }
    void advance() { text::next_code_point(text_, pos_); }
    void skip_space() {
        while (!at_end() && text::is_white_space(peek())) advance();
    }
    // Consumes the next character only if it is one of the two given, typically the ASCII and
    // full-width forms. Otherwise nothing moves, so an optional part can be tried and the result
    // ignored.
    bool take(char32_t a, char32_t b) {
        if (at_end()) return false;
        const char32_t c = peek();
        if (c != a && c != b) return false;
        advance();
        return true;
    }

private:
    std::string_view text_;
    std::size_t pos_ = 0;
};

// The most digits an amount may have; far beyond any statement, and short enough
// for a buffer on the stack.
constexpr std::size_t MAX_DIGITS = 40;

}  // namespace

// Gives exactly one kind per header in header order; the row reader uses the position in this list
// as the column number.
std::vector<AmountColumn> amount_columns(const std::vector<std::string>& headers,
                                         const std::vector<std::string>& payment_keywords,
                                         const std::vector<std::string>& income_keywords) {
    std::vector<AmountColumn> kinds;
    kinds.reserve(headers.size());
    for (const auto& header : headers) {
        if (contains_any(header, payment_keywords))
            kinds.push_back(AmountColumn::payment);
        else if (contains_any(header, income_keywords))
            kinds.push_back(AmountColumn::income);
        else
            kinds.push_back(AmountColumn::none);
    }
    return kinds;
}

std::vector<AmountColumn> amount_columns(const std::vector<std::string>& headers,
                                         const std::vector<std::string>& roles,
                                         const std::vector<std::string>& payment_keywords,
                                         const std::vector<std::string>& income_keywords) {
    if (roles.empty()) return amount_columns(headers, payment_keywords, income_keywords);
    // A list of roles shorter than the headers leaves the remaining columns at none, and surplus
    // roles are ignored. Keywords do not fill the gaps.
    std::vector<AmountColumn> kinds(headers.size(), AmountColumn::none);
    for (std::size_t i = 0; i < kinds.size() && i < roles.size(); ++i) {
        const std::string_view role = roles[i];
        if (role == statements::ROLE_PAYMENT) kinds[i] = AmountColumn::payment;
        if (role == statements::ROLE_INCOME) kinds[i] = AmountColumn::income;
        if (role == statements::ROLE_SIGNED) kinds[i] = AmountColumn::signed_amount;
        if (role == statements::ROLE_DIRECTION) kinds[i] = AmountColumn::direction;
        if (role == statements::ROLE_AMOUNT) kinds[i] = AmountColumn::amount;
    }
    return kinds;
}

// Only payment and income are checked, the two kinds a keyword can give. A column reading "１回",
// "１回", "一括" parses two cells, finds no amount and becomes none.
std::vector<AmountColumn> without_wordy_columns(std::vector<AmountColumn> columns,
                                                const statements::Table& data) {
    for (std::size_t column = 0; column < columns.size(); ++column) {
        if (columns[column] != AmountColumn::payment && columns[column] != AmountColumn::income)
            continue;
        bool filled = false, amount = false;
        // A real amount column stops at its first amount, so only a column of words
        // is read to its end; its words repeat ("１回", "一括"), so a cell like the one
        // before it is not read again.
        std::string_view last_word;
        for (std::size_t row = 0; row < data.row_count() && !amount; ++row) {
            const std::string_view cell = text::strip(data.cell_or_empty(row, column));
            if (cell.empty() || (filled && cell == last_word)) continue;
            filled = true;
            amount = read_amount(cell).kind == CellAmount::Kind::amount;
            last_word = cell;
        }
        // Without `filled`, a column that is merely empty in this data would be dropped although
        // nothing speaks against its heading.
        if (filled && !amount) columns[column] = AmountColumn::none;
    }
    return columns;
}

// A missing member, or one that is not an array, gives an empty list, which sends amount_columns
// to the keywords.
std::vector<std::string> dataset_roles(const datasets::Dataset& record) {
    std::vector<std::string> roles;
    const auto found = record.extra.find(std::string(datasets::ROLES_MEMBER));
    if (found == record.extra.end() || !found->is_array()) return roles;
    // An entry that is no string becomes an empty role instead of being left out, so the roles
    // after it keep their column positions.
    for (const auto& role : *found)
        roles.push_back(role.is_string() ? role.get<std::string>() : "");
    return roles;
}

std::vector<AmountColumn> amount_columns(const datasets::Dataset& record,
                                         const std::vector<std::string>& payment_keywords,
                                         const std::vector<std::string>& income_keywords) {
    const std::vector<std::string> roles = dataset_roles(record);
    // Roles are taken at their word, without a look at the cells. A list of blank roles still
    // counts as roles and keeps the keywords out.
    if (!roles.empty())
        return amount_columns(record.headers, roles, payment_keywords, income_keywords);
    return without_wordy_columns(amount_columns(record.headers, payment_keywords, income_keywords),
                                 record.data);
}

AmountColumn read_direction(std::string_view cell) {
    const std::string_view text = text::strip(cell);
    // The signs must be the whole cell: "-500" is an amount, not a direction.
    for (std::string_view sign : {"-", "－", "−"})
        if (text == sign) return AmountColumn::payment;
    for (std::string_view sign : {"+", "＋"})
        if (text == sign) return AmountColumn::income;
    // 入出金 alone names no side; the payment words come first so that 出金 wins
    // over the 入 of a longer text.
    static const std::vector<std::string> PAYMENT = {"出金", "引出", "引き出",
                                                     "支払", "払出", "払い出"};
    static const std::vector<std::string> INCOME = {"入金", "預入", "預け入", "預り", "預かり"};
    if (contains_any(text, PAYMENT)) return AmountColumn::payment;
    if (contains_any(text, INCOME)) return AmountColumn::income;
    // One character is compared with the whole cell, since as a part it would also match in
    // unrelated words, such as 入 in 購入.
    if (text == "出") return AmountColumn::payment;
    if (text == "入") return AmountColumn::income;
    return AmountColumn::none;
}

bool has_amount_column(const std::vector<AmountColumn>& columns) {
    return std::any_of(columns.begin(), columns.end(), [](AmountColumn column) {
        return column != AmountColumn::none && column != AmountColumn::direction;
    });
}

// Reads strictly from left to right: opening parenthesis, sign and yen, number, 円, closing
// parenthesis, end. Digits are rewritten in ASCII without commas before conversion, so "（￥１，８００）"
// becomes "1800" and then -1800. Anything left over makes the whole cell unreadable; no part of a
// number is returned.
CellAmount read_amount(std::string_view cell) {
    const std::string_view text = text::strip(cell);
    if (text.empty()) return {};
    constexpr CellAmount UNREADABLE{CellAmount::Kind::unreadable, 0};

    Cursor in(text);
    // Tried before the sign, so "(-500)" reads but "-(500)" does not.
    const bool parenthesised = in.take(U'(', U'（');
    Sign sign = Sign::none;
    bool yen = false;
    // Accepts one sign and one yen sign in either order. A second of the same kind, as in "--5",
    // ends the loop and then fails for want of a digit.
    for (;;) {
        in.skip_space();
        if (in.at_end()) return UNREADABLE;
        const char32_t c = in.peek();
        if (sign == Sign::none && sign_of(c) != Sign::none) {
            sign = sign_of(c);
        } else if (!yen && is_yen(c)) {
            yen = true;
        } else {
            break;
        }
        in.advance();
    }

    char digits[MAX_DIGITS + 2];
    std::size_t length = 0;
    bool point = false, any_digit = false, last_comma = false;
    while (!in.at_end()) {
        const char32_t c = in.peek();
        if (const int digit = text::digit_value(c); digit >= 0) {
            if (length == MAX_DIGITS) return UNREADABLE;
            digits[length++] = static_cast<char>('0' + digit);
            any_digit = true;
            last_comma = false;
        } else if (is_comma(c) && any_digit && !point) {
            // The comma is dropped and its place is not checked, so "1,2345" reads as 12345.
            // Remembering it lets a comma right before the point or at the end of the number, as
            // in "1,000,", be refused.
            last_comma = true;
        } else if (is_point(c) && !point && !last_comma) {
            digits[length++] = '.';
            point = true;
        } else {
            break;
        }
        in.advance();
    }
    if (!any_digit || last_comma) return UNREADABLE;

    in.skip_space();
    // The result is ignored because 円 is optional; it is passed twice since take() wants two
    // alternatives.
    in.take(U'円', U'円');
    in.skip_space();
    if (parenthesised && !in.take(U')', U'）')) return UNREADABLE;
    in.skip_space();
    // This refuses "１回", "500 600" and a closing parenthesis that was never opened.
    // without_wordy_columns depends on it to tell counts from amounts.
    if (!in.at_end()) return UNREADABLE;

    double value = 0;
    // from_chars ignores the locale, so "." is the decimal point on every machine.
    const auto result = std::from_chars(digits, digits + length, value);
    if (result.ec != std::errc() || result.ptr != digits + length) return UNREADABLE;
    const bool negative = sign == Sign::minus || parenthesised;
    // A minus inside parentheses negates once, not twice: "(-500)" is -500. Zero keeps its plain
    // form, as a negative zero could be printed as "-0".
    if (negative && value != 0) value = -value;
    return {CellAmount::Kind::amount, value};
}

// Goes through the cells once from left to right. One unreadable cell does not spoil the row: the
// others are still summed, and the count shows that something is missing.
RowAmounts read_row_amounts(const std::vector<AmountColumn>& columns, const statements::Table& data,
                            std::size_t row) {
    RowAmounts amounts;
    // Sums in extended precision: many cents add up without drift.
    long double payment = 0, income = 0;
    const auto unreadable = [&amounts](std::size_t column) {
        // The column is set only by the first failure. It is also 0 when nothing failed, so
        // `unreadable` has to be tested before it is used.
        if (amounts.unreadable++ == 0) amounts.first_unreadable_column = column;
    };
    // Cells beyond the known columns have no kind and are left out; columns beyond a short row
    // have no cell to read.
    const std::size_t cells = std::min(columns.size(), data.cell_count(row));
    for (std::size_t column = 0; column < cells; ++column) {
        const AmountColumn kind = columns[column];
        if (kind == AmountColumn::none || kind == AmountColumn::direction) continue;
        const std::string_view text = data.cell(row, column);
        if (text.empty()) continue;  // most rows leave one side empty
        const CellAmount amount = read_amount(text);
        if (amount.kind == CellAmount::Kind::unreadable) {
            unreadable(column);
            continue;
        }
        switch (kind) {
            case AmountColumn::payment:
                // Added with its sign, so a refund of -500 lowers the payment and is not moved to
                // the income.
                payment += amount.value;
                break;
            case AmountColumn::income:
                income += amount.value;
                break;
            // The sign only picks the side and the size is added: -1200 raises the payment by
            // 1200, 300 raises the income by 300.
            case AmountColumn::signed_amount:
                (amount.value < 0 ? payment : income) += std::abs(amount.value);
                break;
            // The direction is looked up only once an amount has been read, so an odd flag beside
            // an empty amount cell is not reported.
            case AmountColumn::amount: {
                const auto flag =
                    std::find(columns.begin(), columns.end(), AmountColumn::direction);
                const std::size_t flag_column = static_cast<std::size_t>(flag - columns.begin());
                const AmountColumn side =
                    flag == columns.end() ? AmountColumn::none
                                          : read_direction(data.cell_or_empty(row, flag_column));
                if (side == AmountColumn::payment) {
                    payment += amount.value;
                } else if (side == AmountColumn::income) {
                    income += amount.value;
                } else {
                    // The flag's column is reported because the amount itself was readable; only
                    // without a direction column does the blame fall on the amount's own column.
                    unreadable(flag == columns.end() ? column : flag_column);
                }
                break;
            }
            // Both kinds were skipped before the switch; listing them keeps every kind covered, so
            // a compiler can warn when a new one is added.
            case AmountColumn::none:
            case AmountColumn::direction:
                break;
        }
    }
    // Rounded to double once, after the last cell, not at each addition.
    amounts.payment = static_cast<double>(payment);
    amounts.income = static_cast<double>(income);
    return amounts;
}

}  // namespace moricca::exports
