#pragma once
// The import preview of one statement file: its first lines read by the encoding,
// separator, heading and roles the user tries, with the account each row would get.
// The file is read once; each choice is answered from what was read.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "app/layout_view.hpp"
#include "app/moricca.hpp"
#include "statements/statement_reader.hpp"

namespace moricca::rules {
class Classifier;
}

namespace moricca::app {

class StatementPreview {
public:
    /// Reads the file's bytes; throws text::FileError when it cannot be read and
    /// CsvError when no encoding could read it within the reader's limits.
    StatementPreview(const State& state, const std::filesystem::path& file);
    ~StatementPreview();
    StatementPreview(StatementPreview&&) noexcept;
    StatementPreview(const StatementPreview&) = delete;
    StatementPreview& operator=(const StatementPreview&) = delete;
    StatementPreview& operator=(StatementPreview&&) = delete;

    /// The preview's starting point: how `import` (the same file read by the import)
    /// was read, its columns' roles as the import sees them.
    LayoutSetup setup(const StatementImport& import) const;

    /// The first lines as `choice` reads them.
    LayoutPreview preview(const LayoutChoice& choice);

private:
    /// The statement read with these choices (the last read is kept); null when the
    /// encoding does not read the file.
    const statements::Statement* read_with(const statements::ReadChoices& choices);

    const State& state_;
    std::string bytes_;
    std::optional<statements::ReadChoices> read_choices_;
    std::optional<statements::Statement> read_;
    std::unique_ptr<rules::Classifier> classifier_;
};

/// Opens the preview of `file`; a failure says why the file cannot be read.
Result<StatementPreview> open_statement_preview(const State& state,
                                                const std::filesystem::path& file);

}  // namespace moricca::app
