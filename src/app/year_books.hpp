#pragma once
// The year's books over the stored statements: the datasets and year the dialog
// offers, the totals of the chosen ones (exports::year_totals), the view the window
// shows and the CSV file it writes.

#include <filesystem>
#include <string>
#include <vector>

#include "app/moricca.hpp"
#include "app/outcome.hpp"
#include "app/year_books_view.hpp"
#include "export/year_totals.hpp"

namespace moricca::app {

class YearBooks {
public:
    explicit YearBooks(Moricca& app) : app_(app) {}

    /// The imported statements (merged views and other names beginning with "_"
    /// left out), a second one with the same content hash unticked, and the year
    /// most of their dated rows fall in (this year when none is dated).
    YearBooksSetup setup() const;

    /// The totals of `choice`. A dataset with the same content hash as one chosen
    /// before it is counted once. A warning when nothing is chosen, a name is not
    /// stored, the year is not a year, or a dataset has no amount column.
    Result<exports::YearTotals> totals(const YearChoice& choice);

    /// The view of `totals`, with its CSV bytes.
    YearBooksView view(const exports::YearTotals& totals) const;

    /// Writes `bytes` to `path` through the one writer and says so on the status line.
    Outcome write(const std::filesystem::path& path, const std::string& bytes);

private:
    Moricca& app_;
};

/// "「B」は「A」と同じ内容のため、1回だけ数えます".
std::string same_content_note(const YearDatasetChoice& dataset);

/// "年間集計_2024".
std::string year_file_stem(int year);

}  // namespace moricca::app
