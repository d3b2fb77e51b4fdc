/*
 * Turns a dataset store into one JSON document, either as a string or straight into a file, and
 * builds the error type that project reading and writing share. Both entry points run the same
 * document routine, which walks the store in its own order and sends each dataset through a writer
 * that appends to a text buffer. For a string that buffer is the result itself; for a file it is
 * drained between table rows once it has grown large. Text that is not valid UTF-8 stops the
 * writer with an internal exception, which the document routine turns into an error about the
 * dataset being written.
 */
#include "datasets/project_file.hpp"

#include <array>
#include <unordered_map>
#include <unordered_set>

#include "text/clock.hpp"
#include "text/files.hpp"
#include "text/json_string_bytes.hpp"
#include "text/unicode.hpp"

namespace moricca::datasets {

namespace {
// The switch has no default label, so a compiler can warn when a new Problem is left out here. The
// return after it covers a value outside the enumeration.
std::string describe(ProjectError::Problem problem, const std::string& dataset,
                     const std::string& member, std::size_t position) {
    using Problem = ProjectError::Problem;
    const std::string name = "dataset \"" + dataset + "\"";
    switch (problem) {
        case Problem::byte_order_mark:
            return "the file starts with a UTF-8 byte-order mark";
        case Problem::not_utf8:
            return "the file is not valid UTF-8 text";
        case Problem::syntax:
            return "parse error at byte " + std::to_string(position);
        case Problem::top_not_object:
            return "the top level is not an object";
        case Problem::not_a_project:
            return "neither \"datasets\" nor \"version\" is present";
        case Problem::datasets_not_object:
            return "\"datasets\" is not an object";
        case Problem::record_not_object:
            return name + " is not an object";
        case Problem::headers_missing:
            return name + ": \"headers\" is missing";
        case Problem::headers_invalid:
            return name + ": \"headers\" is not a list of texts";
        case Problem::data_missing:
            return name + ": \"data\" is missing";
        case Problem::data_invalid:
            return name + ": \"data\" is not a list of rows of texts";
        case Problem::nested_too_deeply:
            return name + ": member \"" + member + "\" is nested too deeply";
        case Problem::name_not_utf8:
            return "a dataset name is not valid UTF-8 text";
        case Problem::text_not_utf8:
            return name + " holds text that is not valid UTF-8";
    }
    return "unreadable project file";
}
}  // namespace

// The base class is initialised before the members, so describe() reads `dataset` and `member`
// while they are still whole; the moves into the fields come afterwards.
ProjectError::ProjectError(Problem problem, std::string dataset, std::string member,
                           std::size_t position)
    : std::runtime_error(describe(problem, dataset, member, position)),
      problem_(problem),
      dataset_(std::move(dataset)),
      member_(std::move(member)),
      position_(position) {}

namespace {
constexpr std::string_view LINE_END = "\r\n";

/// Thrown by the writer for a text that is not valid UTF-8; turned into a
/// ProjectError that names the dataset.
struct InvalidText {};

class Writer {
public:
    /// Writes into `out`; with `pieces`, a long document goes out a piece at a time
    /// and `out` is only the first buffer.
    explicit Writer(std::string& out, text::PieceWriter* pieces = nullptr)
        : pieces_(pieces), out_(&out) {}

    void text(std::string_view raw) { out_->append(raw); }

    void newline(int level) {
        *out_ += LINE_END;
        // Two spaces for each level: a dataset name at level 2 stands behind 4 spaces.
        out_->append(static_cast<std::size_t>(2 * level), ' ');
    }

    void quoted(std::string_view s) {
        static constexpr char HEX[] = "0123456789abcdef";
        // The whole text is checked before its opening quote is written, so a rejected text leaves
        // nothing of itself in the buffer.
        if (!text::is_valid_utf8(s)) throw InvalidText{};
        *out_ += '"';
        const char* p = s.data();
        const char* end = p + s.size();
        for (;;) {
            const char* special = text::find_json_special(p, end);
            // Copies the run of plain characters up to the next special one in a single step. The
            // end test comes after it, so the tail behind the last escape is written too, and an
            // empty text becomes just two quotes.
            out_->append(p, special);
            if (special == end) break;
            p = special + 1;
            switch (const auto c = static_cast<unsigned char>(*special)) {
                case '"':
                    *out_ += "\\\"";
                    break;
                case '\\':
                    *out_ += "\\\\";
                    break;
                case '\b':
                    *out_ += "\\b";
                    break;
                case '\f':
                    *out_ += "\\f";
                    break;
                case '\n':
                    *out_ += "\\n";
                    break;
                case '\r':
                    *out_ += "\\r";
                    break;
                case '\t':
                    *out_ += "\\t";
                    break;
                default: {
                    const std::array<char, 6> escape{'\\', 'u', '0', '0', HEX[c >> 4], HEX[c & 15]};
                    out_->append(escape.data(), escape.size());
                }
            }
        }
        *out_ += '"';
    }

