#pragma once
// The folders a file dialog offers besides its starting folder: those last used for
// the same kind of file (kept between runs by the window), then the home folder's
// download folder, so that one click reaches where statements usually land.

#include <array>
#include <filesystem>
#include <functional>
#include <string_view>
#include <vector>

namespace moricca::app {

/// The kinds of file whose folders are remembered apart.
enum class FileKind { csv_import, export_file, project };

inline constexpr std::array<FileKind, 3> FILE_KINDS = {FileKind::csv_import, FileKind::export_file,
                                                       FileKind::project};

/// The name a kind is kept under in the window's settings.
std::string_view file_kind_key(FileKind kind);

/// The folders last used per kind of file, newest first.
class FileFolders {
public:
    /// Folders remembered per kind.
    static constexpr std::size_t DEPTH = 5;
    using Saver = std::function<void(FileKind kind, const std::vector<std::filesystem::path>&)>;

    /// The home folder whose download folder is offered; empty: none.
    void set_home(std::filesystem::path home) { home_ = std::move(home); }
    /// Sets the list of `kind` (as the window stored it last time).
    void set_recent(FileKind kind, std::vector<std::filesystem::path> folders);
    const std::vector<std::filesystem::path>& recent(FileKind kind) const;
    /// The folder of `chosen`, a file picked in a dialog for `kind`, goes to the front
    /// of that kind's list (once, at most DEPTH kept), and the saver is told.
    void remember(FileKind kind, const std::filesystem::path& chosen);
    /// Called with a kind's list whenever it changes.
    void keep_with(Saver saver) { saver_ = std::move(saver); }

    /// What a dialog for `kind` offers in its history and side bar, each once: the
    /// folders last used for `kind`, then those last used for the other kinds, then
    /// the home folder's "ダウンロード" and "Downloads"; only folders that exist.
    std::vector<std::filesystem::path> offered(FileKind kind) const;

private:
    std::filesystem::path home_;
    std::array<std::vector<std::filesystem::path>, FILE_KINDS.size()> recent_;
    Saver saver_;
};

}  // namespace moricca::app
