// Statement import speed and memory: a CP932 card statement of 1,000,000 rows (about
// 80 MB, CR LF) through the import path (read, try the encodings, decode, parse, drop
// blank rows, hash), against the plain iconv decode of the same bytes as the floor.
//
//   import_bench [FILE] [--rows N] [--late]
//   import_bench --generate FILE [--rows N] [--late]   (only writes the statement)
//
// Without FILE a statement is generated into a temporary file by a child process, so
// the generator never counts in this process's peak memory. With --late the only
// character that Shift_JIS lacks stands in the last row, so the Shift_JIS attempt
// decodes the whole file before it fails (the slowest case); otherwise a company mark
// ㈱ appears in some shop names from the first rows on.
#include <iconv.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "statements/decode.hpp"
#include "statements/statement_reader.hpp"
#include "text/files.hpp"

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
                                        "クラウドストレージ ソラ",
                                        "やまびこ保険",
                                        "宅配便ハヤテ",
                                        "レストラン 風月庵",
                                        "ホームセンター こだま",
                                        "ネットショップ ルピナス",
                                        "居酒屋 たぬき亭",
                                        "コワーキング ハナミズキ",
                                        "ABC ONLINE SERVICE"};
const std::vector<std::string> PAYMENTS = {"1回払い",  "1回払い", "1回払い",
                                           "リボ払い", "2回払い", "ボーナス一括"};
const std::vector<std::string> NOTES = {"",         "",           "", "", "ポイント対象外",
                                        "海外利用", "家族カード", ""};

double seconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double peak_rss_mb() {
    struct rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// Streams rows in blocks: UTF-8 text, converted to CP932, appended to the file.
class Cp932Writer {
public:
    explicit Cp932Writer(const std::filesystem::path& path)
        : file_(std::fopen(path.c_str(), "wb")), cd_(iconv_open("CP932", "UTF-8")) {
        if (!file_ || cd_ == reinterpret_cast<iconv_t>(-1)) std::exit(3);
    }
    ~Cp932Writer() {
        flush();
        std::fclose(file_);
        iconv_close(cd_);
    }
    void add(const std::string& utf8) {
        block_ += utf8;
        if (block_.size() > (1 << 20)) flush();
    }

private:
    void flush() {
        std::string out(block_.size() * 2 + 16, '\0');
        char* in = block_.data();
        std::size_t in_left = block_.size();
        char* o = out.data();
        std::size_t out_left = out.size();
        if (iconv(cd_, &in, &in_left, &o, &out_left) == static_cast<std::size_t>(-1)) std::exit(3);
        std::fwrite(out.data(), 1, out.size() - out_left, file_);
        block_.clear();
    }

    std::FILE* file_;
    iconv_t cd_;
    std::string block_;
};

void generate(const std::filesystem::path& path, long rows, bool late) {
    std::mt19937 random(20240105);
    auto pick = [&](const std::vector<std::string>& list) -> const std::string& {
        return list[random() % list.size()];
    };
    Cp932Writer out(path);
    out.add(
        "利用日,ご利用店名,ご利用者,ご利用区分,支払区分,ご利用金額,手数料,お支払金額,"
        "当月お支払金額,"
        "翌月以降繰越金額,備考\r\n");
    for (long row = 0; row < rows; ++row) {
        auto two_digits = [](long n) {
            return std::string{char('0' + n / 10), char('0' + n % 10)};
        };
        std::string date =
            "2024/" + two_digits(row * 12 / rows + 1) + "/" + two_digits(random() % 28 + 1);
        std::string shop = pick(SHOPS);
        if (!late && random() % 37 == 0) shop = "㈱" + shop;
        if (late && row == rows - 1) shop = "①" + shop;
        std::string amount = std::to_string(100 + random() % 48000);
        std::string line = date + "," + shop + ",本人,ショッピング," + pick(PAYMENTS) + "," +
                           amount + ",0," + amount + "," + amount + ",0," + pick(NOTES) + "\r\n";
        // A blank separator line now and then, as some card companies write.
        if (random() % 500 == 0) line += ",,,,,,,,,,\r\n";
        out.add(line);
    }
}

double iconv_floor(const std::string& bytes) {
    std::string out(bytes.size() * 3 / 2 + 64, '\0');
    auto start = std::chrono::steady_clock::now();
    iconv_t cd = iconv_open("UTF-8", "CP932");
    auto* in = const_cast<char*>(bytes.data());
    std::size_t in_left = bytes.size();
    char* o = out.data();
    std::size_t out_left = out.size();
    std::size_t result = iconv(cd, &in, &in_left, &o, &out_left);
    iconv_close(cd);
    double seconds = seconds_since(start);
    if (result == static_cast<std::size_t>(-1)) std::printf("iconv floor: decoding failed\n");
    return seconds;
}

}  // namespace

int main(int argc, char** argv) {
    std::filesystem::path file;
    long rows = 1'000'000;
    bool late = false;
    std::filesystem::path keep;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--rows" && i + 1 < argc)
            rows = std::atol(argv[++i]);
        else if (arg == "--late")
            late = true;
        else if (arg == "--generate" && i + 1 < argc)
            keep = argv[++i];
        else
            file = arg;
    }
    if (!keep.empty()) {
        generate(keep, rows, late);
        return 0;
    }
    bool generated = file.empty();
    if (generated) {
        file = std::filesystem::temp_directory_path() /
               ("moricca-import-bench-" + std::to_string(getpid()) + ".csv");
        auto start = std::chrono::steady_clock::now();
        pid_t child = fork();
        if (child == 0) {
            generate(file, rows, late);
            std::_Exit(0);
        }
        int status = 0;
        waitpid(child, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return 3;
        std::printf("generated %ld rows in %.2f s\n", rows, seconds_since(start));
    }
    double mb = static_cast<double>(std::filesystem::file_size(file)) / 1e6;
    std::printf("file: %s (%.1f MB)\n", file.c_str(), mb);
    double rss_before = peak_rss_mb();

    auto start = std::chrono::steady_clock::now();
    auto statement = statements::read_statement_file(file);
    double import_seconds = seconds_since(start);
    double rss_peak = peak_rss_mb();
    if (!statement) {
        std::printf("no encoding decodes the file\n");
        return 1;
    }
    std::printf("import: %zu rows, %zu columns, encoding %s, hash %s\n",
                statement->data.row_count(), statement->headers.size(),
                std::string(statements::encoding_name(statement->encoding)).c_str(),
                statement->hash.c_str());
    std::printf("import: %.3f s, %.1f MB/s\n", import_seconds, mb / import_seconds);
    std::printf("peak resident: %.1f MB (%.1f MB before import), %.2f x file size\n", rss_peak,
                rss_before, rss_peak / mb);
    statement.reset();

    std::string bytes = text::read_file(file);
    double floor_seconds = iconv_floor(bytes);
    std::printf("iconv CP932 decode alone: %.3f s, %.1f MB/s\n", floor_seconds, mb / floor_seconds);
    std::printf("import / iconv time: %.2f\n", import_seconds / floor_seconds);
    if (generated) std::filesystem::remove(file);
    return 0;
}
