// Reads a project document with a SAX handler that fills each record's Table
// directly, so a big project never exists as a JSON tree in memory. Duplicate keys
// behave as in a parsed tree: the later value wins and the first position stays.

#include <map>
#include <unordered_map>
#include <unordered_set>

#include "datasets/project_file.hpp"
#include "text/json.hpp"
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
        record_.data = Table{};
    }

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
                        record_.data = Table{};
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
                record_.data.append_row(std::span<const std::string>(row_.data(), row_size_));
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
}  // namespace

Store read_project_text(std::string_view bytes) {
    if (bytes.starts_with(UTF8_BOM)) throw ProjectError(ProjectError::Problem::byte_order_mark);
    if (!text::is_valid_utf8(bytes)) throw ProjectError(ProjectError::Problem::not_utf8);
    ProjectReader reader;
    Json::sax_parse(bytes.data(), bytes.data() + bytes.size(), &reader);
    return reader.result();
}

}  // namespace moricca::datasets
