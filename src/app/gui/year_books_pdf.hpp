#pragma once
// The year view on A4 pages as a PDF, drawn with Qt's own PDF writer.

#include <string>

#include "app/year_books_view.hpp"

namespace moricca::app::gui {

/// The PDF bytes: the title, the datasets and `made` at the top of each page, then
/// the accounts by month, the blue-return lines, the monthly sales and the notes,
/// on landscape A4 pages.
std::string year_books_pdf(const YearBooksView& view, const std::string& made);

}  // namespace moricca::app::gui
