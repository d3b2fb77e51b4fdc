// Export speed: the sheet export and the totals by account of a 1,000,000-row bank
// statement (8 display columns), each beside one plain pass over the same cells in
// the same run: for the export, copying every cell unquoted into a fresh buffer
// reserved as the export reserves its own;
// for the totals, touching every amount cell's bytes without reading a number.
//
//   export_bench [--rows N]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "export/sheet_export.hpp"
#include "export/totals.hpp"
#include "statements/huge_pages.hpp"

using namespace moricca;

namespace {

const std::vector<std::string> SHOPS = {"スーパーあおば 北口店",
                                        "カフェ・ミモザ",
                                        "みどり薬局",
                                        "ひかり通信 月額料金",
                                        "東西電力",
                                        "さくら交通 ICチャージ",
                                        "文具のたなか",
                                        "ブックス青空",
                                        "山波石油 セルフSS",
                                        "やまびこ保険",
                                        "ネットショップ ルピナス",
                                        "ABC ONLINE SERVICE, INC."};
const std::vector<std::string> ACCOUNTS = {"食費",       "会議費",     "医療費",     "通信費",
                                           "水道光熱費", "旅費交通費", "事務用品費", "図書費",
                                           "燃料費",     "保険料",     "未分類",     "未分類"};
const std::vector<std::string> KINDS = {"振込", "口座振替", "カード", "ATM"};
const std::vector<std::string> NOTES = {"",         "",         "", "", "ポイント対象外",
                                        "海外利用", "「至急」", ""};

double seconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

std::string with_commas(long value) {
    std::string digits = std::to_string(value);
    std::string out;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return out;
}

template <class Work>
double best_of_three(Work work) {
    double best = 1e9;
    for (int i = 0; i < 3; ++i) {
        auto start = std::chrono::steady_clock::now();
        work();
        best = std::min(best, seconds_since(start));
    }
    return best;
}

}  // namespace

int main(int argc, char** argv) {
    std::size_t rows = 1'000'000;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--rows") == 0) rows = std::strtoul(argv[i + 1], nullptr, 10);

    const std::vector<std::string> headers = {"日付",       "摘要", "区分", "お支払金額",
                                              "お預り金額", "残高", "備考"};
    std::vector<std::string> columns = {"科目"};
    columns.insert(columns.end(), headers.begin(), headers.end());

    std::mt19937 random(7);
    std::uniform_int_distribution<std::size_t> pick_shop(0, SHOPS.size() - 1);
    std::uniform_int_distribution<long> amount(100, 120'000);
    statements::Table data;
    data.reserve(rows, rows * headers.size());
    std::vector<std::size_t> shop_of_row(rows);
    long balance = 5'000'000;
    for (std::size_t r = 0; r < rows; ++r) {
        const std::size_t shop = pick_shop(random);
        shop_of_row[r] = shop;
        const bool income = r % 9 == 0;
        const long value = amount(random);
        balance += income ? value : -value;
        std::string date = "2024/" + std::to_string(1 + r % 12) + "/" + std::to_string(1 + r % 28);
        std::string payment = income ? "" : with_commas(value);
        std::string receipt = income ? with_commas(value) : "";
        std::string rest = with_commas(balance);
        const std::string_view cells[] = {date,    SHOPS[shop], KINDS[r % KINDS.size()], payment,
                                          receipt, rest,        NOTES[r % NOTES.size()]};
        data.append_row(std::span<const std::string_view>(cells));
    }

    auto start = std::chrono::steady_clock::now();
    exports::RowAccounts accounts;
    accounts.reserve(rows);
    for (std::size_t r = 0; r < rows; ++r) accounts.push_back(ACCOUNTS[shop_of_row[r]]);
    const double accounts_time = seconds_since(start);

    const auto cells = exports::sheet_cells(headers, data, accounts);
    std::string csv;
    const double export_time =
        best_of_three([&] { csv = exports::sheet_csv(columns, rows, cells); });
    std::string plain;
    const double plain_export_time = best_of_three([&] {
        plain = std::string();
        statements::reserve_huge(plain, csv.size());
        for (std::size_t r = 0; r < rows; ++r) {
            for (std::size_t c = 0; c < columns.size(); ++c) {
                plain += cells(r, c);
                plain += ',';
            }
            plain += '\n';
        }
    });

    const rules::TypeTable types;
    const std::vector<std::string> payment = {"支払", "支出", "出金"};
    const std::vector<std::string> income = {"入金", "収入", "お預り"};
    std::string totals_file;
    const double totals_time = best_of_three([&] {
        auto result = exports::compute_totals(headers, data, accounts, payment, income, types);
        totals_file = exports::totals_csv(std::get<exports::Totals>(result));
    });
    std::size_t touched = 0;
    const double plain_totals_time = best_of_three([&] {
        touched = 0;
        for (std::size_t r = 0; r < rows; ++r)
            for (std::size_t c : {3, 4}) {
                std::string_view text = data.cell_or_empty(r, c);
                touched += text.size() + (text.empty() ? 0 : static_cast<unsigned char>(text[0]));
            }
    });

    std::printf("rows: %zu, display columns: %zu, export: %.1f MB\n", rows, columns.size(),
                static_cast<double>(csv.size()) / 1e6);
    std::printf("sheet export:            %.3f s (target < 0.5 s)\n", export_time);
    std::printf("  plain pass (copy cells): %.3f s  ratio %.1f\n", plain_export_time,
                export_time / plain_export_time);
    std::printf("totals by account:       %.3f s (target < 0.3 s)\n", totals_time);
    std::printf("  plain pass (touch cells): %.3f s  ratio %.1f\n", plain_totals_time,
                totals_time / plain_totals_time);
    std::printf("row accounts (not timed above): %.3f s\n", accounts_time);
    std::printf("(check %zu %zu %zu)\n", plain.size(), touched, totals_file.size());
    return 0;
}
