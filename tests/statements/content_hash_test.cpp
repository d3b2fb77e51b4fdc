#include "statements/content_hash.hpp"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <string>

using moricca::statements::calculate_file_hash;
using moricca::statements::content_hash_text;
using moricca::statements::Table;

namespace {

std::string md5_hex(const std::string& text) {
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(text.data(), text.size(), md, &length, EVP_md5(), nullptr);
    std::string hex;
    for (unsigned int i = 0; i < length; ++i) {
        const char* digits = "0123456789abcdef";
        hex += digits[md[i] >> 4];
        hex += digits[md[i] & 15];
    }
    return hex;
}

TEST(ContentHash, KnownVectors) {
    Table data{{"1", "2"}};
    EXPECT_EQ(content_hash_text({"日付", "金額"}, data),
              R"({"data": [["1", "2"]], "headers": ["\u65e5\u4ed8", "\u91d1\u984d"]})");
    EXPECT_EQ(calculate_file_hash({"日付", "金額"}, data), "0327373b572d993701edf5a51c4e1ef9");

    EXPECT_EQ(content_hash_text({}, Table{}), R"({"data": [], "headers": []})");
    EXPECT_EQ(calculate_file_hash({}, Table{}), "f6057f9439431a451810f275fe67f9e7");
}

TEST(ContentHash, EscapesEverythingOutsidePrintableAscii) {
    Table data{{"\"\\/", "\b\f\n\r\t", std::string("\x00\x01\x1f\x7f", 4)}, {}, {"é￥", "😀"}};
    EXPECT_EQ(content_hash_text({"a b~"}, data),
              R"({"data": [["\"\\/", "\b\f\n\r\t", "\u0000\u0001\u001f\u007f"], [], )"
              R"(["\u00e9\uffe5", "\ud83d\ude00"]], "headers": ["a b~"]})");
}

TEST(ContentHash, MalformedTextStillHashes) {
    Table data{
        {"\xFF"
         "a\xE6\x97"}};
    EXPECT_EQ(content_hash_text({}, data), R"({"data": [["\ufffda\ufffd\ufffd"]], "headers": []})");
}

// The digest is fed through a fixed buffer; long cells and many rows must give the
// digest of the whole text.
TEST(ContentHash, StreamedDigestEqualsDigestOfTheWholeText) {
    Table data;
    std::string long_cell(200'000, 'x');
    long_cell += "日本";
    for (int i = 0; i < 3000; ++i) {
        std::string n = std::to_string(i);
        data.append_row({n, "スーパーあおば 北口店\u3000", "\"q\""});
    }
    data.append_row({long_cell});
    std::vector<std::string> headers{"利用日", "ご利用店名", "備考"};
    EXPECT_EQ(calculate_file_hash(headers, data), md5_hex(content_hash_text(headers, data)));
}

// A cell is escaped character by character, whether it fits the buffer's room at once
// or goes out in pieces: a long cell escapes as its repeated piece does.
TEST(ContentHash, LongCellsEscapeAsTheirPiecesDo) {
    const std::string piece = "ｱ日😀\x01\"a\xFF\xE3\x81 ";
    auto cell_text = [](const std::string& cell) {
        // After a first row, so that the buffer is part full when the cell comes.
        std::string text = content_hash_text({}, Table{{"前の行", "x"}, {cell}});
        const std::string before = R"({"data": [["\u524d\u306e\u884c", "x"], [")";
        const std::string after = R"("]], "headers": []})";
        EXPECT_TRUE(text.starts_with(before) && text.ends_with(after)) << text.substr(0, 80);
        return text.substr(before.size(), text.size() - before.size() - after.size());
    };
    const std::string escaped_piece = cell_text(piece);
    for (std::size_t copies : {1, 300, 700, 3000}) {
        SCOPED_TRACE(copies);
        std::string cell;
        std::string expected;
        for (std::size_t i = 0; i < copies; ++i) {
            cell += piece;
            expected += escaped_piece;
        }
        EXPECT_EQ(cell_text(cell), expected);
    }
}

}  // namespace

