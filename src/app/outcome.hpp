#pragma once
// What an operation ends with: success, or a failure carrying the message the user
// is shown. The window shows the message in a box; the command-line companion
// writes it on standard error and turns the outcome into its exit status.

#include <optional>
#include <string>
#include <utility>

namespace moricca::app {

enum class MessageKind { error, warning, information };

/// Standard box titles.
inline constexpr const char* TITLE_ERROR = "エラー";
inline constexpr const char* TITLE_WARNING = "警告";
inline constexpr const char* TITLE_INFO = "情報";
inline constexpr const char* TITLE_SUCCESS = "成功";
inline constexpr const char* TITLE_CONFIRM = "確認";

/// One message box: its kind, title and text.
struct Message {
    MessageKind kind = MessageKind::information;
    std::string title;
    std::string text;
};

/// An error box titled "エラー".
inline Message error_message(std::string text) {
    return {MessageKind::error, TITLE_ERROR, std::move(text)};
}
/// A warning box titled "警告".
inline Message warning_message(std::string text) {
    return {MessageKind::warning, TITLE_WARNING, std::move(text)};
}
/// An information box.
inline Message info_message(std::string title, std::string text) {
    return {MessageKind::information, std::move(title), std::move(text)};
}

/// The end of an operation. A success may carry a message too (an information box
/// that the command shows); a failure always carries the message of its box.
struct Outcome {
    bool ok = true;
    std::optional<Message> message;

    static Outcome success() { return {}; }
    static Outcome success(Message message) { return {true, std::move(message)}; }
    static Outcome failure(Message message) { return {false, std::move(message)}; }
    /// A failure reported in an error box titled "エラー".
    static Outcome failure(std::string text) { return failure(error_message(std::move(text))); }

    explicit operator bool() const { return ok; }
};

/// An outcome that, on success, also hands over a value.
template <class T>
struct Result {
    std::optional<T> value;
    Outcome outcome;

    Result(T v) : value(std::move(v)) {}          // NOLINT: a value is a success
    Result(Outcome o) : outcome(std::move(o)) {}  // NOLINT: an outcome without a value
    explicit operator bool() const { return value.has_value(); }
    T& operator*() { return *value; }
    T* operator->() { return &*value; }
};

}  // namespace moricca::app
