// The number grammar and the row rules of the input tables.
#include <algorithm>
#include <charconv>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "driver/text.hpp"
#include "sincos/exact_arithmetic.hpp"
#include "spectrum/spectrum.hpp"

namespace zelvane {
namespace {

// The bytes of one file, read front to back with one byte of lookahead. The
// first read that fails or finds the end is the last: a file is never read
// again after an error, since what a later read returns would continue the
// text from somewhere past the break.
class byte_reader {
public:
    explicit byte_reader(const byte_source& source) : source_(source), buffer_(1 << 16) {}

    int peek() {
        if (next_ == end_ && !refill()) return EOF;
        return static_cast<unsigned char>(buffer_[next_]);
    }
    void advance() { ++next_; }

private:
    bool refill() {
        if (finished_) return false;
        const byte_chunk chunk = source_(std::span(buffer_));
        next_ = 0;
        end_ = chunk.failed ? 0 : std::min(chunk.size, buffer_.size());
        finished_ = end_ == 0;
        return !finished_;
    }

    const byte_source& source_;
    std::vector<char> buffer_;
    std::size_t next_ = 0;
    std::size_t end_ = 0;
    bool finished_ = false;
};

// A value halfway between two neighbouring doubles has at most 767
// significant digits (between floats, far fewer), so the digits after these
// can only tip a rounding by whether any of them is not zero.
constexpr std::size_t kept_digits = 768;

// A number as scanned: its sign, its first significant digits without
// leading zeros, whether a digit dropped after them was not zero, and the
// power of ten that scales the kept digits (value = digits * 10^scale, plus
// a little more when a non-zero digit was dropped).
struct number_text {
    bool negative = false;
    std::string digits;
    bool dropped_nonzero = false;
    long long scale = 0;
};

enum class scanned { number, not_a_number, end_of_input };

// Saturating so that an exponent of a thousand digits stays a huge number.
long long push_digit(long long value, int digit) {
    constexpr long long cap = std::numeric_limits<long long>::max() / 100;
    return value < cap ? value * 10 + digit : value;
}

// One "%f" conversion. What it reads is used up even when it fails: a lone
// sign, point, or sign and point, so the next conversion starts after them.
scanned scan_number(byte_reader& in, number_text& number) {
    while (is_space(in.peek())) in.advance();
    if (in.peek() == EOF) return scanned::end_of_input;

    number.negative = false;
    number.digits.clear();
    number.dropped_nonzero = false;
    if (in.peek() == '+' || in.peek() == '-') {
        number.negative = in.peek() == '-';
        in.advance();
    }
    bool seen_digit = false;
    bool seen_point = false;
    // Kept digits after the point lower the scale; dropped ones before it
    // raise it, so the magnitude stays exact however many digits there are.
    long long shift = 0;
    for (int c = in.peek();; c = in.peek()) {
        if (is_digit(c)) {
            seen_digit = true;
            if (number.digits.empty() && c == '0') {
                if (seen_point) --shift;
            } else if (number.digits.size() < kept_digits) {
                number.digits.push_back(static_cast<char>(c));
                if (seen_point) --shift;
            } else {
                if (c != '0') number.dropped_nonzero = true;
                if (!seen_point) ++shift;
            }
        } else if (c == '.' && !seen_point) {
            seen_point = true;
        } else {
            break;
        }
        in.advance();
    }
    if (!seen_digit) return scanned::not_a_number;

    // An exponent marker with no digits after it is used up and ignored.
    long long exponent = 0;
    if (in.peek() == 'e' || in.peek() == 'E') {
        in.advance();
        bool negative_exponent = false;
        if (in.peek() == '+' || in.peek() == '-') {
            negative_exponent = in.peek() == '-';
            in.advance();
        }
        while (is_digit(in.peek())) {
            exponent = push_digit(exponent, in.peek() - '0');
            in.advance();
        }
        if (negative_exponent) exponent = -exponent;
    }
    number.scale = exponent + shift;
    return scanned::number;
}

// The value nearest to the number, rounded once: beyond the type's range an
// infinity of the number's sign, below its smallest step a zero of that sign.
template <typename Real>
Real to_real(const number_text& number) {
    const Real sign = number.negative ? Real(-1) : Real(1);
    if (number.digits.empty()) return sign * Real(0);

    // Decimal exponent of the leading digit, far enough from the type's range
    // to decide overflow and underflow without converting.
    const long long order = static_cast<long long>(number.digits.size()) - 1 + number.scale;
    constexpr long long beyond = std::numeric_limits<Real>::max_exponent10 + 2;
    constexpr long long below = std::numeric_limits<Real>::min_exponent10 - std::numeric_limits<Real>::digits10 - 3;
    if (order > beyond) return sign * std::numeric_limits<Real>::infinity();
    if (order < below) return sign * Real(0);

    // A dropped digit that is not zero puts the value strictly between the
    // kept digits and the next step up; one more digit 1 stands for it.
    std::string text = number.digits;
    long long scale = number.scale;
    if (number.dropped_nonzero) {
        text += '1';
        --scale;
    }
    text += 'e';
    text += std::to_string(scale);
    Real magnitude{};
    const auto result = std::from_chars(text.data(), text.data() + text.size(), magnitude);
    if (result.ec == std::errc::result_out_of_range)
        magnitude = order > 0 ? std::numeric_limits<Real>::infinity() : Real(0);
    return sign * magnitude;
}

template <typename Frequency>
int read_rows_of(const byte_source& source, std::span<Frequency> frequencies, std::span<complex_value> values) {
    byte_reader in(source);
    number_text number;
    const std::size_t capacity = std::min(frequencies.size(), values.size());
    std::size_t rows = 0;
    while (rows < capacity) {
        if (scan_number(in, number) != scanned::number) break;
        frequencies[rows] = to_real<Frequency>(number);
        if (scan_number(in, number) == scanned::number) {
            values[rows].re = to_real<float>(number);
            if (scan_number(in, number) == scanned::number) values[rows].im = to_real<float>(number);
        }
        ++rows;
    }
    return static_cast<int>(rows);
}

}  // namespace

byte_source bytes_of(std::FILE* file, bool& failed) {
    failed = false;
    return [file, &failed](std::span<char> buffer) {
        std::size_t size = 0;
        if (read_some(file, buffer.data(), buffer.size(), size) != 0) failed = true;
        return byte_chunk{size, failed};
    };
}

int read_rows(const byte_source& source, std::span<float> frequencies, std::span<complex_value> values) {
    return read_rows_of(source, frequencies, values);
}

int read_rows(const byte_source& source, std::span<double> frequencies, std::span<complex_value> values) {
    return read_rows_of(source, frequencies, values);
}

int read_rows(std::FILE* file, std::span<float> frequencies, std::span<complex_value> values, bool& failed) {
    return read_rows_of(bytes_of(file, failed), frequencies, values);
}

int read_rows(std::FILE* file, std::span<double> frequencies, std::span<complex_value> values, bool& failed) {
    return read_rows_of(bytes_of(file, failed), frequencies, values);
}

}  // namespace zelvane
