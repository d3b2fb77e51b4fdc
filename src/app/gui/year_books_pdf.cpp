/*
 * Lays out the year's tables and notes on PDF pages and returns the finished file as bytes.
 * year_books_pdf sets up the page, then feeds a PageWriter from top to bottom. The writer keeps
 * one cursor, y_, which text, table and gap move down; when the next piece does not fit, a new
 * page begins and its heading sets the cursor again. Page size and resolution must be set before
 * the PageWriter is made, because it measures the page once.
 */
#include "app/gui/year_books_pdf.hpp"

#include <QBuffer>
#include <QFontMetrics>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <algorithm>

#include "export/amount.hpp"
#include "widgets/fonts.hpp"
#include "widgets/text.hpp"

namespace moricca::app::gui {

namespace {

using widgets::qt_text;

constexpr int RESOLUTION = 300;  // dots per inch of the page's coordinates
constexpr int MARGIN_MM = 10;

// Draws tables and lines down the pages, starting a new page when one is full.
class PageWriter {
public:
    // Opening the painter on the writer starts the first page. Its origin is the corner inside the
    // margins, so area_ starts at (0, 0); at 300 dots per inch, 277 x 190 mm comes to roughly 3271
    // x 2244 units.
    PageWriter(QPdfWriter& writer, const YearBooksView& view, std::string made)
        : writer_(writer), painter_(&writer), view_(view), made_(std::move(made)) {
        area_ = QRect(0, 0, writer.width(), writer.height());
        heading();
    }

    // May move past the bottom edge; the next text or row then starts a new page.
    void gap() { y_ += line_height(body_font()) / 2; }

    void text(const std::string& line, bool bold = false) {
        const QFont font = bold ? bold_font() : body_font();
        for (const QString& part : qt_text(line).split('\n')) {
            // Must come before setFont, because a new page draws its heading and leaves another
            // font in the painter.
            need(line_height(font));
            painter_.setFont(font);
            painter_.drawText(QRect(0, y_, area_.width(), line_height(font)),
                              Qt::AlignLeft | Qt::AlignVCenter, part);
            y_ += line_height(font);
        }
    }

