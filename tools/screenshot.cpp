// Renders the main window as the program builds it, optionally with CSV files
// imported, into a PNG; runs without a display.
//
//   moricca-screenshot OUT.png [--dir DIR] [--bottom] [--size WxH] [--sort N] [--edit ROW,COLUMN]
//                      [--review REVIEW.png] [--arrange ARRANGE.png] [--overview OVERVIEW.png]
//                      [--totals TOTALS.png] [--journal JOURNAL.png] [--triage TRIAGE.png]
//                      [--rule RULE.png] [--layout LAYOUT.png [--layout-choice LINE]] [CSV...]
//
// --dir: the folder of definition files (default: the folder of this program).
// --bottom: scrolls the sheet to its last row first.
// --sort: clicks the heading of display column N first (give it twice for descending).
// --edit: opens the in-place editor over a cell of the sheet.
// --review: also renders the review dialog with a few sample rows.
// --arrange, --overview: also render the arrange dialog and the overview of the
// imported datasets (with the first two lines selected).
// --totals: also renders the totals dialog of the dataset shown last.
// --journal: also renders the journal export dialog of that dataset, counter 未払金.
// --triage, --rule: also render the "未分類を整理" panel of the dataset shown last and
// the rule dialog for its first line.
// --layout: also renders the import preview of the last CSV file, as the import reads
// it or, with --layout-choice, as a layout line ("見出し=なし; 列=日付,店名,…") says.

#include <QApplication>
#include <QImage>
#include <QPixmap>
#include <QPushButton>
#include <QTableWidget>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "ai/gui/review_dialog.hpp"
#include "app/app_dir.hpp"
#include "app/gui/arrange_dialog.hpp"
#include "app/gui/journal_dialog.hpp"
#include "app/gui/main_window.hpp"
#include "app/gui/overview_dialog.hpp"
#include "app/gui/sheet_model.hpp"
#include "app/gui/sheet_view.hpp"
#include "app/gui/shop_rule_dialog.hpp"
#include "app/gui/statement_layout_dialog.hpp"
#include "app/gui/totals_dialog.hpp"
#include "app/gui/translations.hpp"
#include "app/gui/triage_panel.hpp"
#include "app/gui/window_geometry.hpp"
#include "app/moricca.hpp"
#include "app/statement_preview.hpp"
#include "datasets/merge.hpp"
#include "statements/statement_layouts.hpp"

namespace {

using namespace moricca;

bool save(QWidget& widget, const std::string& path);

// Nobody can answer a box here: messages go to the console, questions get "no".
class ConsoleDialogs : public app::Dialogs {
public:
    void show_message(app::MessageKind, const std::string& title,
                      const std::string& text) override {
        std::cerr << "[" << title << "] " << text << std::endl;
    }
    bool ask_yes_no(const std::string& title, const std::string& text,
                    const std::string&) override {
        std::cerr << "[" << title << "] " << text << " -> no" << std::endl;
        return false;
    }
    app::SaveChoice ask_save_changes(const std::string&) override {
        return app::SaveChoice::cancel;
    }
    std::optional<std::string> ask_text(const std::string&, const std::string&,
                                        const std::string&) override {
        return std::nullopt;
    }
    std::optional<std::filesystem::path> ask_open_file(const app::FileDialogRequest&) override {
        return std::nullopt;
    }
    std::optional<std::filesystem::path> ask_save_file(const app::FileDialogRequest&) override {
        return std::nullopt;
    }
    void show_review(const ai::ReviewRows&, ai::ApproveAction) override {}
    void show_arrange_dialog(app::ArrangeAction) override {}
    void show_overview_dialog(std::vector<datasets::OverviewLine>, app::MergeAction) override {}
    void show_kamoku_totals(const app::TotalsView& view) override { totals = view; }
    void show_triage_panel(app::TriagePanelActions actions) override { triage = actions; }
    // The request's check works only while the dialog is asked: it is rendered here.
    std::optional<app::ShopRule> ask_shop_rule(const app::ShopRuleRequest& request) override {
        if (!rule_out.empty()) {
            app::gui::ShopRuleDialog dialog(request, rule_parent);
            rule_saved = save(dialog, rule_out);
        }
        return std::nullopt;
    }

