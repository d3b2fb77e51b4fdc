#pragma once
// Strict decoders for the text encodings of Japanese bank and card statements.
// Every decoder yields UTF-8 with LF line ends (CR LF and a lone CR become LF) and
// refuses any byte sequence its encoding does not define, instead of replacing it.

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace moricca::statements {

enum class Encoding { utf8_sig, utf8, shift_jis, cp932, euc_jp, iso2022_jp, utf16_le, utf16_be };

/// The encodings an import tries, in the order it tries them.
inline constexpr std::array<Encoding, 6> IMPORT_ENCODINGS = {
    Encoding::utf8_sig, Encoding::utf8,   Encoding::shift_jis,
    Encoding::cp932,    Encoding::euc_jp, Encoding::iso2022_jp};

/// Every encoding a statement can be read in: IMPORT_ENCODINGS, then UTF-16 with a
/// byte-order mark, which an import tries only once all of those have failed.
inline constexpr std::array<Encoding, 8> ALL_ENCODINGS = {
    Encoding::utf8_sig, Encoding::utf8,       Encoding::shift_jis, Encoding::cp932,
    Encoding::euc_jp,   Encoding::iso2022_jp, Encoding::utf16_le,  Encoding::utf16_be};

/// The name the status line reports: "utf-8-sig", "utf-8", "shift-jis", "cp932",
/// "euc-jp", "iso-2022-jp", "utf-16-le" or "utf-16-be".
std::string_view encoding_name(Encoding encoding);

/// The encoding of that name (as encoding_name writes it), or nullopt.
std::optional<Encoding> encoding_of_name(std::string_view name);

/// The UTF-16 encoding whose byte-order mark `bytes` start with, or nullopt.
std::optional<Encoding> utf16_by_byte_order_mark(std::string_view bytes);

/// Decodes `bytes`; nullopt when they hold a sequence `encoding` does not define
/// (an incomplete sequence at the end included). "utf-8-sig" drops one byte-order
/// mark at the start; "utf-8" keeps it as U+FEFF. The UTF-16 encodings need their
/// byte-order mark at the start and drop it.
std::optional<std::string> decode(std::string_view bytes, Encoding encoding);

/// As decode, but takes the bytes over so that UTF-8 is checked and normalised in
/// place and other encodings free the input as soon as it is decoded. When decoding
/// fails or yields no text at all, `bytes` is left as it was, ready for the next try.
/// `spare`, when given, lends its memory to the output and takes back that of a
/// failed try, so that the tries of one file reuse one buffer.
/// With `release_input`, a double-byte decoding gives the pages of input behind it
/// back as it goes; a try that fails after giving some back leaves `bytes` empty, and
/// the caller reads them again for the next try.
std::optional<std::string> decode_consuming(std::string& bytes, Encoding encoding,
                                            std::string* spare = nullptr,
                                            bool release_input = false);

class DoubleByteTable;

/// The table decoder of Shift_JIS and CP932 (see double_byte.hpp); null for the
/// other encodings.
const DoubleByteTable* double_byte_table(Encoding encoding);

}  // namespace moricca::statements
