// The angles the sine-cosine benchmarks run over: every theta(i, k) of a
// 2,000-row response, 4 million angles.
#pragma once

#include <vector>

#include "tests/reference/reference.hpp"

namespace zelvane::bench {

inline const std::vector<double>& response_angles() {
    static const std::vector<double> angles = reference::response_angles(2000);
    return angles;
}

}  // namespace zelvane::bench
