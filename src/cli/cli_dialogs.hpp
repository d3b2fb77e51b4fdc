#pragma once
// Dialogs for the command-line companion: boxes become lines on standard error,
// questions take the answers given on the command line.

#include <iostream>

#include "app/dialogs.hpp"

namespace moricca::cli {

class CliDialogs : public app::Dialogs {
public:
    /// The answer to every yes/no question (the duplicate question of an import).
    bool yes_no_answer = false;
    /// The file every open dialog picks (none: the dialog is cancelled).
    std::optional<std::filesystem::path> open_file_answer;
    /// Set once an error box has been shown.
    bool error_shown = false;
    /// The rows of the last review dialog, and its approve action.
    ai::ReviewRows review_rows;
    ai::ApproveAction approve;

    void show_message(app::MessageKind kind, const std::string&, const std::string& text) override {
        if (kind == app::MessageKind::error) error_shown = true;
        std::cerr << text << std::endl;
    }
    bool ask_yes_no(const std::string&, const std::string&) override { return yes_no_answer; }
    std::optional<std::string> ask_text(const std::string&, const std::string&,
                                        const std::string&) override {
        return std::nullopt;
    }
    std::optional<std::filesystem::path> ask_open_file(const app::FileDialogRequest&) override {
        return open_file_answer;
    }
    std::optional<std::filesystem::path> ask_save_file(const app::FileDialogRequest&) override {
        return std::nullopt;
    }
    void show_review(const ai::ReviewRows& rows, ai::ApproveAction action) override {
        review_rows = rows;
        approve = std::move(action);
    }
};

}  // namespace moricca::cli
