// The fast classifier against the plain scan over generated rule sets and names.
#include <gtest/gtest.h>

#include <random>

#include "rules/classify.hpp"

using moricca::rules::Classifier;
using moricca::rules::classify_shop;
using moricca::rules::RuleSet;

namespace {

// A small alphabet, so that containment in both directions, overlaps and duplicates
// are common; it holds every character normalisation removes and some it keeps.
const std::vector<std::string> PIECES = {"ア", "イ", "ウ", "a",      "b",        " ", "\u3000",
                                         "{",  "}",  "\t", "\u00a0", "ア\u3000", "ab"};

// Loose bytes that are not UTF-8 on their own but can join into U+3000 (E3 80 80)
// or into other characters across pieces.
const std::vector<std::string> BYTE_PIECES = {"ア",   "a",    " ",        "\u3000", "{",
                                              "\xE3", "\x80", "\xE3\x80", "\xFF",   "\x82\xA2"};

std::string random_text(std::mt19937& random, std::size_t max_pieces,
                        const std::vector<std::string>& pieces = PIECES) {
    std::uniform_int_distribution<std::size_t> length(0, max_pieces);
    std::uniform_int_distribution<std::size_t> piece(0, pieces.size() - 1);
    std::string text;
    for (std::size_t n = length(random); n > 0; --n) text += pieces[piece(random)];
    return text;
}

RuleSet random_rules(std::mt19937& random, const std::vector<std::string>& pieces = PIECES) {
    RuleSet rules;
    std::uniform_int_distribution<int> accounts(0, 8);
    std::uniform_int_distribution<int> patterns(0, 6);
    std::uniform_int_distribution<int> percent(0, 99);
    std::vector<std::string> used;
    for (int a = accounts(random); a > 0; --a) {
        // Account names may repeat (a later block adds to the first), be empty or
        // be the unclassified account itself.
        int pick = percent(random);
        std::string name = pick < 5 ? "" : pick < 10 ? "未分類" : "科目" + std::to_string(pick % 7);
        auto& list = rules[name];
        for (int p = patterns(random); p > 0; --p) {
            if (!used.empty() && percent(random) < 15) {
                list.push_back(
                    used[std::uniform_int_distribution<std::size_t>(0, used.size() - 1)(random)]);
            } else {
                list.push_back(random_text(random, 5, pieces));
                used.push_back(list.back());
            }
        }
    }
    return rules;
}

TEST(ClassifierRandomised, AgreesWithThePlainScan) {
    std::mt19937 random(20240607);
    std::size_t compared = 0;
    std::size_t classified = 0;
    for (int round = 0; round < 400; ++round) {
        RuleSet rules = random_rules(random);
        Classifier classifier(rules);
        for (int n = 0; n < 60; ++n) {
            std::string name = random_text(random, 8);
            auto expected = classify_shop(rules, name);
            ASSERT_EQ(classifier.classify(name), expected)
                << "round " << round << ", name '" << name << "'";
            ++compared;
            if (expected != moricca::rules::UNCLASSIFIED) ++classified;
        }
    }
    // The generator must exercise both outcomes, or the comparison proves little.
    EXPECT_GT(classified, compared / 10);
    EXPECT_LT(classified, compared - compared / 10);
}

TEST(ClassifierRandomised, TextsThatAreNotUtf8) {
    std::mt19937 random(99);
    for (int round = 0; round < 300; ++round) {
        // Every other round has only valid patterns, so invalid names meet the
        // code-point index too.
        RuleSet rules = random_rules(random, round % 2 ? BYTE_PIECES : PIECES);
        Classifier classifier(rules);
        for (int n = 0; n < 60; ++n) {
            std::string name = random_text(random, 8, BYTE_PIECES);
            ASSERT_EQ(classifier.classify(name), classify_shop(rules, name))
                << "round " << round << ", name '" << name << "'";
        }
    }
}

TEST(ClassifierRandomised, LongPatternsSharingSubstrings) {
    // Longer texts over two letters give the suffix automaton many split states.
    std::mt19937 random(7);
    std::uniform_int_distribution<int> bit(0, 1);
    std::uniform_int_distribution<std::size_t> length(1, 30);
    for (int round = 0; round < 50; ++round) {
        RuleSet rules;
        for (int a = 0; a < 20; ++a) {
            std::string pattern;
            for (std::size_t n = length(random); n > 0; --n) pattern += bit(random) ? "ア" : "b";
            rules["科目" + std::to_string(a % 13)].push_back(pattern);
        }
        Classifier classifier(rules);
        for (int n = 0; n < 200; ++n) {
            std::string name;
            for (std::size_t k = length(random) / 3 + 1; k > 0; --k)
                name += bit(random) ? "ア" : "b";
            ASSERT_EQ(classifier.classify(name), classify_shop(rules, name)) << name;
        }
    }
}

}  // namespace

namespace {

TEST(ClassifierLimit, RuleSetsPastTheLimitAreScannedWithTheSameResults) {
    std::mt19937 random(3);
    for (int round = 0; round < 50; ++round) {
        RuleSet rules = random_rules(random);
        Classifier unindexed(rules, 0);
        Classifier indexed(rules);
        for (int n = 0; n < 40; ++n) {
            std::string name = random_text(random, 8);
            ASSERT_EQ(unindexed.classify(name), classify_shop(rules, name)) << name;
            ASSERT_EQ(indexed.classify(name), classify_shop(rules, name)) << name;
        }
    }
}

}  // namespace

namespace {

// Past the limit the classifier answers from an index of character pairs: the same
// answers as the plain scan, for names and patterns that contain each other either
// way, overlap, repeat, hold dropped characters or are not UTF-8.
TEST(ClassifierLimit, ThePairIndexAgreesWithThePlainScan) {
    std::mt19937 random(41);
    std::uniform_int_distribution<int> bit(0, 1);
    std::uniform_int_distribution<std::size_t> length(1, 12);
    std::size_t classified = 0;
    std::size_t compared = 0;
    for (int round = 0; round < 600; ++round) {
        const int kind = round % 3;
        RuleSet rules;
        if (kind == 2) {
            for (int a = 0; a < 30; ++a) {
                std::string pattern;
                for (std::size_t n = length(random); n > 0; --n)
                    pattern += bit(random) ? "ア" : (bit(random) ? "b" : " ");
                rules["科目" + std::to_string(a % 7)].push_back(pattern);
            }
        } else {
            rules = random_rules(random, kind == 0 ? PIECES : BYTE_PIECES);
        }
        Classifier paired(rules, 0);
        for (int n = 0; n < 60; ++n) {
            std::string name = kind == 1 ? random_text(random, 8, BYTE_PIECES)
                                         : random_text(random, kind == 2 ? 5 : 8);
            const auto expected = classify_shop(rules, name);
            ASSERT_EQ(paired.classify(name), expected)
                << "round " << round << ", name '" << name << "'";
            ++compared;
            if (expected != moricca::rules::UNCLASSIFIED) ++classified;
        }
    }
    EXPECT_GT(classified, compared / 10);
    EXPECT_LT(classified, compared - compared / 10);
}

}  // namespace
