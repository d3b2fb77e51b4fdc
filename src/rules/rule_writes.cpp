#include "rules/rule_writes.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <unordered_map>

#include "rules/rule_file.hpp"
#include "text/files.hpp"
#include "text/unicode.hpp"

namespace moricca::rules {

namespace {

constexpr std::string_view BYTE_ORDER_MARK = "\xEF\xBB\xBF";

// The patterns of `a` that `b` lacks, counting repeats.
std::vector<std::string> missing_from(const std::vector<std::string>& a,
                                      const std::vector<std::string>& b) {
    std::unordered_map<std::string_view, std::size_t> left;
    for (const auto& pattern : b) ++left[pattern];
    std::vector<std::string> out;
    for (const auto& pattern : a) {
        auto it = left.find(pattern);
        if (it != left.end() && it->second > 0)
            --it->second;
        else
            out.push_back(pattern);
    }
    return out;
}

void add_account(std::vector<RulePattern>& out, const std::string& account,
                 const std::vector<std::string>& patterns) {
    if (patterns.empty()) out.push_back({account, ""});
    for (const auto& pattern : patterns) out.push_back({account, pattern});
}

}  // namespace

std::string read_rule_bytes(const std::filesystem::path& path) {
    std::string bytes = text::read_regular_file(path);
    if (!text::is_valid_utf8(bytes)) throw text::FileError(text::FileError::Kind::not_utf8, path);
    return bytes;
}

TextStyle text_style(std::string_view bytes) {
    TextStyle style;
    style.byte_order_mark = bytes.starts_with(BYTE_ORDER_MARK);
    const std::size_t end = bytes.find_first_of("\r\n");
    if (end == std::string_view::npos) return style;
    if (bytes[end] == '\n')
        style.line_end = "\n";
    else if (end + 1 < bytes.size() && bytes[end + 1] == '\n')
        style.line_end = "\r\n";
    else
        style.line_end = "\r";
    return style;
}

std::string with_line_ends(std::string_view lf_text, const TextStyle& style) {
    if (style.line_end == "\n") return std::string(lf_text);
    return text::replace_all(lf_text, "\n", style.line_end);
}

std::filesystem::path backup_path(const std::filesystem::path& dir, int generation) {
    std::filesystem::path path = dir / RULE_BACKUP_NAME;
    if (generation > 0) path += "." + std::to_string(generation);
    return path;
}

std::filesystem::path keep_backup(const std::filesystem::path& dir, std::string_view bytes) {
    const std::filesystem::path newest = backup_path(dir, 0);
    std::error_code error;
    const auto status = std::filesystem::status(newest, error);
    if (std::filesystem::is_directory(status))
        throw text::FileError(text::FileError::Kind::system, newest, EISDIR);
    if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status))
        throw text::FileError(text::FileError::Kind::not_regular, newest);
    if (std::filesystem::is_regular_file(status)) {
        try {
            if (text::read_file(newest) == bytes) return newest;
        } catch (const text::FileError&) {
            // An unreadable backup is moved up like any other.
        }
    }
    for (int generation = BACKUP_GENERATIONS - 1; generation > 0; --generation) {
        const std::filesystem::path from = backup_path(dir, generation - 1);
        if (!std::filesystem::exists(std::filesystem::symlink_status(from, error))) continue;
        const std::filesystem::path to = backup_path(dir, generation);
        if (std::rename(from.c_str(), to.c_str()) != 0)
            throw text::FileError(text::FileError::Kind::system, from, errno);
    }
    text::write_file_atomic(newest, bytes);
    return newest;
}

ReadBackError::ReadBackError(std::vector<RulePattern> differences)
    : std::runtime_error("the rule file would not read back as written"),
      differences_(std::move(differences)) {}

std::vector<RulePattern> rule_differences(const RuleSet& expected, const RuleSet& read) {
    std::vector<RulePattern> out;
    for (const auto& [account, patterns] : expected) {
        const std::vector<std::string>* got = read.find(account);
        if (!got) {
            add_account(out, account, patterns);
            continue;
        }
        if (*got == patterns) continue;
        std::vector<std::string> lost = missing_from(patterns, *got);
        std::vector<std::string> gained = missing_from(*got, patterns);
        if (lost.empty() && gained.empty()) {
            // The same patterns in another order: name them from the first one moved.
            auto [moved, ignored] = std::mismatch(patterns.begin(), patterns.end(), got->begin());
            lost.assign(moved, patterns.end());
        }
        for (auto& pattern : lost) out.push_back({account, std::move(pattern)});
        for (auto& pattern : gained) out.push_back({account, std::move(pattern)});
    }
    for (const auto& [account, patterns] : read)
        if (!expected.contains(account)) add_account(out, account, patterns);
    if (out.empty() && !(expected == read)) {
        // The same accounts in another order.
        for (std::size_t i = 0; i < expected.size(); ++i)
            if (expected.at_position(i).first != read.at_position(i).first)
                out.push_back({expected.at_position(i).first, ""});
    }
    return out;
}

void check_read_back(std::string_view text, const RuleSet& expected) {
    std::vector<RulePattern> differences =
        rule_differences(expected, parse_rule_file(text::skip_bom(text)));
    if (!differences.empty()) throw ReadBackError(std::move(differences));
}

}  // namespace moricca::rules
