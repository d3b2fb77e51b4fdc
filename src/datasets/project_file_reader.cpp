// Reads a project document with a SAX handler that fills each record's Table
// directly, so a big project never exists as a JSON tree in memory. Duplicate keys
// behave as in a parsed tree: the later value wins and the first position stays.

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <exception>
#include <future>
#include <map>
#include <memory>
#include <optional>
#include <system_error>
#include <unordered_map>
#include <unordered_set>

#include "datasets/project_file.hpp"
#include "statements/huge_pages.hpp"
#include "text/files.hpp"
#include "text/json.hpp"
#include "text/json_sax.hpp"
#include "text/open_file.hpp"
#include "text/unicode.hpp"

namespace moricca::datasets {

namespace {
using Json = nlohmann::ordered_json;

constexpr std::string_view UTF8_BOM = "\xEF\xBB\xBF";
enum class Frame { top, datasets, record, headers, data, row };
enum class State { absent, valid, invalid };

class ProjectReader {
public:
    // --- SAX interface -------------------------------------------------------
    bool null() { return scalar(Json(nullptr)); }
    bool boolean(bool v) { return scalar(Json(v)); }
    bool number_integer(Json::number_integer_t v) { return scalar(Json(v)); }
    bool number_unsigned(Json::number_unsigned_t v) { return scalar(Json(v)); }
    bool number_float(Json::number_float_t v, const std::string&) { return scalar(Json(v)); }
    bool binary(Json::binary_t& v) { return scalar(Json(std::move(v))); }

    bool string(std::string& v) {
        if (skip_ > 0) return true;
        if (builder_) return scalar(Json(std::move(v)));
        if (frames_.empty()) return scalar(Json(std::move(v)));
        switch (frames_.back()) {
            case Frame::headers:
                record_.headers.push_back(std::move(v));
                return true;
            case Frame::row:
                if (row_size_ == row_.size()) row_.emplace_back();
                row_[row_size_++].swap(v);
                return true;
            case Frame::record:
                if (key_ == "created" || key_ == "hash") {
                    (key_ == "created" ? record_.created : record_.hash) = std::move(v);
                    drop_member(key_);
                    return true;
                }
                return scalar(Json(std::move(v)));
            default:
                return scalar(Json(std::move(v)));
        }
    }

    bool start_object(std::size_t) { return start(Json::value_t::object); }
    bool start_array(std::size_t) { return start(Json::value_t::array); }

    bool key(std::string& k) {
        if (skip_ > 0) return true;
        if (builder_) return builder_->key(k);
        key_ = std::move(k);
        if (frames_.back() == Frame::top && (key_ == "datasets" || key_ == "version"))
            is_project_ = true;
        if (frames_.back() == Frame::record && member_names_.insert(key_).second)
            record_.member_order.push_back(key_);
        return true;
    }

    bool end_object() { return end(); }
    bool end_array() { return end(); }

    /// The fast reader shows how far it has read, for sizing big tables.
    void follow(const text::SaxProgress& progress) { progress_ = &progress; }

    // The parser's message quotes what it read; only the position is kept.
    bool parse_error(std::size_t position, const std::string&, const Json::exception&) {
        failure_ = ProjectError(ProjectError::Problem::syntax, {}, {}, position);
        return false;
    }

    // --- result ----------------------------------------------------------------
    Store result() {
        if (failure_) throw *failure_;
        if (!is_project_) throw ProjectError(ProjectError::Problem::not_a_project);
        if (datasets_not_object_) throw ProjectError(ProjectError::Problem::datasets_not_object);
        for (const auto& [name, record] : store_) {
            auto error = errors_.find(name);
            if (error != errors_.end()) throw error->second;
        }
        return std::move(store_);
    }

private:
    bool fail(ProjectError reason) {
        failure_ = std::move(reason);
        return false;
    }

    /// Skips the rest of the document up to the end of the `opened` container that
    /// has just started (0 or 1) and of the innermost `enclosing` frames.
    bool skip(int opened, int enclosing) {
        skip_ = opened + enclosing;
        frames_.resize(frames_.size() - static_cast<std::size_t>(enclosing));
        return true;
    }

    void set_error(ProjectError::Problem problem) {
        errors_.insert_or_assign(record_name_, ProjectError(problem, record_name_));
    }

