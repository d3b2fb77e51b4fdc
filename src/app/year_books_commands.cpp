// The menu command 年間集計… and the buttons of its view.
#include <memory>

#include "app/commands.hpp"
#include "app/year_books.hpp"
#include "text/clock.hpp"

namespace moricca::app {

namespace {

FileDialogRequest save_request(const Moricca& app, const YearBooksView& view, std::string title,
                               FileType type, std::string extension) {
    FileDialogRequest request;
    request.title = std::move(title);
    request.types = {std::move(type), {"All files", "*.*"}};
    request.default_extension = extension;
    request.start_dir = app.state().app_base_dir;
    request.file_name = view.file_stem + extension;
    return request;
}

}  // namespace

void Commands::show_year_books() {
    YearBooks books(app_);
    const YearBooksSetup setup = books.setup();
    if (setup.datasets.empty()) {
        dialogs_.show(warning_message("集計するデータセットがありません"));
        return;
    }
    std::optional<YearChoice> choice = dialogs_.ask_year_books(setup);
    if (!choice) return;
    Result<exports::YearTotals> totals = books.totals(*choice);
    if (!totals) {
        dialogs_.report(totals.outcome);
        return;
    }
    // The view's buttons outlive this call: they hold the view they were made for.
    auto view = std::make_shared<const YearBooksView>(books.view(*totals));
    YearBooksActions actions;
    actions.save_csv = [this, view] { save_year_books_csv(*view); };
    actions.save_pdf = [this, view] { save_year_books_pdf(*view); };
    dialogs_.show_year_books(*view, std::move(actions));
}

void Commands::save_year_books_csv(const YearBooksView& view) {
    std::optional<std::filesystem::path> path = dialogs_.ask_save_file(
        save_request(app_, view, "年間集計のエクスポート", {"CSV files", "*.csv"}, ".csv"));
    if (!path || path->empty()) return;
    dialogs_.report(YearBooks(app_).write(*path, view.csv));
}

void Commands::save_year_books_pdf(const YearBooksView& view) {
    std::optional<std::filesystem::path> path = dialogs_.ask_save_file(
        save_request(app_, view, "年間集計のPDF", {"PDF files", "*.pdf"}, ".pdf"));
    if (!path || path->empty()) return;
    std::optional<std::string> pdf =
        dialogs_.render_year_books_pdf(view, text::local_now("%Y-%m-%d %H:%M"));
    if (!pdf) {
        dialogs_.report(Outcome::failure("PDFを作れませんでした。"));
        return;
    }
    dialogs_.report(YearBooks(app_).write(*path, *pdf));
}

}  // namespace moricca::app
