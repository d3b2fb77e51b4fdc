#pragma once
// The message box with which a dataset command refuses to go on.

#include <string>
#include <utility>

namespace moricca::datasets {

/// A refusal: the kind of box, its title and its text. The state is untouched when
/// a command refuses.
struct Refusal {
    enum class Box { information, warning, error };
    Box box = Box::error;
    std::string title;
    std::string text;

    bool operator==(const Refusal&) const = default;
};

inline Refusal information_box(std::string text) {
    return {Refusal::Box::information, "情報", std::move(text)};
}
inline Refusal warning_box(std::string text) {
    return {Refusal::Box::warning, "警告", std::move(text)};
}
inline Refusal error_box(std::string text) {
    return {Refusal::Box::error, "エラー", std::move(text)};
}

}  // namespace moricca::datasets
