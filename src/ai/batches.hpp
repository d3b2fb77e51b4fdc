#pragma once
// Classification requests in batches: a long list of shops is sent as several
// requests one after another, each built as the one request would be for its part
// of the list, and the answers are merged for one review.

#include <atomic>
#include <cstddef>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ai/request.hpp"

namespace moricca::ai {

/// Shops per request when key.txt sets no AI_BATCH_SIZE.
inline constexpr std::size_t DEFAULT_BATCH_SIZE = 300;

/// A batch size as written in key.txt or on the command line: a whole number from 1
/// in ASCII digits, white space around it ignored; nullopt for anything else.
std::optional<std::size_t> parse_batch_size(std::string_view text);

/// `shops` cut into runs of at most `size` (from 1) names, in their order.
std::vector<std::vector<std::string>> split_batches(const std::vector<std::string>& shops,
                                                    std::size_t size);

/// Told before a batch is sent: its number from 1 and the number of batches.
using BatchProgress = std::function<void(std::size_t number, std::size_t count)>;

/// Sends `batches` one after another, each as request_classifications does, and
/// returns one outcome per batch that was started, in order. A failed batch does
/// not stop the others. Once `cancelled` is set no further batch starts: the batch
/// under way (or the next one) ends with the cancel failure and is the last
/// outcome. Never throws.
std::vector<ClassificationOutcome> request_batches(
    const std::vector<ClassificationRequest>& batches, const std::atomic<bool>& cancelled,
    const BatchProgress& progress);

/// The answers of the batches that succeeded merged into one object, in batch
/// order; a shop named again keeps its first place and takes the later value. The
/// keys any answer's rows must hide are kept with it.
Classifications merge_classifications(const std::vector<ClassificationOutcome>& outcomes);

/// A batch that failed: its number from 1, the user's text for its failure (it may
/// still hold a key) and the answer it got.
struct BatchFailure {
    std::size_t number = 0;
    std::string error;
    std::string raw;
};

/// The status-line and error-box texts for the failed batches of a run of `count`
/// batches of which `started` were started and `succeeded` succeeded; keys hidden.
/// Each failure is reported as failure_report does, its text led by
/// "{number}/{count}回目: "; the box shows the first three in full.
FailureReport batch_failure_report(const std::vector<BatchFailure>& failures, std::size_t count,
                                   std::size_t started, std::size_t succeeded,
                                   const rules::ApiKeys& keys);

}  // namespace moricca::ai
