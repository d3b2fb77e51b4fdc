#pragma once
// The status line as plain data: its text and the kind of its background.

#include <string>

namespace moricca::app {

/// The three backgrounds of the status line; the window maps them to colours.
enum class StatusKind { notice, success, error };

struct StatusLine {
    std::string text = "CSVをドラッグ&ドロップするか、メニューからインポートしてください";
    StatusKind kind = StatusKind::notice;
};

}  // namespace moricca::app
