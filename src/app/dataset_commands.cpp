// CSV import: reading a statement and storing it.
#include <exception>

#include "app/moricca.hpp"
#include "app/reasons.hpp"
#include "datasets/store_lookup.hpp"
#include "text/clock.hpp"

namespace moricca::app {

namespace {
Outcome import_failure(const std::exception& e) {
    return Outcome::failure("CSVの読み込みに失敗: " + reason(e));
}
}  // namespace

Result<StatementImport> Moricca::read_statement(const std::filesystem::path& file_path) {
    try {
        std::optional<datasets::Statement> statement = datasets::read_statement_file(file_path);
        if (!statement)
            return Outcome::failure("CSVファイルのエンコーディングを判定できませんでした");
        StatementImport import{file_path, std::move(*statement), std::nullopt};
        import.duplicate_of =
            datasets::find_duplicate_dataset(state_.datasets, import.statement.hash);
        return import;
    } catch (const std::exception& e) {
        return import_failure(e);
    }
}

Outcome Moricca::add_statement(StatementImport import, bool add_duplicate) {
    std::string file_name = import.path.filename().string();
    if (import.duplicate_of && !add_duplicate) {
        set_status("重複のため読み込みをスキップしました: " + file_name, StatusKind::notice);
        return Outcome::success();
    }
    try {
        datasets::Statement& statement = import.statement;
        std::string name =
            datasets::unique_dataset_name(state_.datasets, datasets::dataset_base_name(file_name));
        datasets::Dataset record;
        record.headers = std::move(statement.headers);
        record.data = std::move(statement.data);
        record.created = text::iso_local_now();
        record.hash = statement.hash;
        std::size_t rows = record.data.row_count();
        state_.datasets.put(name, std::move(record));
        state_.unsaved_changes = true;

        update_dataset_combo();
        set_dataset_combo_text(name);
        state_.current_dataset = name;
        render_table();
        set_status("「" + name + "」を読み込みました (" + std::to_string(rows) + "行, encoding: " +
                       std::string(datasets::encoding_name(statement.encoding)) + ")",
                   StatusKind::success);
        return Outcome::success();
    } catch (const std::exception& e) {
        return import_failure(e);
    }
}

}  // namespace moricca::app