    void table(const TextTable& table) {
        const QFont font = body_font();
        // Widths are measured in the bold face, so headings and sums fit as well.
        const QFontMetrics metrics(bold_font(), &writer_);
        const int pad = metrics.averageCharWidth();
        std::vector<int> widths(table.headings.size(), 0);
        const auto widen = [&](const std::vector<std::string>& row) {
            // Cells beyond the headings get no column and are not drawn.
            for (std::size_t c = 0; c < row.size() && c < widths.size(); ++c)
                widths[c] =
                    std::max(widths[c], metrics.horizontalAdvance(qt_text(row[c])) + 4 * pad);
        };
        widen(table.headings);
        for (const auto& row : table.rows) widen(row);
        // A table wider than the page is squeezed to fit, its text elided.
        int total = 0;
        for (int w : widths) total += w;
        // Multiplying before dividing keeps the proportion in whole numbers: with a total of 4000
        // on a page 3271 wide, a column of 800 becomes 654. Rounding down keeps the sum within the
        // page. total itself stays unsqueezed, which the shading below takes into account.
        if (total > area_.width())
            for (int& w : widths) w = w * area_.width() / total;
        const int height = line_height(font) + pad / 2;
        // Draws one line of cells at the cursor and moves it down. A row shorter than the headings
        // is filled up with empty cells.
        const auto row_of = [&](const std::vector<std::string>& cells, bool bold, bool shaded) {
            need(height);
            painter_.setFont(bold ? bold_font() : font);
            int x = 0;
            if (shaded)
                painter_.fillRect(
                    QRect(0, y_, total > area_.width() ? area_.width() : total, height),
                    QColor("#eeeeee"));
            for (std::size_t c = 0; c < widths.size(); ++c) {
                const QString cell =
                    c >= cells.size() ? QString()
                                      : qt_text(c > 0 ? exports::display_cell(cells[c]) : cells[c]);
                const QRect box(x + pad, y_, widths[c] - 2 * pad, height);
                // Text after the first column that ends in a digit or a percent sign is treated as
                // a number and set to the right.
                const bool number =
                    c > 0 && !cell.isEmpty() && (cell.back().isDigit() || cell.back() == '%');
                painter_.drawText(box, Qt::AlignVCenter | (number ? Qt::AlignRight : Qt::AlignLeft),
                                  QFontMetrics(painter_.font(), &writer_)
                                      .elidedText(cell, Qt::ElideRight, box.width()));
                x += widths[c];
            }
            painter_.setPen(QColor("#bbbbbb"));
            painter_.drawLine(0, y_ + height, x, y_ + height);
            // The pen also colours text, so it goes back to black after the grey rule.
            painter_.setPen(Qt::black);
            y_ += height;
        };
        row_of(table.headings, true, true);
        for (std::size_t r = 0; r < table.rows.size(); ++r) {
            // sum_rows holds row indices, counted without the heading row.
            const bool sum =
                std::find(table.sum_rows.begin(), table.sum_rows.end(), r) != table.sum_rows.end();
            // A page break repeats the headings.
            if (y_ + height > area_.height()) {
                new_page();
                row_of(table.headings, true, true);
            }
            row_of(table.rows[r], sum, false);
        }
    }

private:
    QFont body_font() const {
        QFont font = widgets::arial(7);
        return font;
    }
    QFont bold_font() const {
        QFont font = body_font();
        font.setBold(true);
        return font;
    }
    // Adds a fifth as leading: a font height of 31 gives 37.
    int line_height(const QFont& font) const {
        return QFontMetrics(font, &writer_).height() * 12 / 10;
    }
    void need(int height) {
        if (y_ + height > area_.height()) new_page();
    }
    void new_page() {
        writer_.newPage();
        y_ = 0;
        heading();
    }
    // Title and creation note share one line, left and right. The datasets follow through text(),
    // which moves y_, so the content starts half a line below them.
    void heading() {
        QFont title = widgets::arial(11, true);
        painter_.setFont(title);
        const int title_height = line_height(title);
        painter_.drawText(QRect(0, 0, area_.width(), title_height),
                          Qt::AlignLeft | Qt::AlignVCenter, qt_text(view_.title));
        painter_.setFont(body_font());
        painter_.drawText(QRect(0, 0, area_.width(), title_height),
                          Qt::AlignRight | Qt::AlignVCenter, qt_text("作成: " + made_));
        y_ = title_height;
        text(view_.datasets);
        y_ += line_height(body_font()) / 2;
    }

    QPdfWriter& writer_;
    QPainter painter_;
    // Held by reference, since each new page reads the title and datasets again; the view must
    // outlive the writer.
    const YearBooksView& view_;
    std::string made_;
    QRect area_;
    int y_ = 0;
};

}  // namespace

std::string year_books_pdf(const YearBooksView& view, const std::string& made) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        // The inner scope matters: pages is destroyed first, which ends the painting, then the
        // writer, which completes the PDF. Only after that do the bytes hold a whole file.
        QPdfWriter writer(&buffer);
        writer.setResolution(RESOLUTION);
        writer.setTitle(qt_text(view.title));
        writer.setCreator("Moricca");
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Landscape,
                                         QMarginsF(MARGIN_MM, MARGIN_MM, MARGIN_MM, MARGIN_MM),
                                         QPageLayout::Millimeter));
        PageWriter pages(writer, view, made);
        pages.text("科目別・月別", true);
        pages.table(view.accounts);
        pages.gap();
        pages.text("青色申告決算書 (損益計算書)", true);
        pages.table(view.form);
        pages.gap();
        pages.text("月別売上(収入)金額及び仕入金額", true);
        pages.table(view.monthly);
        pages.gap();
        for (const auto& note : view.notes) pages.text(note);
    }
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

}  // namespace moricca::app::gui