    std::optional<app::TotalsView> totals;
    std::optional<app::TriagePanelActions> triage;
    std::string rule_out;
    QWidget* rule_parent = nullptr;
    bool rule_saved = false;
};

bool save(QWidget& widget, const std::string& path) {
    widget.show();
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
    if (widget.grab().save(QString::fromStdString(path))) return true;
    std::cerr << "cannot write " << path << std::endl;
    return false;
}

ai::ReviewRows sample_review_rows() {
    // Long enough to wrap at the shop column's width.
    std::string long_name =
        "東西電力ホールディングス 電気料金 2024年3月分 口座振替 (みなみ支店 折り返し確認用)";
    return {
        {"ホームセンター こだま", "消耗品費", true, true, {}},
        {"ABC ONLINE SERVICE", "通信費", true, true, {}},
        {long_name, "水道光熱費", true, true, {}},
        {"[特殊]店]", "雑費", false, false, "追加されません: 店名の末尾に「]」があります"},
    };
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::cerr << "usage: moricca-screenshot OUT.png [--dir DIR] [--bottom] [--size WxH]"
                     " [--sort N] [--edit ROW,COLUMN] [--review REVIEW.png]"
                     " [--arrange ARRANGE.png] [--overview OVERVIEW.png] [--totals TOTALS.png]"
                     " [--journal JOURNAL.png] [--triage TRIAGE.png] [--rule RULE.png]"
                     " [--layout LAYOUT.png [--layout-choice LINE]] [CSV...]"
                  << std::endl;
        return 2;
    }
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication application(argc, argv);
    app::gui::install_japanese_translations(application);

    std::string out = argv[1];
    std::filesystem::path dir = app::executable_dir();
    std::string review_out;
    std::string arrange_out;
    std::string overview_out;
    std::vector<int> sorts;
    std::optional<std::pair<int, int>> edit;
    std::string totals_out;
    std::string journal_out;
    std::string triage_out;
    std::string rule_out;
    std::string layout_out;
    std::string layout_choice;
    bool bottom = false;
    int width = 0;
    int height = 0;
    std::vector<std::filesystem::path> csv_files;
    for (int i = 2; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--dir" && i + 1 < argc)
            dir = argv[++i];
        else if (arg == "--size" && i + 1 < argc)
            std::sscanf(argv[++i], "%dx%d", &width, &height);
        else if (arg == "--bottom")
            bottom = true;
        else if (arg == "--review" && i + 1 < argc)
            review_out = argv[++i];
        else if (arg == "--arrange" && i + 1 < argc)
            arrange_out = argv[++i];
        else if (arg == "--overview" && i + 1 < argc)
            overview_out = argv[++i];
        else if (arg == "--totals" && i + 1 < argc)
            totals_out = argv[++i];
        else if (arg == "--journal" && i + 1 < argc)
            journal_out = argv[++i];
        else if (arg == "--triage" && i + 1 < argc)
            triage_out = argv[++i];
        else if (arg == "--rule" && i + 1 < argc)
            rule_out = argv[++i];
        else if (arg == "--layout" && i + 1 < argc)
            layout_out = argv[++i];
        else if (arg == "--layout-choice" && i + 1 < argc)
            layout_choice = argv[++i];
        else if (arg == "--sort" && i + 1 < argc)
            sorts.push_back(std::atoi(argv[++i]));
        else if (arg == "--edit" && i + 1 < argc) {
            int row = 0, column = 0;
            if (std::sscanf(argv[++i], "%d,%d", &row, &column) == 2) edit.emplace(row, column);
        } else
            csv_files.emplace_back(arg);
    }

