// Valid but unusual inputs beside a typical one of the same kind: the time each takes
// and, for statements, the peak memory against the file's size. Each case runs in a
// child process, so its peak memory is its own.
//
//   hostile_inputs_bench [NAME-PART]   (only the cases whose name holds NAME-PART)
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "ai/reply.hpp"
#include "datasets/project_file.hpp"
#include "rules/classify.hpp"
#include "rules/rule_file.hpp"
#include "statements/csv_reader.hpp"
#include "statements/statement_reader.hpp"
#include "text/json.hpp"

using namespace moricca;

namespace {

using Clock = std::chrono::steady_clock;

struct Case {
    std::string name;
    /// Builds the input; runs in the child before the clock starts.
    std::function<void()> prepare;
    /// The work measured; returns a short note printed after the figures.
    std::function<std::string()> work;
    /// File whose size the peak memory is compared with, if any.
    std::filesystem::path file = {};
};

void run(const Case& c) {
    int pipe_fds[2];
    if (::pipe(pipe_fds) != 0) return;
    std::fflush(stdout);
    pid_t child = ::fork();
    if (child == 0) {
        ::close(pipe_fds[0]);
        if (c.prepare) c.prepare();
        auto start = Clock::now();
        std::string note;
        try {
            note = c.work();
        } catch (const std::exception& e) {
            note = std::string("failed: ") + e.what();
        }
        double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        std::string line = std::to_string(seconds) + "\n" + note.substr(0, 200);
        ssize_t written = ::write(pipe_fds[1], line.data(), line.size());
        ::_exit(written < 0 ? 1 : 0);
    }
    ::close(pipe_fds[1]);
    std::string out;
    char buffer[512];
    for (ssize_t n; (n = ::read(pipe_fds[0], buffer, sizeof buffer)) > 0;)
        out.append(buffer, static_cast<std::size_t>(n));
    ::close(pipe_fds[0]);
    int status = 0;
    struct rusage usage {};
    ::wait4(child, &status, 0, &usage);
    double seconds = std::strtod(out.c_str(), nullptr);
    std::string note = out.find('\n') == std::string::npos ? "" : out.substr(out.find('\n') + 1);
    double peak_mib = static_cast<double>(usage.ru_maxrss) / 1024.0;
    std::printf("%-34s %8.3f s  peak %8.1f MiB", c.name.c_str(), seconds, peak_mib);
    if (!c.file.empty()) {
        double file_mib = static_cast<double>(std::filesystem::file_size(c.file)) / (1 << 20);
        std::printf("  file %8.1f MiB  peak/file %5.1f", file_mib, peak_mib / file_mib);
    }
    std::printf("  %s\n", note.c_str());
}

std::filesystem::path write_file(const std::filesystem::path& path,
                                 const std::function<void(std::ofstream&)>& fill) {
    std::ofstream out(path, std::ios::binary);
    fill(out);
    return path;
}

std::string typical_row(std::size_t r) {
    return "2024/01/" + std::to_string(1 + r % 28) + ",スーパーあおば 北口店 " +
           std::to_string(r % 500) + ",本人,1回払い," + std::to_string(100 + r % 9000) + ",0," +
           std::to_string(100 + r % 9000) + ",\n";
}

std::string statement_note(const std::filesystem::path& path) {
    auto statement = statements::read_statement_file(path);
    if (!statement) return "no encoding";
    return std::to_string(statement->data.row_count()) + " rows, " +
           std::to_string(statement->headers.size()) + " columns";
}

std::string project_text(std::size_t datasets, std::size_t rows, std::size_t extra_members) {
    datasets::Store store;
    for (std::size_t d = 0; d < datasets; ++d) {
        datasets::Dataset record;
        record.headers = {"利用日", "利用店名", "金額"};
        for (std::size_t r = 0; r < rows; ++r)
            record.data.append_row({"2024/01/05", "みどり薬局", std::to_string(r)});
        record.created = "2024-01-05T10:11:12";
        record.hash = "0327373b572d993701edf5a51c4e1ef9";
        for (std::size_t m = 0; m < extra_members; ++m) {
            std::string key = "note" + std::to_string(m);
            record.member_order.push_back(key);
            record.extra[key] = m;
        }
        store.put("明細" + std::to_string(d), std::move(record));
    }
    return datasets::project_file_text(store, "2024-01-05T10:11:12");
}

std::string reply_text(std::size_t shops) {
    std::string text = "```json\n{";
    for (std::size_t i = 0; i < shops; ++i)
        text += (i ? ",\"" : "\"") + std::string("店") + std::to_string(i) + "\":\"食費\"";
    return text + "}\n```";
}

std::string rule_text(std::size_t accounts) {
    std::string text = "# Moricca 科目定義ファイル\n";
    for (std::size_t i = 0; i < accounts; ++i)
        text += "[科目" + std::to_string(i) + "=店" + std::to_string(i) + ":支店" +
                std::to_string(i) + "]\n";
    return text;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string only = argc > 1 ? argv[1] : "";
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("moricca_bench_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);

    std::vector<Case> cases;
    auto add = [&](Case c) {
        if (c.name.find(only) != std::string::npos) cases.push_back(std::move(c));
    };

    // --- statements: time and peak memory against the file's size -------------------
    {
        auto statement_case = [&](std::string name, std::filesystem::path path,
                                  std::function<void(std::ofstream&)> fill) {
            add({"statement: " + name, [=] { write_file(path, fill); },
                 [=] { return statement_note(path); }, path});
        };
        statement_case("typical 1M rows", dir / "typical.csv", [](std::ofstream& out) {
            out << "利用日,利用店名,利用者,支払区分,金額,手数料,支払総額,備考\n";
            for (std::size_t r = 0; r < 1'000'000; ++r) out << typical_row(r);
        });
        statement_case("100 MB line of commas", dir / "comma_row.csv", [](std::ofstream& out) {
            out << "h\n" << std::string(100'000'000, ',') << "\n";
        });
        statement_case("100 MB header of commas", dir / "comma_header.csv",
                       [](std::ofstream& out) { out << std::string(100'000'000, ',') << "\nx\n"; });
        statement_case("100 MB line of quoted empty cells", dir / "quoted_row.csv",
                       [](std::ofstream& out) {
                           out << "h\n";
                           for (std::size_t i = 0; i < 33'000'000; ++i) out << "\"\",";
                           out << "\n";
                       });
        statement_case("rows of just under the cell limit", dir / "wide_rows.csv",
                       [](std::ofstream& out) {
                           const std::string row(statements::MAX_ROW_CELLS - 1, ',');
                           for (std::size_t r = 0; r < 1'000; ++r) out << row << "\n";
                       });
        auto sparse = dir / "sparse.csv";
        add({"statement: 2 GB without line break",
             [=] {
                 std::ofstream(sparse).close();
                 std::filesystem::resize_file(sparse, std::size_t{2} << 30);
             },
             [=] { return statement_note(sparse); }});
    }

    // --- the shop-name column of every row (each redraw) ----------------------------
    {
        struct Shop {
            std::vector<std::string> headers;
            statements::Table data;
        };
        auto shop = std::make_shared<Shop>();
        add({"shop names: typical 1M rows",
             [shop] {
                 shop->headers = {"利用日", "利用店名", "利用者", "支払区分", "金額", "備考"};
                 for (std::size_t r = 0; r < 1'000'000; ++r)
                     shop->data.append_row(
                         {"2024/01/05", "みどり薬局", "本人", "1回払い", std::to_string(r), ""});
             },
             [shop] {
                 rules::ShopColumns columns(shop->headers, rules::SHOP_KEYWORDS_DEFAULT);
                 std::size_t bytes = 0;
                 for (std::size_t r = 0; r < shop->data.row_count(); ++r)
                     bytes += columns.shop_name(shop->data, r).size();
                 return std::to_string(bytes) + " bytes of names";
             }});
        add({"shop names: 100k keyword columns",
             [shop] {
                 for (std::size_t i = 0; i < 100'000; ++i)
                     shop->headers.push_back("店名" + std::to_string(i));
                 for (std::size_t r = 0; r < 1'000'000; ++r)
                     shop->data.append_row({"", std::to_string(r % 100)});
             },
             [shop] {
                 rules::ShopColumns columns(shop->headers, rules::SHOP_KEYWORDS_DEFAULT);
                 std::size_t bytes = 0;
                 for (std::size_t r = 0; r < shop->data.row_count(); ++r)
                     bytes += columns.shop_name(shop->data, r).size();
                 return std::to_string(bytes) + " bytes of names";
             }});
    }

    // --- project files: open, and save ----------------------------------------------
    {
        struct Project {
            std::string text;
            datasets::Store store;
        };
        auto project = std::make_shared<Project>();
        auto project_case = [&](std::string name, std::size_t datasets, std::size_t rows,
                                std::size_t extra) {
            add({"project open: " + name,
                 [=] { project->text = project_text(datasets, rows, extra); },
                 [=] {
                     auto store = datasets::read_project_text(project->text);
                     return std::to_string(store.size()) + " datasets";
                 }});
            add({"project save: " + name,
                 [=] {
                     project->store =
                         datasets::read_project_text(project_text(datasets, rows, extra));
                 },
                 [=] {
                     return std::to_string(
                                datasets::project_file_text(project->store, "2024-01-05").size()) +
                            " bytes";
                 }});
        };
        project_case("typical 10 x 10k rows", 10, 10'000, 0);
        project_case("record of 100k members", 1, 10, 100'000);
        project_case("100k datasets", 100'000, 1, 0);
    }

    // --- AI answers and rule books --------------------------------------------------
    {
        auto text = std::make_shared<std::string>();
        auto reply_case = [&](std::string name, std::size_t shops) {
            add({"AI answer: " + name, [=] { *text = reply_text(shops); },
                 [=] {
                     auto rows = ai::build_review_rows(ai::parse_classifications(*text));
                     return std::to_string(rows.size()) + " rows";
                 }});
        };
        reply_case("typical 100 shops", 100);
        reply_case("100k shops", 100'000);
        auto rules_case = [&](std::string name, std::size_t accounts) {
            add({"rules as JSON: " + name, [=] { *text = rule_text(accounts); },
                 [=] {
                     auto json = rules::rule_set_json(rules::parse_rule_file(*text));
                     return std::to_string(json.dump(2, ' ', false).size()) + " bytes";
                 }});
        };
        rules_case("typical 40 accounts", 40);
        rules_case("100k accounts", 100'000);
    }

    for (const Case& c : cases) run(c);
    std::filesystem::remove_all(dir);
}
