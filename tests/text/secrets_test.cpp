#include "text/secrets.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using moricca::text::mask_secrets;

namespace {

// A key is hidden whole and in any run of eight or more of its characters, wherever
// the run stands; shorter runs are left, and so is a short key's own fragment.
TEST(MaskSecrets, HidesKeysAndEveryRunOfEightOrMoreOfTheirCharacters) {
    const std::string key = "LK6iLcFZLfQ2xY9w";
    struct Case {
        std::string text;
        std::string shown;
    };
    const Case cases[] = {
        {"shop " + key, "shop ***"},
        {"shop LK6iLcFZLf", "shop ***"},
        {"[雑費=shop LK6iLcFZLf]", "[雑費=shop ***]"},
        {"LK6iLcFZ", "***"},
        {"LK6iLcF", "LK6iLcF"},
        {"xcFZLfQ2xy", "x***y"},
        {"店LfQ2xY9w店", "店***店"},
        {"Y9wLK6iLcFZ", "Y9w***"},
        // Two runs from different parts of the key, side by side: one mask.
        {"LfQ2xY9wLK6iLcFZ", "***"},
        {"LK6iLcFZ and cFZLfQ2x", "*** and ***"},
        // The same characters in another case are another text.
        {"lk6ilcfzlf", "lk6ilcfzlf"},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(mask_secrets(c.text, {key}), c.shown);
    }
}

TEST(MaskSecrets, ShortKeysOnlyWholeAndSeveralKeysAtOnce) {
    EXPECT_EQ(mask_secrets("a KEY b KE", {"KEY"}), "a *** b KE");
    EXPECT_EQ(mask_secrets("abcdefg abcdefg", {"abcdefg"}), "*** ***");
    EXPECT_EQ(mask_secrets("abcdef", {"abcdefg"}), "abcdef");
    EXPECT_EQ(mask_secrets("x 12345678 y sk-abcdefgh", {"", "0123456789", "sk-abcdefghij"}),
              "x *** y ***");
    EXPECT_EQ(mask_secrets("nothing", {}), "nothing");
}

// A run of a key's bytes that begins or ends inside a character takes the whole
// character, so what is left stays UTF-8.
TEST(MaskSecrets, MasksWholeCharacters) {
    const std::string key = "é12345678あ";
    EXPECT_EQ(mask_secrets("é1234567Z", {key}), "***Z");
    EXPECT_EQ(mask_secrets("Z2345678あZ", {key}), "Z***Z");
    EXPECT_EQ(mask_secrets("Z2345678\xE3\x81Z", {key}), "Z***Z");
}

}  // namespace
