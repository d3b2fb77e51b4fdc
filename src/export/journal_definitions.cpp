/*
 * Turns the text of a definition file into lookup tables and answers questions about one account
 * from them. The parser starts from the built-in balance accounts and walks the lines once; a
 * bracketed line sets the current section, which decides where the lines after it are stored. A
 * line that cannot be stored leaves its line number behind and parsing goes on, so bad input never
 * stops the reading. The lookups work on the finished tables and have a default for an account
 * that is not listed.
 */
#include "export/journal_definitions.hpp"

#include "text/unicode.hpp"

namespace moricca::exports {

namespace {

enum class Section { none, transfers, owner, names, tax, balance, shares, form_lines };

// Left open on purpose: the format key stands between this prefix and the closing bracket, so the
// parser compares only the beginning of the line.
constexpr std::string_view TAX_SECTION_PREFIX = "[税区分";

std::optional<BalanceKind> balance_kind(std::string_view word) {
    if (word == "資産") return BalanceKind::asset;
    if (word == "負債") return BalanceKind::liability;
    if (word == "資本") return BalanceKind::equity;
    return std::nullopt;
}

}  // namespace

// Returns nothing rather than a clamped value. "33.3 ％" loses its sign and the space before it,
// then reads as whole 33 plus fraction 0.3. A leading "-" or "+" is refused as a non-digit, which
// is why no lower bound is tested.
std::optional<double> read_share_percent(std::string_view text) {
    std::string_view number = text::strip(text);
    // At most one percent sign is removed; a second one stays in the number and is refused by the
    // digit test.
    for (std::string_view sign : {std::string_view("%"), std::string_view("％")})
        if (number.ends_with(sign)) {
            number = text::strip(number.substr(0, number.size() - sign.size()));
            break;
        }
    // The limit is in bytes and counts the point and leading zeros: "33.33333" still reads,
    // "33.333333" does not.
    if (number.empty() || number.size() > 8) return std::nullopt;
    double whole = 0, fraction = 0, scale = 1;
    bool point = false, digits = false;
    for (char c : number) {
        if (c == '.' && !point) {
            point = true;
            continue;
        }
        if (c < '0' || c > '9') return std::nullopt;
        digits = true;
        if (point) {
            // Each decimal place is worth a tenth of the one before: "12.25" adds 2 × 0.1, then 5
            // × 0.01.
            scale /= 10;
            fraction += (c - '0') * scale;
        } else {
            whole = whole * 10 + (c - '0');
        }
    }
    const double percent = whole + fraction;
    // A lone "." has no digit and is refused, while ".5" and "5." read. "100.0" passes, "100.5"
    // does not.
    if (!digits || percent > 100) return std::nullopt;
    return percent;
}

NameMap<BalanceKind> builtin_balance_accounts() {
    NameMap<BalanceKind> accounts;
    for (const char* name : {"現金", "普通預金", "当座預金", "定期預金", "売掛金", "未収入金"})
        accounts.emplace(name, BalanceKind::asset);
    for (const char* name : {"未払金", "買掛金", "借入金", "預り金", "前受金"})
        accounts.emplace(name, BalanceKind::liability);
    for (std::string_view name : {OWNER_DRAWINGS, OWNER_CONTRIBUTIONS, std::string_view("元入金")})
        accounts.emplace(name, BalanceKind::equity);
    return accounts;
}

// The result refers either to the map's entry or to the argument itself, so it must not be kept
// longer than `account` lives. The mapping is applied once; the name found is not looked up again.
const std::string& JournalDefinitions::target_name(const std::string& account) const {
    auto it = names.find(account);
    return it == names.end() ? account : it->second;
}

double JournalDefinitions::business_share(const std::string& account) const {
    // An explicit share comes first, so an owner account listed with 30 counts 30 percent, not 0.
    if (auto it = shares.find(account); it != shares.end()) return it->second;
    const std::string& name = target_name(account);
    if (owner.contains(account) || name == OWNER_DRAWINGS || name == OWNER_CONTRIBUTIONS) return 0;
    return 100;
}

// Looks up exactly `key`: when an account has no entry, the TAX_KEY_ words are not tried here, so
// a caller wanting that fallback has to ask again with such a word.
std::optional<std::string> JournalDefinitions::tax_of(std::string_view format_key,
                                                      std::string_view key) const {
    auto format = tax.find(format_key);
    if (format == tax.end()) return std::nullopt;
    auto it = format->second.find(key);
    if (it == format->second.end()) return std::nullopt;
    return it->second;
}

JournalDefinitions parse_journal_definitions(std::string_view text) {
    JournalDefinitions definitions;
    definitions.balance_accounts = builtin_balance_accounts();
    Section section = Section::none;
    std::string tax_format;
    std::size_t number = 0;
    for (std::string_view raw : text::split_lines(text)) {
        // Counted before anything is skipped, so the numbers match the file even after blank and
        // comment lines.
        ++number;
        const std::string_view line = text::strip(raw);
        if (line.empty() || line.starts_with('#')) continue;
        if (line.starts_with('[') && line.ends_with(']')) {
            if (line == "[振替]") {
                section = Section::transfers;
            } else if (line == "[事業主]") {
                section = Section::owner;
            } else if (line == "[科目名]") {
                section = Section::names;
            } else if (line == "[残高科目]") {
                section = Section::balance;
            } else if (line == "[家事按分]") {
                section = Section::shares;
            } else if (line == "[決算書]") {
                section = Section::form_lines;
            } else if (line.starts_with(TAX_SECTION_PREFIX)) {
                // "[税区分 mf]" leaves "mf". The length cannot wrap below zero, because the line
                // holds the whole prefix and a closing bracket after it.
                const std::string_view key = text::strip(line.substr(
                    TAX_SECTION_PREFIX.size(), line.size() - TAX_SECTION_PREFIX.size() - 1));
                if (key == "yayoi" || key == "mf" || key == "freee") {
                    section = Section::tax;
                    tax_format = key;
                } else {
                    section = Section::none;
                    definitions.ignored_lines.push_back(number);
                }
            } else {
                // Leaving the old section open would file the lines below an unknown heading under
                // the wrong table; with none, each of them is recorded as ignored too.
                section = Section::none;
                definitions.ignored_lines.push_back(number);
            }
            continue;
        }
        // Only the first "=" separates, so "a = b=c" gives the name "a" and the value "b=c".
        const std::size_t equals = line.find('=');
        const std::string name(
            text::strip(equals == std::string_view::npos ? line : line.substr(0, equals)));
        const std::string value(
            equals == std::string_view::npos ? "" : text::strip(line.substr(equals + 1)));
        const bool pair = equals != std::string_view::npos && !name.empty() && !value.empty();
        // Inside this switch `continue` means the line was stored and goes to the next line;
        // `break` means it was not and reaches the push_back below.
        switch (section) {
            case Section::transfers:
                if (!pair) break;
                definitions.transfers[name] = value;
                // A transfer's target is a balance account; a liability unless known.
                definitions.balance_accounts.try_emplace(value, BalanceKind::liability);
                continue;
            case Section::owner:
                if (equals != std::string_view::npos || name.empty()) break;
                definitions.owner.insert(name);
                continue;
            case Section::names:
                if (!pair) break;
                definitions.names[name] = value;
                continue;
            case Section::tax:
                if (!pair) break;
                definitions.tax[tax_format][name] = value;
                continue;
            case Section::balance:
                if (!pair || !balance_kind(value)) break;
                // Plain assignment replaces a built-in kind as well as the liability assumed for a
                // transfer's target, so it makes no difference which of the two sections comes
                // first.
                definitions.balance_accounts[name] = *balance_kind(value);
                continue;
            case Section::shares:
                if (!pair || !read_share_percent(value)) break;
                definitions.shares[name] = *read_share_percent(value);
                continue;
            case Section::form_lines:
                if (!pair) break;
                definitions.form_lines[name] = value;
                continue;
            case Section::none:
                break;
        }
        definitions.ignored_lines.push_back(number);
    }
    return definitions;
}

}  // namespace moricca::exports
