/*
 * Keeps a short list of recently used folders for each kind of file and merges the lists into what
 * a file dialog offers. Stored lists come in through set_recent, each picked file updates its
 * kind's list through remember, which passes the result to the saver, and offered reads them all.
 */
#include "app/file_folders.hpp"

#include <algorithm>
#include <system_error>

namespace moricca::app {

namespace {
// The enumerators count from 0, so each value is its own index into recent_.
std::size_t index_of(FileKind kind) { return static_cast<std::size_t>(kind); }

bool is_folder(const std::filesystem::path& path) {
    // With an error code, is_directory returns false instead of throwing when a folder cannot be
    // examined.
    std::error_code ignored;
    return !path.empty() && std::filesystem::is_directory(path, ignored);
}

void add_once(std::vector<std::filesystem::path>& list, const std::filesystem::path& folder) {
    if (std::find(list.begin(), list.end(), folder) == list.end()) list.push_back(folder);
}
}  // namespace

std::string_view file_kind_key(FileKind kind) {
    switch (kind) {
        case FileKind::csv_import:
            return "import";
        case FileKind::export_file:
            return "export";
        case FileKind::project:
            break;
    }
    return "project";
}

// Does not call the saver, as these folders come from storage. Duplicates do not use up DEPTH: A,
// A, B gives A, B.
void FileFolders::set_recent(FileKind kind, std::vector<std::filesystem::path> folders) {
    std::vector<std::filesystem::path>& list = recent_[index_of(kind)];
    list.clear();
    for (auto& folder : folders)
        if (!folder.empty() && list.size() < DEPTH) add_once(list, folder.lexically_normal());
}

const std::vector<std::filesystem::path>& FileFolders::recent(FileKind kind) const {
    return recent_[index_of(kind)];
}

void FileFolders::remember(FileKind kind, const std::filesystem::path& chosen) {
    const std::filesystem::path folder = chosen.parent_path().lexically_normal();
    // A bare file name such as "a.csv" has no parent folder, so nothing is remembered.
    if (folder.empty()) return;
    std::vector<std::filesystem::path>& list = recent_[index_of(kind)];
    // Erasing first turns a repeat into a move: A, B, C with C chosen becomes C, A, B. A new
    // folder on a full list makes six, and the oldest is cut.
    std::erase(list, folder);
    list.insert(list.begin(), folder);
    if (list.size() > DEPTH) list.resize(DEPTH);
    if (saver_) saver_(kind, list);
}

std::vector<std::filesystem::path> FileFolders::offered(FileKind kind) const {
    std::vector<std::filesystem::path> folders;
    auto add_existing = [&folders](const std::filesystem::path& folder) {
        // Existence is tested when offering, not when storing, so a folder that is missing for a
        // while stays in its list and is offered again once it is back.
        if (is_folder(folder)) add_once(folders, folder);
    };
    for (const auto& folder : recent(kind)) add_existing(folder);
    for (FileKind other : FILE_KINDS)
        if (other != kind)
            for (const auto& folder : recent(other)) add_existing(folder);
    if (!home_.empty()) {
        add_existing(home_ / "ダウンロード");
        add_existing(home_ / "Downloads");
    }
    return folders;
}

}  // namespace moricca::app
