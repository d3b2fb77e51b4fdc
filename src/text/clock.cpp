/*
 * Formats the current local time as text, either in ISO form or by a strftime pattern.
 */
#include "text/clock.hpp"

#include <sys/time.h>

#include <cstdio>
#include <ctime>

namespace moricca::text {

namespace {
std::string format_local(const struct timeval& now, const char* format) {
    std::time_t seconds = now.tv_sec;
    struct tm local {};
    localtime_r(&seconds, &local);
    char buffer[64];
    // A result that does not fit the 64 bytes gives a length of 0, and so an empty string.
    std::size_t n = std::strftime(buffer, sizeof buffer, format, &local);
    return std::string(buffer, n);
}
}  // namespace

std::string iso_local_now() {
    struct timeval now {};
    gettimeofday(&now, nullptr);
    std::string text = format_local(now, "%Y-%m-%dT%H:%M:%S");
    // Whole seconds get no fraction; otherwise 1500 microseconds become ".001500".
    if (now.tv_usec != 0) {
        char fraction[8];
        std::snprintf(fraction, sizeof fraction, ".%06ld", static_cast<long>(now.tv_usec));
        text += fraction;
    }
    return text;
}

std::string local_now(const char* format) {
    struct timeval now {};
    gettimeofday(&now, nullptr);
    return format_local(now, format);
}

}  // namespace moricca::text
