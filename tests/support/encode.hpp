#pragma once
// Builds statement bytes in the Japanese encodings from UTF-8 source text.

#include <iconv.h>

#include <stdexcept>
#include <string>
#include <string_view>

namespace moricca::testing {

/// `utf8` converted to `encoding` (an iconv name such as "CP932"); throws when a
/// character has no form there.
inline std::string encode(std::string_view utf8, const char* encoding) {
    iconv_t cd = iconv_open(encoding, "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error("no converter");
    std::string out(utf8.size() * 4 + 16, '\0');
    auto* in = const_cast<char*>(utf8.data());
    std::size_t in_left = utf8.size();
    char* o = out.data();
    std::size_t out_left = out.size();
    std::size_t r = iconv(cd, &in, &in_left, &o, &out_left);
    if (r != static_cast<std::size_t>(-1)) r = iconv(cd, nullptr, nullptr, &o, &out_left);
    iconv_close(cd);
    if (r == static_cast<std::size_t>(-1)) throw std::runtime_error("cannot encode");
    out.resize(out.size() - out_left);
    return out;
}

}  // namespace moricca::testing