    void bad_headers() {
        headers_ = State::invalid;
        record_.headers.clear();
    }
    void bad_data() {
        data_ = State::invalid;
        start_data();
    }

    // --- room for big tables ---------------------------------------------------
    /// Appends the row read. A big table is given room for all its rows at once,
    /// reserved with huge pages: on virtual machines faulting in fresh memory page by
    /// page, and copying a table each time it outgrows its room, cost more than
    /// reading the document.
    void append_row() {
        std::span<const std::string> cells(row_.data(), row_size_);
        std::size_t rows = record_.data.row_count() + 1;
        std::size_t cells_used = room_.cells_used + cells.size();
        std::size_t text_used = room_.text_used;
        for (const auto& cell : cells) text_used += cell.size();
        if (rows > std::max(room_.rows, BIG_ROWS) ||
            cells_used > std::max(room_.cells, BIG_CELLS) ||
            text_used > std::max(room_.text, BIG_TEXT))
            grow(rows, cells_used, text_used);
        record_.data.append_row(cells);
        room_.cells_used = cells_used;
        room_.text_used = text_used;
    }

    /// Reserves room for the rest of the table, guessed from the part of the document
    /// its rows have taken so far and the part still unread, with a margin for rows
    /// that grow longer; at least half as much again as it needs now. The unread
    /// part may hold other datasets too, so the guess errs on the large side, but
    /// never beyond what the unread bytes can hold: a row or a cell takes at least
    /// two of them ("[]", "\"\""), a byte of text at least one.
    void grow(std::size_t rows, std::size_t cells, std::size_t text) {
        double scale = 1.5;
        std::size_t left = SIZE_MAX / 4;
        if (progress_) {
            left = progress_->left();
            auto taken = static_cast<double>(progress_->read() - room_.start);
            auto total = taken + static_cast<double>(left);
            if (taken > 0) scale = std::max(scale, total / taken * 1.25);
        }
        auto scaled = [scale](std::size_t n) {
            return static_cast<std::size_t>(static_cast<double>(n) * scale) + 1;
        };
        room_.rows = std::min(scaled(rows), rows + left / 2 + 1);
        room_.cells = std::min(scaled(cells), cells + left / 2 + 1);
        room_.text = std::min(scaled(text), text + left + 1);
        record_.data.reserve(room_.rows, room_.cells);
        record_.data.reserve_text(room_.text - room_.text_used);
    }

    void start_data() {
        record_.data = statements::Table{};
        room_ = Room{};
        if (progress_) room_.start = progress_->read();
    }

    /// Sizes up to which a table grows as it would by itself.
    static constexpr std::size_t BIG_ROWS = std::size_t{1} << 14;
    static constexpr std::size_t BIG_CELLS = std::size_t{1} << 17;
    static constexpr std::size_t BIG_TEXT = std::size_t{1} << 20;
    /// The room reserved for the table being read (none while it is small), what it
    /// uses, and where its rows started in the document.
    struct Room {
        std::size_t rows = 0;
        std::size_t cells = 0;
        std::size_t text = 0;
        std::size_t cells_used = 0;
        std::size_t text_used = 0;
        std::size_t start = 0;
    };
    Room room_;
    const text::SaxProgress* progress_ = nullptr;

    void begin_record() {
        record_ = Dataset{};
        record_name_ = key_;
        headers_ = data_ = State::absent;
        member_names_.clear();
        kept_.clear();
        kept_positions_.clear();
    }

    void finish_record() {
        using Problem = ProjectError::Problem;
        if (headers_ != State::valid)
            set_error(headers_ == State::absent ? Problem::headers_missing
                                                : Problem::headers_invalid);
        else if (data_ != State::valid)
            set_error(data_ == State::absent ? Problem::data_missing : Problem::data_invalid);
        else
            errors_.erase(record_name_);
        auto& extra =
            static_cast<Json::object_t::Container&>(record_.extra.get_ref<Json::object_t&>());
        extra.reserve(kept_.size());
        for (auto& [name, value] : kept_)
            if (name) extra.emplace_back(std::move(*name), std::move(value));
        store_.put(record_name_, std::move(record_));
    }

