#pragma once
// The business share (事業割合) of a mixed account: the part of an amount that is
// the business's expense, the rest being the owner's private use.

namespace moricca::exports {

/// The business part of `amount` at `percent` (0 to 100): rounded half away from zero
/// to the yen when the amount is whole yen, else to the sen. The private part is
/// `amount` minus this, so the two always add up to the amount. The year's books and
/// the journal split each row with this, so they agree to the yen.
double business_part(double amount, double percent);

}  // namespace moricca::exports