    ConsoleDialogs dialogs;
    app::Moricca moricca(dir, app::Console{std::cout, std::cerr});
    app::Commands commands(moricca, dialogs);
    app::gui::MainWindow window(commands);
    commands.start_up();
    for (const auto& file : csv_files) commands.load_csv_file(file);
    // A smaller screen: the window as placed on one of that size.
    if (width > 0 && height > 0) {
        app::ScreenRect place = app::placed_window({0, 0, width, height}, {0, 0, width, height});
        window.resize(place.width, place.height);
    }
    for (int column : sorts) commands.sort_column(column);
    if (edit) {
        window.show();
        QApplication::processEvents();
        if (auto text = commands.edit_cell(edit->first, edit->second))
            window.sheet_view()->open_cell_editor(edit->first, edit->second,
                                                  QString::fromStdString(*text));
    }
    if (bottom) {
        window.show();
        QApplication::processEvents();
        window.sheet_view()->scrollToBottom();
    }
    if (!save(window, out)) return 1;

    if (!review_out.empty()) {
        ai::gui::ReviewDialog review(sample_review_rows(),
                                     [](const ai::ApprovedMap&) { return false; });
        if (!save(review, review_out)) return 1;
    }
    if (!arrange_out.empty()) {
        app::gui::ArrangeDialog arrange([](datasets::ArrangeOrder) {}, &window);
        if (!save(arrange, arrange_out)) return 1;
    }
    if (!overview_out.empty()) {
        app::gui::OverviewDialog overview(
            datasets::overview_lines(moricca.state().datasets),
            [](const std::vector<std::string>&) { return false; }, &window);
        QTableWidget* table = overview.table();
        for (int row = 0; row < std::min(2, table->rowCount()); ++row)
            table->selectionModel()->select(
                table->model()->index(row, 0),
                QItemSelectionModel::Select | QItemSelectionModel::Rows);
        if (!save(overview, overview_out)) return 1;
    }
    if (!totals_out.empty()) {
        commands.show_kamoku_totals();
        if (!dialogs.totals) return 1;
        app::gui::TotalsDialog totals(*dialogs.totals);
        if (!save(totals, totals_out)) return 1;
    }
    if (!journal_out.empty()) {
        app::Result<app::JournalSetup> setup = moricca.journal_setup();
        if (!setup) return 1;
        setup->settings.counter_account = "未払金";
        app::gui::JournalDialog journal(
            *setup, [&moricca](const app::JournalChoice& c) { return moricca.journal_preview(c); },
            &window);
        if (!save(journal, journal_out)) return 1;
    }
    if (!layout_out.empty() && !csv_files.empty()) {
        const std::filesystem::path& file = csv_files.back();
        app::Result<app::StatementImport> read = moricca.read_statement(file);
        app::Result<app::StatementPreview> preview =
            app::open_statement_preview(moricca.state(), file);
        if (!read || !preview) return 1;
        app::LayoutSetup setup = preview->setup(*read);
        if (!layout_choice.empty()) {
            std::optional<statements::StatementLayout> chosen =
                statements::parse_layout_line(layout_choice);
            if (!chosen) return 2;
            setup.choice.layout = *chosen;
        }
        app::gui::StatementLayoutDialog dialog(
            setup, [&preview](const app::LayoutChoice& c) { return preview->preview(c); }, &window);
        if (!save(dialog, layout_out)) return 1;
    }
    if (!triage_out.empty() || !rule_out.empty()) {
        commands.open_triage_panel();
        if (!dialogs.triage) return 1;
        // Opening the rule dialog is left to the panel's own button.
        app::TriagePanelActions actions = *dialogs.triage;
        app::gui::TriagePanel panel(actions, &window);
        if (panel.table()->rowCount() > 0) panel.table()->selectRow(0);
        if (!triage_out.empty() && !save(panel, triage_out)) return 1;
        if (!rule_out.empty()) {
            dialogs.rule_out = rule_out;
            dialogs.rule_parent = &window;
            panel.set_account_button()->click();
            if (!dialogs.rule_saved) return 1;
        }
    }
    return 0;
}