    /// A record that is not an object still takes its place, as a later duplicate
    /// would keep that place.
    void not_a_record() {
        errors_.insert_or_assign(key_,
                                 ProjectError(ProjectError::Problem::record_not_object, key_));
        store_.put(key_, Dataset{});
    }

    /// A member kept as it stands; a repeated key keeps its first place.
    void keep_member(Json value) {
        if (key_ == "created") record_.created.reset();
        if (key_ == "hash") record_.hash.reset();
        auto [it, added] = kept_positions_.try_emplace(key_, kept_.size());
        if (added)
            kept_.emplace_back(key_, std::move(value));
        else
            kept_[it->second].second = std::move(value);
    }

    /// Forgets a kept member that a later text value replaces.
    void drop_member(const std::string& name) {
        auto it = kept_positions_.find(name);
        if (it == kept_positions_.end()) return;
        kept_[it->second].first.reset();
        kept_positions_.erase(it);
    }

    bool scalar(Json value) {
        if (skip_ > 0) return true;
        if (builder_) return builder_->value(std::move(value));
        if (frames_.empty()) return fail(ProjectError(ProjectError::Problem::top_not_object));
        switch (frames_.back()) {
            case Frame::top:
                if (key_ == "datasets") {
                    store_.clear();
                    errors_.clear();
                    datasets_not_object_ = true;
                }
                return true;
            case Frame::datasets:
                not_a_record();
                return true;
            case Frame::record:
                if (key_ == "headers")
                    bad_headers();
                else if (key_ == "data")
                    bad_data();
                else
                    keep_member(std::move(value));
                return true;
            case Frame::headers:
                bad_headers();
                return skip(0, 1);
            case Frame::data:
                bad_data();
                return skip(0, 1);
            case Frame::row:
                bad_data();
                return skip(0, 2);
        }
        return true;
    }

    bool start(Json::value_t type) {
        if (skip_ > 0) {
            ++skip_;
            return true;
        }
        bool is_array = type == Json::value_t::array;
        if (builder_) {
            if (is_array ? builder_->start_array() : builder_->start_object()) return true;
            return fail(ProjectError(ProjectError::Problem::nested_too_deeply, record_name_, key_));
        }
        if (frames_.empty()) {
            if (is_array) return fail(ProjectError(ProjectError::Problem::top_not_object));
            frames_.push_back(Frame::top);
            return true;
        }
        switch (frames_.back()) {
            case Frame::top:
                if (key_ != "datasets") return skip(1, 0);
                // A repeated "datasets" member replaces the earlier one.
                store_.clear();
                errors_.clear();
                datasets_not_object_ = is_array;
                if (is_array) return skip(1, 0);
                frames_.push_back(Frame::datasets);
                return true;
            case Frame::datasets:
                if (is_array) {
                    not_a_record();
                    return skip(1, 0);
                }
                begin_record();
                frames_.push_back(Frame::record);
                return true;
            case Frame::record:
                if (key_ == "headers" || key_ == "data") {
                    if (!is_array) {
                        key_ == "headers" ? bad_headers() : bad_data();
                        return skip(1, 0);
                    }
                    if (key_ == "headers") {
                        record_.headers.clear();
                        headers_ = State::invalid;  // until its closing bracket
                        frames_.push_back(Frame::headers);
                    } else {
                        start_data();
                        data_ = State::invalid;
                        frames_.push_back(Frame::data);
                    }
                    return true;
                }
                builder_.emplace();
                is_array ? builder_->start_array() : builder_->start_object();
                return true;
            case Frame::headers:
                bad_headers();
                return skip(1, 1);
            case Frame::data:
                if (!is_array) {
                    bad_data();
                    return skip(1, 1);
                }
                row_size_ = 0;
                frames_.push_back(Frame::row);
                return true;
            case Frame::row:
                bad_data();
                return skip(1, 2);
        }
        return true;
    }

    bool end() {
        if (skip_ > 0) {
            --skip_;
            return true;
        }
        if (builder_) {
            builder_->end_array();
            if (builder_->done()) {
                keep_member(builder_->take());
                builder_.reset();
            }
            return true;
        }
        Frame frame = frames_.back();
        frames_.pop_back();
        switch (frame) {
            case Frame::record:
                finish_record();
                break;
            case Frame::headers:
                headers_ = State::valid;
                break;
            case Frame::data:
                data_ = State::valid;
                break;
            case Frame::row:
                append_row();
                break;
            case Frame::top:
            case Frame::datasets:
                break;
        }
        return true;
    }

