#include "export/cp932.hpp"

#include <iconv.h>

#include <cerrno>
#include <stdexcept>

namespace moricca::exports {

namespace {

class Encoder {
public:
    Encoder() : cd_(iconv_open("CP932", "UTF-8")) {
        if (cd_ == reinterpret_cast<iconv_t>(-1))
            throw std::runtime_error("iconv cannot convert UTF-8 to CP932");
    }
    ~Encoder() { iconv_close(cd_); }
    Encoder(const Encoder&) = delete;
    Encoder& operator=(const Encoder&) = delete;

    std::optional<std::string> encode(std::string_view text) {
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        std::string out;
        char buffer[4096];
        char* in = const_cast<char*>(text.data());
        std::size_t in_left = text.size();
        while (in_left > 0) {
            char* next = buffer;
            std::size_t out_left = sizeof buffer;
            std::size_t result = iconv(cd_, &in, &in_left, &next, &out_left);
            out.append(buffer, next);
            // A count above zero means characters were converted irreversibly.
            if (result != static_cast<std::size_t>(-1) && result != 0) return std::nullopt;
            // EILSEQ: a character CP932 lacks, or bad UTF-8; EINVAL: UTF-8 cut short.
            if (result == static_cast<std::size_t>(-1) && errno != E2BIG) return std::nullopt;
        }
        return out;
    }

private:
    iconv_t cd_;
};

}  // namespace

std::optional<std::string> to_cp932(std::string_view utf8) {
    // glibc's converter is strict: an unmappable character fails with EILSEQ.
    thread_local Encoder encoder;
    return encoder.encode(utf8);
}

}  // namespace moricca::exports
