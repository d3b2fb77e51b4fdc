#include "export/row_amounts.hpp"

#include <algorithm>
#include <charconv>

#include "text/unicode.hpp"

namespace moricca::exports {

namespace {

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

bool is_yen(char32_t c) { return c == U'¥' || c == U'￥' || c == U'\\'; }
bool is_comma(char32_t c) { return c == U',' || c == U'，'; }
bool is_point(char32_t c) { return c == U'.' || c == U'．'; }

// Walks the code points of a cell.
class Cursor {
public:
    explicit Cursor(std::string_view text) : text_(text) {}
    bool at_end() const { return pos_ >= text_.size(); }
    char32_t peek() const {
        std::size_t pos = pos_;
        return text::next_code_point(text_, pos);
    }
    void advance() { text::next_code_point(text_, pos_); }
    void skip_space() {
        while (!at_end() && text::is_white_space(peek())) advance();
    }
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

bool has_amount_column(const std::vector<AmountColumn>& columns) {
    return std::any_of(columns.begin(), columns.end(),
                       [](AmountColumn column) { return column != AmountColumn::none; });
}

CellAmount read_amount(std::string_view cell) {
    const std::string_view text = text::strip(cell);
    if (text.empty()) return {};
    constexpr CellAmount UNREADABLE{CellAmount::Kind::unreadable, 0};

    Cursor in(text);
    const bool parenthesised = in.take(U'(', U'（');
    Sign sign = Sign::none;
    bool yen = false;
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
    in.take(U'円', U'円');
    in.skip_space();
    if (parenthesised && !in.take(U')', U'）')) return UNREADABLE;
    in.skip_space();
    if (!in.at_end()) return UNREADABLE;

    double value = 0;
    const auto result = std::from_chars(digits, digits + length, value);
    if (result.ec != std::errc() || result.ptr != digits + length) return UNREADABLE;
    const bool negative = sign == Sign::minus || parenthesised;
    if (negative && value != 0) value = -value;
    return {CellAmount::Kind::amount, value};
}

RowAmounts read_row_amounts(const std::vector<AmountColumn>& columns, const datasets::Table& data,
                            std::size_t row) {
    RowAmounts amounts;
    // Sums in extended precision: many cents add up without drift.
    long double payment = 0, income = 0;
    const std::size_t cells = std::min(columns.size(), data.cell_count(row));
    for (std::size_t column = 0; column < cells; ++column) {
        if (columns[column] == AmountColumn::none) continue;
        const std::string_view text = data.cell(row, column);
        if (text.empty()) continue;  // most rows leave one side empty
        const CellAmount amount = read_amount(text);
        if (amount.kind == CellAmount::Kind::unreadable) {
            if (amounts.unreadable++ == 0) amounts.first_unreadable_column = column;
            continue;
        }
        (columns[column] == AmountColumn::payment ? payment : income) += amount.value;
    }
    amounts.payment = static_cast<double>(payment);
    amounts.income = static_cast<double>(income);
    return amounts;
}

}  // namespace moricca::exports
