// Included before every source of the web build: what emscripten 3.1.6's libc++ lacks of C++20.
#pragma once
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <string>
#include <system_error>
#include <type_traits>

namespace std {

#if !defined(__cpp_lib_bit_cast)
template <class To, class From>
    requires(sizeof(To) == sizeof(From) && is_trivially_copyable_v<To> && is_trivially_copyable_v<From>)
constexpr To bit_cast(const From& from) noexcept {
    return __builtin_bit_cast(To, from);
}
#endif

// Floating-point from_chars with the standard's general format (no leading '+', no spaces,
// "inf" and "nan" accepted), read through strtod on a bounded copy.
inline from_chars_result karvo_from_chars_double(const char* first, const char* last, double& value) {
    if (first == last || *first == '+' || *first == ' ' || *first == '\t' || *first == '\n')
        return {first, errc::invalid_argument};
    std::string copy(first, last);
    char* end = nullptr;
    errno = 0;
    const double v = std::strtod(copy.c_str(), &end);
    if (end == copy.c_str()) return {first, errc::invalid_argument};
    // strtod also reads hexadecimal floats, which the general format doesn't.
    if (copy.find_first_of("xX") < static_cast<size_t>(end - copy.c_str())) return {first, errc::invalid_argument};
    const char* stop = first + (end - copy.c_str());
    if (errno == ERANGE) return {stop, errc::result_out_of_range};
    value = v;
    return {stop, errc{}};
}
inline from_chars_result from_chars(const char* first, const char* last, double& value) {
    return karvo_from_chars_double(first, last, value);
}
inline from_chars_result from_chars(const char* first, const char* last, float& value) {
    double d = 0;
    auto r = karvo_from_chars_double(first, last, d);
    if (r.ec == errc{}) value = static_cast<float>(d);
    return r;
}

}  // namespace std
