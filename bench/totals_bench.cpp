// What the totals dialog and the exports cost the application on 1,000,000 rows of a
// bank statement shown in the sheet: the totals as the dialog receives them (the
// sheet's accounts, the sums, the texts), and the bytes of the sheet and totals
// exports, each beside the redraw of the same sheet in the same run (what every
// change of dataset already costs).
//
//   totals_bench [--rows N]
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "app/moricca.hpp"
#include "support.hpp"

using namespace moricca;
using bench::best_of_three;
using bench::Timing;

namespace {

const std::vector<std::string> SHOPS = {
    "スーパーあおば 北口店", "カフェ・ミモザ",  "みどり薬局",
    "ひかり通信 月額料金",   "東西電力",        "さくら交通 IC",
    "文具のたなか",          "ブックス青空",    "山波石油 セルフSS",
    "やまびこ保険",          "ルピナス 通販",   "ABC ONLINE, INC.",
    "居酒屋 たぬき亭",       "コワーキング 空", "振込 カ)ミナミ",
    "宅配便ハヤテ",
};
const char* const RULES =
    "[食費=スーパーあおば]\n[会議費=カフェ・ミモザ]\n[医療費=みどり薬局]\n"
    "[通信費=ひかり通信]\n[水道光熱費=東西電力]\n[旅費交通費=さくら交通]\n"
    "[事務用品費=文具のたなか]\n[図書費=ブックス青空]\n[燃料費=山波石油]\n"
    "[保険料=やまびこ保険]\n[売上高=ミナミ]\n[荷造費=宅配便ハヤテ]\n";

std::string with_commas(long value) {
    std::string digits = std::to_string(value);
    std::string out;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return out;
}

void print(const char* what, Timing t, Timing redraw) {
    std::printf("%-36s %8.1f %8.1f   %5.2f\n", what, t.cpu * 1000, t.wall * 1000,
                t.cpu / redraw.cpu);
}

}  // namespace

int main(int argc, char** argv) {
    std::size_t rows = 1'000'000;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--rows") == 0) rows = std::strtoul(argv[i + 1], nullptr, 10);

    const auto dir = std::filesystem::temp_directory_path() / "moricca-totals-bench";
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "kamoku.txt") << RULES;

    std::mt19937 random(11);
    std::uniform_int_distribution<std::size_t> pick_shop(0, SHOPS.size() - 1);
    std::uniform_int_distribution<long> amount(100, 120'000);
    datasets::Dataset record;
    record.headers = {"日付", "摘要", "区分", "お支払金額", "お預り金額", "残高", "備考"};
    record.data.reserve(rows, rows * record.headers.size());
    long balance = 5'000'000;
    for (std::size_t r = 0; r < rows; ++r) {
        const bool income = r % 9 == 0;
        const long value = amount(random);
        balance += income ? value : -value;
        const std::string date =
            "2024/" + std::to_string(1 + r % 12) + "/" + std::to_string(1 + r % 28);
        const std::string payment = income ? "" : with_commas(value);
        const std::string receipt = income ? with_commas(value) : "";
        const std::string rest = with_commas(balance);
        const std::string_view cells[] = {
            date, SHOPS[pick_shop(random)], "振込", payment, receipt, rest, ""};
        record.data.append_row(std::span<const std::string_view>(cells));
    }

    std::ostringstream console;
    app::Moricca app(dir, app::Console{console, console});
    app.load_definition_files();
    app.store_dataset("明細", std::move(record));
    app.show_dataset("明細");

    const Timing redraw = best_of_three([&] { app.render_table(); });
    std::size_t lines = 0;
    const Timing dialog = best_of_three([&] {
        app::Result<exports::Totals> totals = app.kamoku_totals();
        lines = app.totals_view(*totals).rows.size();
    });
    std::size_t bytes = 0;
    std::size_t summary_bytes = 0;
    const Timing sheet = best_of_three(
        [&] { bytes = app.export_file(app::ExportKind::current_sheet)->bytes.size(); });
    const Timing summary = best_of_three(
        [&] { summary_bytes = app.export_file(app::ExportKind::kamoku_summary)->bytes.size(); });

    std::printf("rows: %zu, table rows in the dialog: %zu, sheet export: %.1f MB, totals: %zu B\n",
                rows, lines, static_cast<double>(bytes) / 1e6, summary_bytes);
    std::printf("%-36s %8s %8s   %5s\n", "", "cpu ms", "wall ms", "/redraw");
    print("redraw of the sheet (reference)", redraw, redraw);
    print("totals for the dialog", dialog, redraw);
    print("totals export bytes", summary, redraw);
    print("sheet export bytes", sheet, redraw);
    std::filesystem::remove_all(dir);
    return 0;
}