    std::vector<Frame> frames_;
    int skip_ = 0;
    /// Builds a further member of a record, up to the depth the program accepts.
    std::optional<text::JsonBuilder> builder_;
    std::string key_;

    Store store_;
    std::map<std::string, ProjectError> errors_;
    bool datasets_not_object_ = false;
    bool is_project_ = false;
    std::optional<ProjectError> failure_;

    Dataset record_;
    std::string record_name_;
    State headers_ = State::absent;
    State data_ = State::absent;
    std::vector<std::string> row_;
    std::size_t row_size_ = 0;
    /// The record's member names seen so far, and its kept members in first-seen
    /// order (one later replaced by a text value is left without a name), each found
    /// through an index so that a record of many members reads in linear time.
    std::unordered_set<std::string> member_names_;
    std::vector<std::pair<std::optional<std::string>, Json>> kept_;
    std::unordered_map<std::string, std::size_t> kept_positions_;
};

// --- reading the file -------------------------------------------------------------
/// A project file's bytes: a regular file's read into memory that is not cleared
/// first, anything else's as text::read_file reads it.
struct FileBytes {
    std::unique_ptr<char[]> buffer;
    std::size_t size = 0;
    std::string text;

    std::string_view view() const {
        return buffer ? std::string_view(buffer.get(), size) : std::string_view(text);
    }
};

/// Reads a regular file straight into room advised to use huge pages. Anything
/// that does not open, read and stay the same size is left to text::read_file,
/// which reports failures in the system's words.
FileBytes read_project_bytes(const std::filesystem::path& path) {
    auto plain = [&path] { return FileBytes{nullptr, 0, text::read_file(path)}; };
    text::OpenFile file(path);
    if (!file.is_regular()) return plain();
    const int fd = file.fd();

    // One byte more than the file holds, to see that it has not grown.
    auto room = static_cast<std::size_t>(file.status().st_size) + 1;
    FileBytes bytes{std::make_unique_for_overwrite<char[]>(room), 0, {}};
    statements::advise_huge_pages(bytes.buffer.get(), room);
    while (bytes.size < room) {
        ssize_t n = ::read(fd, bytes.buffer.get() + bytes.size, room - bytes.size);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return plain();
        if (n == 0) break;
        bytes.size += static_cast<std::size_t>(n);
    }
    if (bytes.size == room) return plain();
    return bytes;
}

Store read_json(std::string_view bytes) {
    ProjectReader reader;
    if (text::sax_parse_fast(bytes, reader) != text::SaxResult::syntax_error)
        return reader.result();
    // nlohmann's reader tells where the text stops being JSON.
    ProjectReader again;
    Json::sax_parse(bytes.data(), bytes.data() + bytes.size(), &again);
    return again.result();
}

/// From this size on, the encoding is checked on a second thread while the
/// document is read, and a file is read a piece at a time.
constexpr std::size_t CHECK_ASIDE = std::size_t{1} << 20;

/// Checks `text` for UTF-8 on a second thread, or here when there is none to spare.
std::future<bool> check_utf8_aside(std::string_view text) {
    try {
        return std::async(std::launch::async, [text] { return text::is_valid_utf8(text); });
    } catch (const std::system_error&) {
        std::promise<bool> valid;
        valid.set_value(text::is_valid_utf8(text));
        return valid.get_future();
    }
}

// --- reading a big file piece by piece -----------------------------------------------
/// A regular file handed to the JSON reader a piece at a time through one buffer,
/// so that a big file costs no memory of its size. Each piece is checked for UTF-8
/// on a second thread while it is read; a piece ends after a line break, so it never
/// cuts a character in two.
class FilePieces : public text::SaxSource {
public:
    explicit FilePieces(int fd) : fd_(fd), buffer_(new char[capacity_]) {}

