#include "support/scripted_dialogs.hpp"

#include <cstdlib>
#include <fstream>
#include <iterator>

namespace moricca::testing {

TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "moricca-test-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TempDir::~TempDir() {
    std::error_code ignored;
    // Restore permissions a test may have taken away, then remove everything.
    for (auto& entry : std::filesystem::recursive_directory_iterator(path_, ignored))
        std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ignored);
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(path_, ignored);
}

std::filesystem::path TempDir::write(const std::string& name, std::string_view bytes) const {
    auto file = path_ / name;
    std::ofstream stream(file, std::ios::binary);
    stream.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return file;
}

void put_dataset(app::Moricca& app, const std::string& name, std::vector<std::string> headers,
                 const std::vector<std::vector<std::string>>& rows) {
    datasets::Dataset record;
    record.headers = std::move(headers);
    record.data = statements::Table(rows);
    app.store_dataset(name, std::move(record));
    AppAccess::state(app).current_dataset = name;
}

std::string slurp(const std::filesystem::path& path) {
    std::ifstream stream(path, std::ios::binary);
    if (!stream) throw std::runtime_error("cannot read " + path.string());
    return {std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
}

}  // namespace moricca::testing
