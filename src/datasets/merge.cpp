#include "datasets/merge.hpp"

#include <unicode/regex.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <charconv>
#include <limits>
#include <memory>
#include <stdexcept>
#include <unordered_map>

#include "statements/heading.hpp"
#include "text/unicode.hpp"

namespace moricca::datasets {

std::string get_company_identifier(std::string_view name) {
    auto is_letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
    std::size_t run = 0;
    while (run < name.size() && is_letter(name[run])) ++run;
    if (run == 0) return text::to_lower(name);
    std::string id(name.substr(0, run));
    for (char& c : id)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return id;
}

namespace {

// The month-marker patterns, compiled once. In ICU `\d` is every decimal digit and
// `\s` lacks U+001C–U+001F, which the program counts as white space everywhere.
struct MonthMarkers {
    std::unique_ptr<icu::RegexPattern> leading_month;
    std::unique_ptr<icu::RegexPattern> bracketed_month;
    std::unique_ptr<icu::RegexPattern> month_period;

    MonthMarkers()
        : leading_month(compile(u"^\\d{1,2}月(?!度)[\\s\\x1c-\\x1f]*")),
          bracketed_month(compile(u"\\(\\d{1,2}月\\)")),
          month_period(compile(u"\\d{1,2}月度[\\s\\x1c-\\x1f]*")) {}

    static std::unique_ptr<icu::RegexPattern> compile(const char16_t* pattern) {
        UErrorCode status = U_ZERO_ERROR;
        UParseError where;
        std::unique_ptr<icu::RegexPattern> compiled(
            icu::RegexPattern::compile(icu::UnicodeString(pattern), 0, where, status));
        if (U_FAILURE(status)) throw std::logic_error("month marker pattern does not compile");
        return compiled;
    }
};

icu::UnicodeString remove_matches(const icu::RegexPattern& pattern, const icu::UnicodeString& in,
                                  bool all) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::RegexMatcher> matcher(pattern.matcher(in, status));
    icu::UnicodeString out = all ? matcher->replaceAll(icu::UnicodeString(), status)
                                 : matcher->replaceFirst(icu::UnicodeString(), status);
    if (U_FAILURE(status)) throw std::runtime_error(u_errorName(status));
    return out;
}

}  // namespace

std::string normalize_header(std::string_view heading) {
    static const MonthMarkers markers;
    icu::UnicodeString u = icu::UnicodeString::fromUTF8(
        icu::StringPiece(heading.data(), static_cast<int32_t>(heading.size())));
    u = remove_matches(*markers.leading_month, u, false);
    u = remove_matches(*markers.bracketed_month, u, true);
    u = remove_matches(*markers.month_period, u, true);
    std::string out;
    u.toUTF8String(out);
    return std::string(text::strip(out));
}

