// The angle of one term of the inverse sums, in radians, in double:
//     theta(i, k, n) = (i * two_pi) * (k / n)
// for time point i and column k of a response of n rows. The order of the
// operations is part of the result: i * two_pi and k / n are each rounded
// once, then their product, and the written digits depend on those bits:
// another grouping, such as ((i * k) / n) * two_pi, rounds elsewhere and
// moves the last bits of large angles. theta(1, 1, 2) is the double nearest
// pi, 0x1.921fb54442d18p+1.
#pragma once

#include <cmath>
#include <cstdint>

namespace zelvane {

// Twice the angle of the negative real axis: the double nearest pi, doubled
// exactly, the program's value of 2 pi.
inline double two_pi() { return std::atan2(0.0, -1.0) + std::atan2(0.0, -1.0); }

inline double inverse_angle(std::uint64_t i, std::uint64_t k, std::uint64_t n) {
    return (static_cast<double>(i) * two_pi()) * (static_cast<double>(k) / static_cast<double>(n));
}

}  // namespace zelvane
