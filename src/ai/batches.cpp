#include "ai/batches.hpp"

#include <algorithm>
#include <charconv>

#include "ai/client.hpp"
#include "ai/http_client.hpp"
#include "text/unicode.hpp"

namespace moricca::ai {

namespace {
// Failures shown in full in the box; the rest are only counted, so that a run of
// many failed batches still gives a box of bounded size.
constexpr std::size_t REPORTED_FAILURES = 3;
}  // namespace

std::optional<std::size_t> parse_batch_size(std::string_view text) {
    std::string_view digits = text::strip(text);
    if (digits.empty() ||
        !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    std::size_t size = 0;
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), size);
    if (error != std::errc() || end != digits.data() + digits.size() || size == 0)
        return std::nullopt;
    return size;
}

std::vector<std::vector<std::string>> split_batches(const std::vector<std::string>& shops,
                                                    std::size_t size) {
    std::vector<std::vector<std::string>> batches;
    if (size == 0) size = 1;
    for (std::size_t from = 0; from < shops.size(); from += size) {
        auto first = shops.begin() + static_cast<std::ptrdiff_t>(from);
        auto last =
            shops.begin() + static_cast<std::ptrdiff_t>(std::min(shops.size(), from + size));
        batches.emplace_back(first, last);
    }
    return batches;
}

std::vector<ClassificationOutcome> request_batches(
    const std::vector<ClassificationRequest>& batches, const std::atomic<bool>& cancelled,
    const BatchProgress& progress) {
    std::vector<ClassificationOutcome> outcomes;
    for (std::size_t i = 0; i < batches.size(); ++i) {
        if (cancelled.load()) {
            ClassificationOutcome stopped;
            stopped.failure = std::make_exception_ptr(AiError(CANCELLED_TEXT));
            outcomes.push_back(std::move(stopped));
            break;
        }
        if (progress) progress(i + 1, batches.size());
        outcomes.push_back(request_classifications(batches[i], cancelled));
        if (cancelled.load()) break;
    }
    return outcomes;
}

nlohmann::ordered_json merge_classifications(const std::vector<ClassificationOutcome>& outcomes) {
    nlohmann::ordered_json merged = nlohmann::ordered_json::object();
    for (const auto& outcome : outcomes) {
        if (outcome.failure || !outcome.classifications.object.is_object()) continue;
        for (const auto& [shop, account] : outcome.classifications.object.items())
            merged[shop] = account;
    }
    return merged;
}

FailureReport batch_failure_report(const std::vector<BatchFailure>& failures, std::size_t count,
                                   std::size_t started, std::size_t succeeded,
                                   const rules::ApiKeys& keys) {
    FailureReport report;
    const std::string of = "/" + std::to_string(count) + "回目: ";
    for (std::size_t i = 0; i < failures.size() && i < REPORTED_FAILURES; ++i) {
        const BatchFailure& failure = failures[i];
        FailureReport one =
            failure_report(std::to_string(failure.number) + of + failure.error, failure.raw, keys);
        if (i == 0) report.status = one.status;
        if (!report.box.empty()) report.box += "\n\n";
        report.box += one.box;
    }
    if (failures.size() > 1)
        report.status += " (ほか" + std::to_string(failures.size() - 1) + "回分も失敗)";
    if (failures.size() > REPORTED_FAILURES)
        report.box += "\n\n(ほか" + std::to_string(failures.size() - REPORTED_FAILURES) +
                      "回分の失敗は省略しました)";
    if (started < count)
        report.box += "\n\n残り" + std::to_string(count - started) + "回分は送信していません";
    if (succeeded > 0)
        report.box += "\n\n成功した" + std::to_string(succeeded) + "/" + std::to_string(count) +
                      "回分の結果を確認画面に表示します";
    return report;
}

}  // namespace moricca::ai
