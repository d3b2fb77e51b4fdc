#pragma once
// Folding shop names for the comparisons that look past spelling: width, case, kana
// and dash differences and white space vanish, so ＡＴＭ手数料, atm手数料 and ATM手数料
// fold alike. The classification itself never folds: this serves the suggestions.

#include <string>
#include <string_view>

namespace moricca::rules {

/// `name` folded: NFKC with full case folding (full-width Latin and digits become
/// ASCII, half-width katakana with its voiced marks becomes full-width, upper case
/// becomes lower), hiragana turned into katakana, the long vowel mark and the dash
/// family (U+002D, U+2010–U+2015, U+2212) turned into "ー", and every white-space
/// character and "{" removed. Invalid UTF-8 bytes are kept as U+FFFD.
std::string fold_name(std::string_view name);

}  // namespace moricca::rules
