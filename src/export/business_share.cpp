#include "export/business_share.hpp"

#include <cmath>

namespace moricca::exports {

double business_part(double amount, double percent) {
    if (percent >= 100) return amount;
    if (percent <= 0) return 0;
    const double exact = amount * percent / 100;
    if (std::trunc(amount) == amount) return std::round(exact);
    return std::round(exact * 100) / 100;
}

}  // namespace moricca::exports
