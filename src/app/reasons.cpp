#include "app/reasons.hpp"

namespace moricca::app {

std::string reason(const std::exception& error) { return error.what(); }

}  // namespace moricca::app
