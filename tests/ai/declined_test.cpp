// The file of shops the user turned down in the review.
#include "ai/declined.hpp"

#include <gtest/gtest.h>

#include "support/scripted_dialogs.hpp"
#include "text/files.hpp"

namespace moricca::ai {
namespace {

using testing::slurp;
using testing::TempDir;

DeclinedShops shops(std::initializer_list<std::pair<std::string, DeclinedShop>> entries) {
    DeclinedShops out;
    for (const auto& [shop, entry] : entries) out.set(shop, entry);
    return out;
}

TEST(DeclinedShopsFile, OneLinePerShopReadBackAsWritten) {
    const DeclinedShops list = shops({
        {"スターバックス 渋谷店", {"2026-12-18", "gemini-2.5-flash", "会議費"}},
        {"店\tタブ入り", {"2026-12-18", "ローカル: qwen2.5:7b", "雑\t費"}},
        {"#で始まる店", {"2026-12-17", "gpt-5-nano", ""}},
    });
    const std::string text = declined_shops_text(list);
    EXPECT_NE(text.find("\n2026-12-18\tgemini-2.5-flash\t会議費\tスターバックス 渋谷店\n"),
              std::string::npos)
        << text;
    EXPECT_TRUE(text.starts_with("# ")) << text;
    const DeclinedShops read = parse_declined_shops(text);
    ASSERT_EQ(read.size(), 3u);
    // A tab in the account becomes a space; the shop keeps it, being the last field.
    ASSERT_TRUE(read.contains("店\tタブ入り"));
    EXPECT_EQ(*read.find("店\tタブ入り"),
              (DeclinedShop{"2026-12-18", "ローカル: qwen2.5:7b", "雑 費"}));
    ASSERT_TRUE(read.contains("#で始まる店"));
    EXPECT_EQ(*read.find("#で始まる店"), (DeclinedShop{"2026-12-17", "gpt-5-nano", ""}));
}

TEST(DeclinedShopsFile, HandEditedLinesAreReadLeniently) {
    const DeclinedShops read = parse_declined_shops(
        "\xEF\xBB\xBF# comment\r\n\r\n  2026-01-01\tm\t食費\t 山田商店 \r\n"
        "a line without fields\n2026-01-02\tm\t\t\n2026-01-03\tm2\t雑費\t山田商店\n");
    EXPECT_EQ(read, shops({{"山田商店", {"2026-01-03", "m2", "雑費"}}}));
}

TEST(DeclinedShopsOnDisk, RecordForgetAndApprovedShopsLeave) {
    TempDir dir;
    EXPECT_TRUE(read_declined_shops(dir.path()).empty());
    // Nothing to record and no file: nothing is made, not even the lock file.
    update_declined_shops(dir.path(), {}, {"x"});
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));

    update_declined_shops(
        dir.path(),
        shops({{"A店", {"2026-01-01", "m", "食費"}}, {"B店", {"2026-01-01", "m", "雑費"}}}), {});
    update_declined_shops(dir.path(), shops({{"C店", {"2026-01-02", "m", "食費"}}}), {"A店"});
    EXPECT_EQ(read_declined_shops(dir.path()),
              shops({{"B店", {"2026-01-01", "m", "雑費"}}, {"C店", {"2026-01-02", "m", "食費"}}}));

    EXPECT_EQ(forget_declined_shops(dir.path()), 2u);
    EXPECT_TRUE(read_declined_shops(dir.path()).empty());
    EXPECT_EQ(forget_declined_shops(dir.path()), 0u);
}

TEST(DeclinedShopsOnDisk, UnreadableFileIsAFailureAndStaysAsItWas) {
    TempDir dir;
    dir.write("declined_shops.txt", "2026-01-01\tm\t食費\t\xFF\n");
    EXPECT_THROW(read_declined_shops(dir.path()), text::FileError);
    EXPECT_THROW(update_declined_shops(dir.path(), shops({{"x", {"d", "m", "a"}}}), {}),
                 text::FileError);
    EXPECT_EQ(slurp(dir / "declined_shops.txt"), "2026-01-01\tm\t食費\t\xFF\n");
}

}  // namespace
}  // namespace moricca::ai
