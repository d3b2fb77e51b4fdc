// CSV import: the menu command and the import of one file.
#include <exception>

#include "app/moricca.hpp"
#include "datasets/statement_reader.hpp"
#include "datasets/store_lookup.hpp"
#include "text/clock.hpp"

namespace moricca::app {

void Moricca::import_csv() {
    FileDialogRequest request;
    request.title = "CSVファイルを選択";
    request.types = {{"CSV files", "*.csv"}, {"All files", "*.*"}};
    request.start_dir = app_base_dir;
    std::optional<std::filesystem::path> path = dialogs_.ask_open_file(request);
    if (!path || path->empty()) return;
    load_csv_file(*path);
}

void Moricca::load_csv_file(const std::filesystem::path& file_path) {
    try {
        std::optional<datasets::Statement> statement = datasets::read_statement_file(file_path);
        if (!statement) {
            dialogs_.error("CSVファイルのエンコーディングを判定できませんでした");
            return;
        }
        std::string file_name = file_path.filename().string();
        if (auto duplicate = datasets::find_duplicate_dataset(datasets, statement->hash)) {
            bool add = dialogs_.ask_yes_no(
                "重複検出", "このCSVは既に「" + *duplicate +
                                "」として読み込まれています。\nそれでも追加しますか？");
            if (!add) {
                set_status("重複のため読み込みをスキップしました: " + file_name, COLOUR_NOTICE);
                return;
            }
        }
        std::string name =
            datasets::unique_dataset_name(datasets, datasets::dataset_base_name(file_name));
        datasets::Dataset record;
        record.headers = std::move(statement->headers);
        record.data = std::move(statement->data);
        record.created = text::iso_local_now();
        record.hash = statement->hash;
        std::size_t rows = record.data.row_count();
        datasets.put(name, std::move(record));

        update_dataset_combo();
        set_dataset_combo_text(name);
        current_dataset = name;
        render_table();
        set_status("「" + name + "」を読み込みました (" + std::to_string(rows) + "行, encoding: " +
                       std::string(datasets::encoding_name(statement->encoding)) + ")",
                   COLOUR_SUCCESS);
    } catch (const std::exception& e) {
        dialogs_.error(std::string("CSVの読み込みに失敗: ") + e.what());
    }
}

}  // namespace moricca::app
