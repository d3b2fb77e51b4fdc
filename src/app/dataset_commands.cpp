// Import commands (stubs until built).
#include "app/moricca.hpp"

namespace moricca::app {

void Moricca::import_csv() { not_available("CSVファイルをインポート"); }
void Moricca::load_csv_file(const std::filesystem::path&) {}

}  // namespace moricca::app