    void key(std::string_view name) {
        quoted(name);
        *out_ += ": ";
    }

    /// A list of texts at nesting `level` (the level of its brackets).
    template <class Texts>
    void text_list(const Texts& texts, int level) {
        if (texts.empty()) {
            *out_ += "[]";
            return;
        }
        *out_ += '[';
        bool first = true;
        for (const auto& t : texts) {
            if (!first) *out_ += ',';
            first = false;
            newline(level + 1);
            quoted(t);
        }
        newline(level);
        *out_ += ']';
    }

    void rows(const statements::Table& data, int level) {
        if (data.empty()) {
            *out_ += "[]";
            return;
        }
        *out_ += '[';
        for (std::size_t r = 0; r < data.row_count(); ++r) {
            if (r > 0) *out_ += ',';
            newline(level + 1);
            std::size_t cells = data.cell_count(r);
            if (cells == 0) {
                *out_ += "[]";
                // An empty row goes straight to the next one, past the buffer check below; a later
                // row with cells makes up for it.
                continue;
            }
            *out_ += '[';
            for (std::size_t c = 0; c < cells; ++c) {
                if (c > 0) *out_ += ',';
                newline(level + 2);
                quoted(data.cell(r, c));
            }
            newline(level + 1);
            *out_ += ']';
            // Checked only after a complete row, so the buffer can exceed PIECE_BYTES by the
            // length of that row and of whatever was written before the table. The buffer is
            // fetched again after pass_on(), so that the next row goes into the current one.
            if (pieces_ && out_->size() >= PIECE_BYTES) {
                pieces_->pass_on();
                out_ = &pieces_->buffer();
            }
        }
        newline(level);
        *out_ += ']';
    }

    /// Any JSON value kept from a file, in the same layout at nesting `level`.
    void value(const nlohmann::ordered_json& v, int level) {
        std::string text;
        try {
            // The strict handler makes dump() throw type_error on invalid UTF-8 instead of
            // replacing or dropping bytes; the `false` leaves non-ASCII characters unescaped.
            text = v.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::strict);
        } catch (const nlohmann::ordered_json::type_error&) {
            throw InvalidText{};
        }
        // dump() escapes control characters inside texts, so every raw LF is a line break.
        std::size_t start = 0;
        for (std::size_t lf = text.find('\n'); lf != std::string::npos;
             lf = text.find('\n', start)) {
            out_->append(text, start, lf - start);
            // dump() indents as if the value stood at level 0, so the indent of `level` is put in
            // front of its own. At level 3, a member of a kept object gets 6 + 2 = 8 spaces and
            // its closing brace 6.
            newline(level);
            start = lf + 1;
        }
        out_->append(text, start);
    }

