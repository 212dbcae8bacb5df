// The angles the sine-cosine benchmarks run over: every theta(i, k) of a
// 2,000-row response, 4 million angles.
#pragma once

#include <cmath>
#include <vector>

namespace zelvane::bench {

inline const std::vector<double>& response_angles() {
    static const std::vector<double> angles = [] {
        constexpr std::size_t n = 2000;
        const double two_pi = std::atan2(0.0, -1.0) + std::atan2(0.0, -1.0);
        std::vector<double> all;
        all.reserve(n * n);
        for (std::size_t i = 0; i < n; ++i)
            for (std::size_t k = 0; k < n; ++k)
                all.push_back((static_cast<double>(i) * two_pi) * (static_cast<double>(k) / static_cast<double>(n)));
        return all;
    }();
    return angles;
}

}  // namespace zelvane::bench