namespace {

struct DateTime {
    int year = 0, month = 1, day = 1, hour = 0, minute = 0, second = 0;
};

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool read_number(std::string_view s, std::size_t& pos, std::size_t count, int& value) {
    if (s.size() - pos < count) return false;
    int v = 0;
    for (std::size_t i = 0; i < count; ++i) {
        if (!is_digit(s[pos + i])) return false;
        v = v * 10 + (s[pos + i] - '0');
    }
    pos += count;
    value = v;
    return true;
}

bool accept(std::string_view s, std::size_t& pos, char c) {
    if (pos < s.size() && s[pos] == c) {
        ++pos;
        return true;
    }
    return false;
}

std::size_t digit_run(std::string_view s, std::size_t pos) {
    std::size_t end = pos;
    while (end < s.size() && is_digit(s[end])) ++end;
    return end - pos;
}

bool is_leap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int days_in_month(int y, int m) {
    static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && is_leap(y) ? 29 : days[m - 1];
}

// Days from 1970-01-01 in the proleptic Gregorian calendar, and back.
long days_from_civil(int y, int m, int d) {
    y -= m <= 2;
    long era = (y >= 0 ? y : y - 399) / 400;
    long yoe = y - era * 400;
    long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

void civil_from_days(long z, DateTime& out) {
    z += 719468;
    long era = (z >= 0 ? z : z - 146096) / 146097;
    long doe = z - era * 146097;
    long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    long mp = (5 * doy + 2) / 153;
    out.day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    out.month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    out.year = static_cast<int>(yoe + era * 400 + (out.month <= 2));
}

// 1 for Monday to 7 for Sunday.
int iso_weekday(long days) { return static_cast<int>(((days % 7) + 7 + 3) % 7) + 1; }

int weeks_in_year(int y) {
    int jan1 = iso_weekday(days_from_civil(y, 1, 1));
    return jan1 == 4 || (jan1 == 3 && is_leap(y)) ? 53 : 52;
}

// Calendar (2024-05-01, 20240501), ordinal (2024-122, 2024122) and week dates
// (2024-W18-3, 2024W183), in full precision only.
bool parse_date(std::string_view s, std::size_t& pos, DateTime& out) {
    int year = 0;
    if (!read_number(s, pos, 4, year)) return false;
    bool extended = accept(s, pos, '-');
    if (accept(s, pos, 'W')) {
        int week = 0, weekday = 0;
        if (!read_number(s, pos, 2, week)) return false;
        if (extended && !accept(s, pos, '-')) return false;
        if (!read_number(s, pos, 1, weekday)) return false;
        if (week < 1 || week > weeks_in_year(year) || weekday < 1 || weekday > 7) return false;
        long jan4 = days_from_civil(year, 1, 4);
        long monday = jan4 - (iso_weekday(jan4) - 1);
        civil_from_days(monday + (week - 1) * 7 + (weekday - 1), out);
        return true;
    }
    std::size_t run = digit_run(s, pos);
    if (run == 3) {
        int ordinal = 0;
        read_number(s, pos, 3, ordinal);
        if (ordinal < 1 || ordinal > (is_leap(year) ? 366 : 365)) return false;
        civil_from_days(days_from_civil(year, 1, 1) + ordinal - 1, out);
        return true;
    }
    int month = 0, day = 0;
    if (!read_number(s, pos, 2, month)) return false;
    if (extended && !accept(s, pos, '-')) return false;
    if (!read_number(s, pos, 2, day)) return false;
    if (month < 1 || month > 12 || day < 1 || day > days_in_month(year, month)) return false;
    out.year = year;
    out.month = month;
    out.day = day;
    return true;
}

// hh, hh:mm, hh:mm:ss or hhmm, hhmmss, with a fraction of a second after the
// seconds and a zone (Z, ±hh, ±hh:mm, ±hhmm) at the end.
bool parse_time(std::string_view s, std::size_t& pos, DateTime& out) {
    if (!read_number(s, pos, 2, out.hour)) return false;
    bool seconds = false;
    if (accept(s, pos, ':')) {
        if (!read_number(s, pos, 2, out.minute)) return false;
        if (accept(s, pos, ':')) {
            if (!read_number(s, pos, 2, out.second)) return false;
            seconds = true;
        }
    } else if (digit_run(s, pos) >= 2) {
        read_number(s, pos, 2, out.minute);
        if (digit_run(s, pos) >= 2) {
            read_number(s, pos, 2, out.second);
            seconds = true;
        }
    }
    if (out.hour > 23 || out.minute > 59 || out.second > 59) return false;
    if (seconds && (accept(s, pos, '.') || accept(s, pos, ','))) {
        std::size_t run = digit_run(s, pos);
        if (run == 0) return false;
        pos += run;
    }
    if (pos == s.size()) return true;
    if (accept(s, pos, 'Z')) return pos == s.size();
    if (!accept(s, pos, '+') && !accept(s, pos, '-')) return false;
    int zone_hour = 0, zone_minute = 0;
    if (!read_number(s, pos, 2, zone_hour)) return false;
    if (accept(s, pos, ':')) {
        if (!read_number(s, pos, 2, zone_minute)) return false;
    } else if (pos < s.size() && !read_number(s, pos, 2, zone_minute)) {
        return false;
    }
    return pos == s.size() && zone_hour <= 23 && zone_minute <= 59;
}

std::optional<DateTime> parse_iso_date_time(std::string_view s) {
    DateTime out;
    std::size_t pos = 0;
    if (!parse_date(s, pos, out)) return std::nullopt;
    if (pos == s.size()) return out;
    if (s[pos] != 'T' && s[pos] != ' ') return std::nullopt;
    ++pos;
    if (!parse_time(s, pos, out)) return std::nullopt;
    return out;
}

void append_number(std::string& out, int value, int width) {
    char buffer[16];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    for (int pad = width - static_cast<int>(end - buffer); pad > 0; --pad) out += '0';
    out.append(buffer, end);
}

}  // namespace

std::string created_display(const std::optional<std::string>& created) {
    if (!created || created->empty()) return {};
    std::optional<DateTime> t = parse_iso_date_time(*created);
    if (!t) return *created;
    std::string out;
    append_number(out, t->year, 4);
    out += '-';
    append_number(out, t->month, 2);
    out += '-';
    append_number(out, t->day, 2);
    out += ' ';
    append_number(out, t->hour, 2);
    out += ':';
    append_number(out, t->minute, 2);
    out += ':';
    append_number(out, t->second, 2);
    return out;
}

std::vector<OverviewLine> overview_lines(const Store& store) {
    std::vector<OverviewLine> lines;
    for (const auto& [name, record] : store) {
        if (name.starts_with('_')) continue;
        lines.push_back({name, record->data.row_count(), record->headers.size(),
                         created_display(record->created), preamble_text(*record)});
    }
    std::sort(lines.begin(), lines.end(),
              [](const OverviewLine& a, const OverviewLine& b) { return a.name < b.name; });
    return lines;
}

std::optional<Refusal> check_overview(const Store& store) {
    if (store.empty()) return information_box("表示するデータセットがありません。");
    return std::nullopt;
}

std::optional<Refusal> check_merge_selection(std::span<const std::string> selected) {
    if (selected.empty()) return warning_box("データセットが選択されていません。");
    std::string company = get_company_identifier(selected.front());
    for (const auto& name : selected.subspan(1))
        if (get_company_identifier(name) != company)
            return error_box("複数社の明細は同時に開けません。");
    return std::nullopt;
}

std::vector<std::string> in_overview_order(std::vector<std::string> selected) {
    std::stable_sort(selected.begin(), selected.end());
    return selected;
}

namespace {

constexpr std::uint32_t NO_COLUMN = std::numeric_limits<std::uint32_t>::max();

struct Source {
    std::string_view name;
    const Dataset* record;
    std::vector<std::uint32_t> target;  // merged position of each source column
};

// The roles of the merged columns when every source was read with roles (a layout
// the user gave), each from the first source that has the column; none otherwise,
// for then some source's amounts are found by their headings alone.
std::optional<nlohmann::ordered_json> merged_roles(const std::vector<Source>& sources,
                                                   std::size_t width) {
    if (sources.empty()) return std::nullopt;
    std::vector<std::string> roles(width, std::string(statements::ROLE_KEEP));
    std::vector<bool> given(width, false);
    for (const Source& source : sources) {
        const auto found = source.record->extra.find(std::string(ROLES_MEMBER));
        if (found == source.record->extra.end() || !found->is_array() || found->empty())
            return std::nullopt;
        for (std::size_t c = 0; c < source.target.size() && c < found->size(); ++c) {
            const std::uint32_t at = source.target[c];
            if (at == NO_COLUMN || given[at] || !(*found)[c].is_string()) continue;
            roles[at] = (*found)[c].get<std::string>();
            given[at] = true;
        }
    }
    return nlohmann::ordered_json(roles);
}

}  // namespace

std::optional<Dataset> merge_datasets(const Store& store, std::span<const std::string> names,
                                      std::string created) {
    if (names.empty()) return std::nullopt;

    Dataset merged;
    merged.headers.emplace_back(SOURCE_FILE_HEADING);
    merged.created = std::move(created);
    merged.hash = "";

    // Positions are counted among the sources' headings alone, so a source column
    // that is itself called "ソースファイル" gets a column of its own and never
    // overwrites the dataset name in the first cell.
    std::unordered_map<std::string, std::uint32_t> position;
    std::vector<Source> sources;
    for (const auto& name : names) {
        const Dataset* record = store.find(name);
        if (!record) continue;
        Source& source = sources.emplace_back(Source{name, record, {}});
        source.target.reserve(record->headers.size());
        for (const auto& heading : record->headers) {
            std::string normalised = normalize_header(heading);
            if (normalised.empty()) {
                source.target.push_back(NO_COLUMN);
                continue;
            }
            auto [it, added] =
                position.try_emplace(normalised, static_cast<std::uint32_t>(merged.headers.size()));
            if (added) merged.headers.push_back(std::move(normalised));
            source.target.push_back(it->second);
        }
    }

    const std::size_t width = merged.headers.size();
    if (auto roles = merged_roles(sources, width))
        merged.extra[std::string(ROLES_MEMBER)] = std::move(*roles);
    std::size_t rows = 0;
    std::size_t text_bytes = 0;
    for (const Source& source : sources) {
        const statements::Table& data = source.record->data;
        rows += data.row_count();
        text_bytes += source.name.size();
        for (std::size_t r = 0; r < data.row_count(); ++r) {
            std::size_t columns = std::min(data.cell_count(r), source.target.size());
            for (std::size_t c = 0; c < columns; ++c)
                if (source.target[c] != NO_COLUMN) text_bytes += data.cell(r, c).size();
        }
    }

    statements::Table& table = merged.data;
    table.reserve(rows, rows * width);
    table.reserve_text(text_bytes);
    std::vector<std::string_view> texts(width);
    std::vector<statements::Table::Cell> cells(width);
    for (const Source& source : sources) {
        // Every row of one source shares the one copy of its name.
        const statements::Table::Cell name_cell = table.add_text(source.name);
        const statements::Table& data = source.record->data;
        for (std::size_t r = 0; r < data.row_count(); ++r) {
            std::fill(texts.begin(), texts.end(), std::string_view{});
            std::size_t columns = std::min(data.cell_count(r), source.target.size());
            for (std::size_t c = 0; c < columns; ++c)
                if (source.target[c] != NO_COLUMN) texts[source.target[c]] = data.cell(r, c);
            cells[0] = name_cell;
            for (std::size_t i = 1; i < width; ++i)
                cells[i] =
                    texts[i].empty() ? statements::Table::Cell{0, 0} : table.add_text(texts[i]);
            table.append_arena_row(cells);
        }
    }
    return merged;
}

void store_merged_view(Store& store, Dataset merged) {
    store.put(std::string(MERGED_VIEW_NAME), std::move(merged));
}

std::string merge_status(std::size_t count) {
    return "「" + std::string(MERGED_VIEW_NAME) + "」を表示中 (" + std::to_string(count) +
           "個のデータを統合)";
}

}  // namespace moricca::datasets
