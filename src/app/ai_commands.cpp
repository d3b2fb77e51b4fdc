// The AI classification command and the review dialog's approve action (stubs until built).
#include "app/moricca.hpp"

namespace moricca::app {

void Moricca::classify_unclassified_with_ai() { not_available("未分類をAI分類"); }
void Moricca::show_classification_confirmation(const nlohmann::ordered_json&) {}
bool Moricca::approve_classifications(const ai::ApprovedMap&) { return true; }
void Moricca::add_shops_to_kamoku_file(const ai::ApprovedMap&) {}

}  // namespace moricca::app