    std::string_view next_piece() override {
        finish_check();
        std::memmove(buffer_.get(), buffer_.get() + piece_end_, filled_ - piece_end_);
        filled_ -= piece_end_;
        piece_end_ = 0;
        while (true) {
            fill();
            const void* line_end = ::memrchr(buffer_.get(), '\n', filled_);
            if (line_end) {
                piece_end_ =
                    static_cast<std::size_t>(static_cast<const char*>(line_end) - buffer_.get()) +
                    1;
                break;
            }
            if (at_end_) {
                piece_end_ = filled_;
                break;
            }
            // A line longer than the buffer.
            auto larger = std::make_unique_for_overwrite<char[]>(2 * capacity_);
            std::memcpy(larger.get(), buffer_.get(), filled_);
            buffer_ = std::move(larger);
            capacity_ *= 2;
        }
        std::string_view piece(buffer_.get(), piece_end_);
        if (!piece.empty()) check_ = check_utf8_aside(piece);
        return piece;
    }

    /// True when the start of the file is `prefix`.
    bool starts_with(std::string_view prefix) {
        fill();
        return std::string_view(buffer_.get(), filled_).starts_with(prefix);
    }

    /// Reads to the end of the file; true when all of it is UTF-8.
    bool rest_is_utf8() {
        while (!next_piece().empty()) {
        }
        finish_check();
        return valid_;
    }

    /// True when a read failed (the file then seemed to end there).
    bool failed() const { return failed_; }

private:
    void fill() {
        while (filled_ < capacity_ && !at_end_) {
            ssize_t n = ::read(fd_, buffer_.get() + filled_, capacity_ - filled_);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                failed_ = n < 0;
                at_end_ = true;
                break;
            }
            filled_ += static_cast<std::size_t>(n);
        }
    }

    void finish_check() {
        if (check_.valid() && !check_.get()) valid_ = false;
    }

    int fd_;
    std::size_t capacity_ = std::size_t{8} << 20;
    std::unique_ptr<char[]> buffer_;
    std::size_t filled_ = 0;
    std::size_t piece_end_ = 0;
    bool at_end_ = false;
    bool failed_ = false;
    std::future<bool> check_;
    bool valid_ = true;
};
}  // namespace

Store read_project_text(std::string_view bytes) {
    if (bytes.starts_with(UTF8_BOM)) throw ProjectError(ProjectError::Problem::byte_order_mark);
    if (bytes.size() < CHECK_ASIDE) {
        if (!text::is_valid_utf8(bytes)) throw ProjectError(ProjectError::Problem::not_utf8);
        return read_json(bytes);
    }
    std::future<bool> utf8 = check_utf8_aside(bytes);
    // Reading never depends on the encoding being valid; what it made of a text that
    // is not UTF-8, store or error, is dropped.
    std::optional<Store> store;
    std::exception_ptr failure;
    try {
        store = read_json(bytes);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!utf8.get()) throw ProjectError(ProjectError::Problem::not_utf8);
    if (failure) std::rethrow_exception(failure);
    return std::move(*store);
}

Store read_project_file(const std::filesystem::path& path) {
    auto whole = [&path] { return read_project_text(read_project_bytes(path).view()); };
    text::OpenFile file(path);
    if (!file.is_regular() || static_cast<std::size_t>(file.status().st_size) < CHECK_ASIDE)
        return whole();
    const auto size = static_cast<std::size_t>(file.status().st_size);

    FilePieces pieces(file.fd());
    if (pieces.starts_with(UTF8_BOM)) throw ProjectError(ProjectError::Problem::byte_order_mark);
    // As for a text in memory, what was read from a file that is not UTF-8 is dropped.
    ProjectReader reader;
    auto outcome = text::SaxResult::complete;
    std::exception_ptr failure;
    try {
        outcome = text::sax_parse_fast(pieces, size, reader);
    } catch (...) {
        failure = std::current_exception();
    }
    bool utf8 = pieces.rest_is_utf8();
    // A failed read is reported by reading the whole file again, as is the place
    // where a text stops being JSON.
    if (pieces.failed()) return whole();
    if (!utf8) throw ProjectError(ProjectError::Problem::not_utf8);
    if (failure) std::rethrow_exception(failure);
    if (outcome == text::SaxResult::syntax_error) return whole();
    return reader.result();
}

}  // namespace moricca::datasets
