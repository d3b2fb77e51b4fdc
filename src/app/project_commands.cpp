// Project-file commands (stubs until built).
#include "app/moricca.hpp"

namespace moricca::app {

void Moricca::open_project() { not_available("プロジェクトを開く"); }
void Moricca::save_project() { not_available("プロジェクトを保存"); }
void Moricca::_save_project_to_file(const std::filesystem::path&) {}

}  // namespace moricca::app
