#include "export/statement_date.hpp"

#include <array>
#include <cstdlib>
#include <string>

#include "text/unicode.hpp"

namespace moricca::exports {

namespace {

struct Era {
    std::string_view kanji;
    char letter;
    CalendarDate first;
    CalendarDate last;  // year 0: the era has not ended
};

constexpr std::array<Era, 3> ERAS = {{
    {"令和", 'R', {2019, 5, 1}, {0, 0, 0}},
    {"平成", 'H', {1989, 1, 8}, {2019, 4, 30}},
    {"昭和", 'S', {1926, 12, 25}, {1989, 1, 7}},
}};

bool before(const CalendarDate& a, const CalendarDate& b) {
    if (a.year != b.year) return a.year < b.year;
    if (a.month != b.month) return a.month < b.month;
    return a.day < b.day;
}

// Days since a fixed day, for distances between dates.
long day_number(const CalendarDate& date) {
    // Howard Hinnant's days_from_civil.
    const int y = date.year - (date.month <= 2 ? 1 : 0);
    const int era = (y >= 0 ? y : y - 399) / 400;
    const int yoe = y - era * 400;
    const int mp = (date.month + 9) % 12;
    const int doy = (153 * mp + 2) / 5 + date.day - 1;
    const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return static_cast<long>(era) * 146097 + doe;
}

int days_in_month(int year, int month) {
    static constexpr int DAYS[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : DAYS[month - 1];
}

std::optional<CalendarDate> valid(int year, int month, int day) {
    if (year < 1 || month < 1 || month > 12 || day < 1) return std::nullopt;
    if (day > days_in_month(year, month)) return std::nullopt;
    return CalendarDate{year, month, day};
}

// The cell with every decimal digit as its ASCII digit and full-width ASCII forms
// (／, －, Ｒ ...) as ASCII, so one grammar serves every way of writing it.
std::string folded(std::string_view cell) {
    std::string out;
    std::string_view text = text::strip(cell);
    for (std::size_t pos = 0; pos < text.size();) {
        char32_t c = text::next_code_point(text, pos);
        if (int digit = text::digit_value(c); digit >= 0)
            out += static_cast<char>('0' + digit);
        else if (c >= 0xFF01 && c <= 0xFF5E)
            out += static_cast<char>(c - 0xFEE0);
        else
            text::append_utf8(out, c);
    }
    return out;
}

// Reads what follows in `text` from `pos` on.
class Scanner {
public:
    explicit Scanner(std::string_view text) : text_(text) {}

    bool at_end() const { return pos_ == text_.size(); }
    std::string_view rest() const { return text_.substr(pos_); }
    /// A run of `min` to `max` ASCII digits.
    std::optional<int> number(std::size_t min, std::size_t max) {
        std::size_t start = pos_;
        int value = 0;
        while (pos_ < text_.size() && pos_ - start < max && text_[pos_] >= '0' &&
               text_[pos_] <= '9')
            value = value * 10 + (text_[pos_++] - '0');
        if (pos_ - start < min || (pos_ < text_.size() && text_[pos_] >= '0' && text_[pos_] <= '9'))
            return std::nullopt;
        return value;
    }
    bool take(std::string_view word) {
        if (!text_.substr(pos_).starts_with(word)) return false;
        pos_ += word.size();
        return true;
    }
    /// One of the characters of `set`.
    std::optional<char> one_of(std::string_view set) {
        if (pos_ < text_.size() && set.find(text_[pos_]) != std::string_view::npos)
            return text_[pos_++];
        return std::nullopt;
    }

private:
    std::string_view text_;
    std::size_t pos_ = 0;
};

// Month and day after the year: "/4/1" with one separator throughout, or "年4月1日"
// when the year ended with 年 (`kanji`).
bool month_and_day(Scanner& in, bool kanji, std::string_view separators, int& month, int& day) {
    if (kanji) {
        auto m = in.number(1, 2);
        if (!m || !in.take("月")) return false;
        auto d = in.number(1, 2);
        if (!d || !in.take("日")) return false;
        month = *m;
        day = *d;
        return true;
    }
    auto separator = in.one_of(separators);
    if (!separator) return false;
    auto m = in.number(1, 2);
    if (!m || !in.take(std::string_view(&*separator, 1))) return false;
    auto d = in.number(1, 2);
    if (!d) return false;
    month = *m;
    day = *d;
    return true;
}

// A time of day after the date, which says nothing about the day: " 12:30",
// " 12:30:45", "T12:30:00" (seconds may carry a fraction).
bool time_or_nothing(Scanner& in) {
    if (in.at_end()) return true;
    if (!in.take(" ") && !in.take("T")) return false;
    while (in.take(" ")) {
    }
    auto hour = in.number(1, 2);
    if (!hour || *hour > 23 || !in.take(":")) return false;
    auto minute = in.number(2, 2);
    if (!minute || *minute > 59) return false;
    if (in.take(":")) {
        auto second = in.number(2, 2);
        if (!second || *second > 60) return false;
        if (in.take(".") && !in.number(1, 9)) return false;
    }
    return in.at_end();
}

std::optional<CalendarDate> era_date(const Era& era, int era_year, int month, int day) {
    if (era_year < 1) return std::nullopt;
    auto date = valid(era.first.year + era_year - 1, month, day);
    if (!date || before(*date, era.first)) return std::nullopt;
    if (era.last.year != 0 && before(era.last, *date)) return std::nullopt;
    return date;
}

std::optional<CalendarDate> read_era(std::string_view text) {
    for (const Era& era : ERAS) {
        Scanner in(text);
        int month = 0, day = 0;
        if (in.take(era.kanji)) {
            std::optional<int> year = in.take("元") ? std::optional<int>(1) : in.number(1, 2);
            if (!year || !in.take("年") || !month_and_day(in, true, {}, month, day) ||
                !time_or_nothing(in))
                return std::nullopt;
            return era_date(era, *year, month, day);
        }
        const char lower = static_cast<char>(era.letter - 'A' + 'a');
        if (in.one_of(std::string{era.letter, lower})) {
            in.take(".");
            auto year = in.number(1, 2);
            if (!year || !month_and_day(in, false, "/.-", month, day) || !time_or_nothing(in))
                return std::nullopt;
            return era_date(era, *year, month, day);
        }
    }
    return std::nullopt;
}

// A date without its year ("4/1", "4月1日") or with two digits of it ("24/04/01").
std::optional<StatementDay> read_short_date(std::string_view text) {
    Scanner in(text);
    auto first = in.number(1, 2);
    if (!first) return std::nullopt;
    if (in.take("月")) {
        auto day = in.number(1, 2);
        if (!day || !in.take("日") || !time_or_nothing(in)) return std::nullopt;
        if (!valid(2000, *first, *day)) return std::nullopt;  // a leap year: 2/29 exists
        return StatementDay{0, *first, *day};
    }
    auto separator = in.one_of("/-.");
    if (!separator) return std::nullopt;
    auto second = in.number(1, 2);
    if (!second) return std::nullopt;
    if (in.take(std::string_view(&*separator, 1))) {
        auto day = in.number(1, 2);
        if (!day || !time_or_nothing(in)) return std::nullopt;
        auto date = valid(2000 + *first, *second, *day);
        if (!date) return std::nullopt;
        return StatementDay{date->year, date->month, date->day};
    }
    if (!time_or_nothing(in) || !valid(2000, *first, *second)) return std::nullopt;
    return StatementDay{0, *first, *second};
}

std::optional<CalendarDate> read_full_date(const std::string& text) {
    if (text[0] < '0' || text[0] > '9') return read_era(text);

    if (text.size() == 8 && text.find_first_not_of("0123456789") == std::string::npos) {
        const auto digits = [&text](std::size_t from, std::size_t count) {
            int value = 0;
            for (std::size_t i = from; i < from + count; ++i) value = value * 10 + (text[i] - '0');
            return value;
        };
        return valid(digits(0, 4), digits(4, 2), digits(6, 2));
    }
    Scanner in(text);
    auto year = in.number(4, 4);
    if (!year || *year < 1000) return std::nullopt;
    int month = 0, day = 0;
    const bool kanji = in.take("年");
    if (!month_and_day(in, kanji, "/-.", month, day) || !time_or_nothing(in)) return std::nullopt;
    return valid(*year, month, day);
}

}  // namespace

std::optional<StatementDay> read_statement_day(std::string_view cell) {
    const std::string text = folded(cell);
    if (text.empty()) return std::nullopt;
    if (auto date = read_full_date(text)) return StatementDay{date->year, date->month, date->day};
    return read_short_date(text);
}

std::optional<CalendarDate> read_statement_date(std::string_view cell) {
    const auto day = read_statement_day(cell);
    if (!day || day->year == 0) return std::nullopt;
    return CalendarDate{day->year, day->month, day->day};
}

CalendarDate nearest_date(const CalendarDate& near, int month, int day) {
    CalendarDate best{0, 0, 0};
    long best_distance = 0;
    for (int year = near.year - 1; year <= near.year + 1; ++year) {
        auto date = valid(year, month, day);
        if (!date) continue;
        const long distance = std::labs(day_number(*date) - day_number(near));
        if (best.year == 0 || distance < best_distance) {
            best = *date;
            best_distance = distance;
        }
    }
    return best;
}

namespace {
std::string date_text(const CalendarDate& date, char separator) {
    const auto two = [](int n) {
        return std::string{static_cast<char>('0' + n / 10), static_cast<char>('0' + n % 10)};
    };
    return std::to_string(date.year) + separator + two(date.month) + separator + two(date.day);
}
}  // namespace

std::string slash_date(const CalendarDate& date) { return date_text(date, '/'); }

std::string iso_date(const CalendarDate& date) { return date_text(date, '-'); }

std::string join_date_parts(std::string_view year, std::string_view month, std::string_view day) {
    std::string joined(text::strip(year));
    joined += '/';
    joined += text::strip(month);
    joined += '/';
    joined += text::strip(day);
    return joined;
}

std::optional<StatementDay> read_split_day(std::string_view year, std::string_view month,
                                           std::string_view day) {
    if (text::strip(year).empty() || text::strip(month).empty() || text::strip(day).empty())
        return std::nullopt;
    return read_statement_day(join_date_parts(year, month, day));
}

}  // namespace moricca::exports
