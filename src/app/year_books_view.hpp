#pragma once
// The year's books as the window shows them: the choices the year dialog starts
// from, what it returns, and the view's tables, chart and notes with every text made
// ready, so the widgets only lay them out.

#include <array>
#include <functional>
#include <string>
#include <vector>

namespace moricca::app {

/// One dataset the year dialog offers.
struct YearDatasetChoice {
    std::string name;
    std::size_t rows = 0;
    /// Ticked at first: every imported statement, except a second one with the same
    /// content as one listed before it.
    bool chosen = true;
    /// The dataset listed before it whose content is the same; empty when none.
    std::string same_as;
};

/// What the year dialog starts from.
struct YearBooksSetup {
    int year = 0;  ///< the year most dated rows fall in
    std::vector<YearDatasetChoice> datasets;
};

/// What the year dialog returns.
struct YearChoice {
    int year = 0;
    std::vector<std::string> datasets;  ///< in the store's order

    bool operator==(const YearChoice&) const = default;
};

/// A table of texts.
struct TextTable {
    std::vector<std::string> headings;
    std::vector<std::vector<std::string>> rows;
    /// Rows that are sums, shown in bold.
    std::vector<std::size_t> sum_rows;
};

/// The year view.
struct YearBooksView {
    std::string title;     ///< "年間集計 - 2024年"
    std::string datasets;  ///< "データセット: A, B"
    TextTable accounts;    ///< accounts by month
    TextTable form;        ///< the 損益計算書 lines
    TextTable monthly;     ///< 月別売上(収入)金額及び仕入金額
    /// One part of the chart's stacked bars per group that has payments (支出,
    /// 未分類, 集計外): its payments per month.
    struct Series {
        std::string label;
        std::array<double, 12> months{};
    };
    std::vector<Series> series;
    /// The receipts per month (収入計), drawn as a line over the bars.
    Series receipts;
    std::vector<std::string> month_labels;
    /// Lines under the tables: rows left out or not dated, accounts with no line.
    std::vector<std::string> notes;
    /// The CSV file's bytes, as moricca-cli year writes them.
    std::string csv;
    /// The file name the exports suggest, without extension.
    std::string file_stem;
};

/// What the year view's buttons do; each is called on the window's thread.
struct YearBooksActions {
    /// "CSVに保存…".
    std::function<void()> save_csv;
    /// "PDFに保存…".
    std::function<void()> save_pdf;
};

}  // namespace moricca::app