TEST(ContentHash, ThreeByteCharactersAtTheEdgesOfTheirRanges) {
    // U+0800, U+1000, U+D7FF, U+E000, U+FF5E, U+FFFF; then a surrogate and a cut-off
    // character, which count as U+FFFD byte by byte.
    Table data{{"\xE0\xA0\x80\xE1\x80\x80\xED\x9F\xBF", "\xEE\x80\x80\xEF\xBD\x9E\xEF\xBF\xBF",
                "\xED\xA0\x80", "a\xE3\x81"}};
    EXPECT_EQ(content_hash_text({}, data),
              R"({"data": [["\u0800\u1000\ud7ff", "\ue000\uff5e\uffff", )"
              R"("\ufffd\ufffd\ufffd", "a\ufffd\ufffd"]], "headers": []})");
}

// Rows hashed on a second thread give the hash of the whole text, however the rows
// fall into the blocks handed over (65,536 cells each).
TEST(ContentHash, RowsHashedBesideGiveTheSameHash) {
    using moricca::statements::ContentHasher;
    auto rows_of = [](std::size_t rows, std::size_t width) {
        Table table;
        std::vector<std::string> row(width);
        for (std::size_t r = 0; r < rows; ++r) {
            for (std::size_t c = 0; c < width; ++c)
                row[c] = c % 3 == 0 ? "店" + std::to_string(r) : c % 3 == 1 ? "" : "\"1,000\"";
            table.append_row(std::span<const std::string>(row));
        }
        return table;
    };
    auto joined = [](std::initializer_list<const Table*> parts) {
        Table table;
        for (const Table* part : parts)
            for (std::size_t r = 0; r < part->row_count(); ++r)
                table.append_row(std::span<const std::string>(part->row(r)));
        return table;
    };
    const Table empty_row = rows_of(1, 0);
    const Table many_short = rows_of(70'000, 3);
    const Table one_long = rows_of(1, 150'000);
    const Table block_exactly = rows_of(1, 65'536);
    struct Case {
        const char* name;
        Table data;
    };
    const Case cases[] = {
        {"no rows", Table{}},
        {"one short row", rows_of(1, 2)},
        {"an empty row first and last", joined({&empty_row, &many_short, &empty_row})},
        {"short rows over several blocks", many_short},
        {"a row longer than two blocks", joined({&many_short, &one_long, &many_short})},
        {"a row filling a block, then an empty one", joined({&block_exactly, &empty_row})},
    };
    for (const Case& c : cases) {
        ContentHasher hasher(ContentHasher::Digest::beside);
        for (std::size_t r = 0; r < c.data.row_count(); ++r) {
            std::vector<std::string_view> cells;
            for (std::size_t i = 0; i < c.data.cell_count(r); ++i)
                cells.push_back(c.data.cell(r, i));
            hasher.add_row(cells);
        }
        const std::vector<std::string> headers = {"利用日", "金額"};
        EXPECT_EQ(hasher.finish(headers), md5_hex(content_hash_text(headers, c.data))) << c.name;
    }
}

// E0 leads three-byte characters from U+0800 only: an E0 followed by a second byte
// below A0 is an overlong form, malformed byte by byte, never a character below U+0800.
TEST(ContentHash, OverlongFormsAfterE0CountAsMalformedBytes) {
    struct Case {
        std::string cell;
        std::string escaped;
    };
    const Case cases[] = {
        {"\xE0\x80\x80", R"(\ufffd\ufffd\ufffd)"},
        {"\xE0\x9F\xBF", R"(\ufffd\ufffd\ufffd)"},
        {"\xE0\x81\x81x", R"(\ufffd\ufffd\ufffdx)"},
        {"\xE0\xA0\x80\xE0\x9F\xBF", R"(\u0800\ufffd\ufffd\ufffd)"},
        {"あ\xE0\x80\xAF", R"(\u3042\ufffd\ufffd\ufffd)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.escaped);
        EXPECT_EQ(content_hash_text({}, Table{{c.cell}}),
                  R"({"data": [[")" + c.escaped + R"("]], "headers": []})");
        EXPECT_EQ(calculate_file_hash({}, Table{{c.cell}}),
                  md5_hex(R"({"data": [[")" + c.escaped + R"("]], "headers": []})"));
    }
}
