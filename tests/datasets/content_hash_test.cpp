#include "datasets/content_hash.hpp"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <string>

using moricca::datasets::calculate_file_hash;
using moricca::datasets::content_hash_text;
using moricca::datasets::Table;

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

}  // namespace
