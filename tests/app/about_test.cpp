// What "Moriccaについて" says.
#include "app/about.hpp"

#include <gtest/gtest.h>

#include <regex>

namespace moricca::app {
namespace {

TEST(About, TextNamesVersionBuildDateAndEveryLicence) {
    const std::string text = about_text();
    EXPECT_TRUE(std::regex_match(std::string(version()), std::regex(R"(\d+\.\d+\.\d+)")));
    EXPECT_TRUE(std::regex_match(build_date(), std::regex(R"(20\d\d-(0[1-9]|1[0-2])-[0-3]\d)")))
        << build_date();
    EXPECT_TRUE(text.starts_with("Moricca バージョン " + std::string(version()) + "\n" +
                                 "ビルド日: " + build_date() + "\n" + "ライセンス: 未定\n"))
        << text;
    for (const char* line :
         {"Qt: LGPLv3\n", "ICU: Unicode ライセンス\n", "nlohmann json: MIT ライセンス\n",
          "libcurl: curl ライセンス\n", "OpenSSL: Apache License 2.0\n"})
        EXPECT_NE(text.find(line), std::string::npos) << line;
}

}  // namespace
}  // namespace moricca::app
