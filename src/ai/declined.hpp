#pragma once
// The shops a user turned down in the review of AI answers, kept in a small text file
// beside the definition files so that later reviews show them unticked.

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "text/ordered_map.hpp"

namespace moricca::ai {

/// The file of declined shops in the program's folder.
inline constexpr std::string_view DECLINED_FILE_NAME = "declined_shops.txt";

/// When a shop was turned down, which model offered it and under which account.
struct DeclinedShop {
    std::string date;  ///< YYYY-MM-DD
    std::string model;
    std::string account;

    bool operator==(const DeclinedShop&) const = default;
};
/// Shop name → its latest refusal, in file order.
using DeclinedShops = text::OrderedMap<DeclinedShop>;

/// Reads the file's text: one shop per line as "{date}\t{model}\t{account}\t{shop}",
/// each field stripped; empty lines, lines beginning with "#" and lines without the
/// four fields are skipped. A shop named twice keeps its first place and its later
/// refusal.
DeclinedShops parse_declined_shops(std::string_view text);

/// The file's text (LF line ends): two comment lines that say what the file is, then
/// one line per shop.
std::string declined_shops_text(const DeclinedShops& shops);

/// The declined shops of the file in `dir`; none when there is no file. Throws
/// text::FileError when it cannot be read or is not UTF-8.
DeclinedShops read_declined_shops(const std::filesystem::path& dir);

/// Under the file's lock: records `declined` (a shop already named gets the new
/// refusal) and forgets the shops of `approved`, which are rules now. Writes nothing
/// when nothing changes. Throws text::FileError or text::LockTimeout.
void update_declined_shops(const std::filesystem::path& dir, const DeclinedShops& declined,
                           const std::vector<std::string>& approved);

/// Under the file's lock: empties the list (the comment lines stay). Returns how many
/// shops it held. Throws text::FileError or text::LockTimeout.
std::size_t forget_declined_shops(const std::filesystem::path& dir);

}  // namespace moricca::ai