    void record(const Dataset& d, int level) {
        static constexpr std::array<std::string_view, 4> BUILT_IN = {"headers", "data", "created",
                                                                     "hash"};
        using Members = nlohmann::ordered_json::object_t;
        static const Members no_members;
        const Members& extra = d.extra.is_object() ? d.extra.get_ref<const Members&>() : no_members;
        // Members are looked up through indexes, so a record of many members stays linear.
        std::unordered_map<std::string_view, const nlohmann::ordered_json*> kept;
        kept.reserve(extra.size());
        // The index holds views and pointers into d.extra, so it is valid only while the dataset
        // stays unchanged.
        for (const auto& entry : extra) kept.emplace(entry.first, &entry.second);
        std::unordered_set<std::string_view> written;
        auto member = [&](std::string_view name) {
            // The three passes below may offer the same name more than once; only the first offer
            // is written, which keeps the keys unique.
            if (written.contains(name)) return;
            const std::optional<std::string>* text = name == "created" ? &d.created
                                                     : name == "hash"  ? &d.hash
                                                                       : nullptr;
            auto found = kept.find(name);
            // "headers" and "data" count as present even when empty, so every record gets its
            // opening brace. Another name listed in member_order without a value is passed over.
            bool present = name == "headers" || name == "data" || (text && text->has_value()) ||
                           found != kept.end();
            if (!present) return;
            *out_ += written.empty() ? "{" : ",";
            written.insert(name);
            newline(level + 1);
            key(name);
            if (name == "headers") {
                text_list(d.headers, level + 1);
            } else if (name == "data") {
                rows(d.data, level + 1);
            } else if (text && text->has_value()) {
                // A text in created or hash wins over a value of the same name in extra; without
                // one, the kept value, such as a number, is written below.
                quoted(**text);
            } else {
                value(*found->second, level + 1);
            }
        };
        // Remembered order first, then built-in members it lacks, then the remaining extras. With
        // member_order "data", "note", a created text, no hash and "note" in extra, the result is
        // data, note, headers, created.
        for (const auto& name : d.member_order) member(name);
        for (auto name : BUILT_IN) member(name);
        for (const auto& entry : extra) member(entry.first);
        newline(level);
        *out_ += '}';
    }

private:
    // Pieces of a few megabytes keep the writing thread busy and the memory small.
    static constexpr std::size_t PIECE_BYTES = std::size_t{4} << 20;

    // Null when the whole document stays in one string. Neither pointer owns its target, so both
    // must outlive the writer.
    text::PieceWriter* pieces_;
    std::string* out_;
};

/// Enough room for the usual document, so the big text grows at most once more.
std::size_t estimated_size(const Store& store) {
    std::size_t size = 256;
    for (const auto& [name, d] : store) {
        size += name.size() + 256;
        for (const auto& h : d->headers) size += h.size() + 16;
        const statements::Table& data = d->data;
        // A cell costs up to 15 bytes besides its text: comma, CR LF, 10 spaces and two quotes.
        // The brackets of a row with their line breaks take 23. Escapes and extra members are not
        // counted, so this is an estimate and no upper bound.
        for (std::size_t r = 0; r < data.row_count(); ++r) {
            size += 24;
            for (std::size_t c = 0; c < data.cell_count(r); ++c)
                size += data.cell(r, c).size() + 16;
        }
    }
    return size;
}

// The whole document, through `w`.
void write_document(Writer& w, const Store& store, std::string_view saved_at) {
    w.text("{");
    w.newline(1);
    w.key("datasets");
    if (store.empty()) {
        w.text("{}");
    } else {
        w.text("{");
        bool first = true;
        for (const auto& [name, d] : store) {
            if (!first) w.text(",");
            first = false;
            w.newline(2);
            try {
                w.key(name);
            } catch (const InvalidText&) {
                // The name itself is the unreadable text here, so the error carries no dataset
                // name.
                throw ProjectError(ProjectError::Problem::name_not_utf8);
            }
            try {
                w.record(*d, 2);
            } catch (const InvalidText&) {
                // Covers each text of the record: headings, cells, created, hash, and kept members
                // with their names.
                throw ProjectError(ProjectError::Problem::text_not_utf8, name);
            }
        }
        w.newline(1);
        w.text("}");
    }
    w.text(",");
    w.newline(1);
    w.key("version");
    w.quoted(PROJECT_FILE_VERSION);
    w.text(",");
    w.newline(1);
    w.key("saved_at");
    w.quoted(saved_at);
    w.newline(0);
    w.text("}");
}
}  // namespace

std::string project_file_text(const Store& store, std::string_view saved_at) {
    std::string out;
    out.reserve(estimated_size(store));
    // Without a PieceWriter nothing is passed on, and the full document gathers in `out`.
    Writer w(out);
    write_document(w, store, saved_at);
    return out;
}

void write_project_file(const std::filesystem::path& path, const Store& store) {
    const std::string saved_at = text::iso_local_now();
    text::write_file_atomic(path, [&](text::PieceWriter& pieces) {
        Writer w(pieces.buffer(), &pieces);
        // The part after the last passed-on piece is still in the buffer when this returns;
        // sending it out is left to write_file_atomic.
        write_document(w, store, saved_at);
    });
}

}  // namespace moricca::datasets
