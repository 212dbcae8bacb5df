// The angles the sine-cosine benchmarks run over: every theta(i, k) of a
// 2,000-row response, 4 million angles.
#pragma once

#include <cstddef>
#include <vector>

#include "inverse/angle.hpp"

namespace zelvane::bench {

inline const std::vector<double>& response_angles() {
    static const std::vector<double> angles = [] {
        constexpr std::size_t n = 2000;
        std::vector<double> all;
        all.reserve(n * n);
        for (std::size_t i = 0; i < n; ++i)
            for (std::size_t k = 0; k < n; ++k) all.push_back(inverse_angle(i, k, n));
        return all;
    }();
    return angles;
}

}  // namespace zelvane::bench
