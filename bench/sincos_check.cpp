// sincos_check N: compares the sine and cosine of every angle
// theta(i, k) = (i * 2 pi) * (k / N) of an N-row response, on every path
// this processor has, with MPFR's correctly rounded values. Prints a line
// for each path, then, as its last line,
//     sincos_check: M mismatches of A angles, F slow-path calls
// (M counts the angles that any path got wrong, F the slow-path calls of
// the program's own path, the widest), and exits with status 1 when M > 0.
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "inverse/angle.hpp"
#include "sincos/sincos.hpp"
#include "tests/reference/mpfr_oracle.hpp"

namespace {

using zelvane::sincos_path;
using zelvane::sine_cosine;

bool same(double a, double b) { return a == b && std::signbit(a) == std::signbit(b); }

struct tally {
    std::vector<std::atomic<unsigned long long>> wrong;  // by path
    std::vector<std::atomic<unsigned long long>> slow;   // by path
    std::atomic<unsigned long long> wrong_angles{0};
    explicit tally(std::size_t paths) : wrong(paths), slow(paths) {}
};

}  // namespace

int main(int argc, char** argv) {
    const long n = argc == 2 ? std::strtol(argv[1], nullptr, 10) : 0;
    if (n < 1 || n > 100000) {
        std::fprintf(stderr, "usage: sincos_check N   (1 <= N <= 100000 rows)\n");
        return 2;
    }
    const auto rows = static_cast<std::size_t>(n);
    const std::vector<sincos_path> paths = zelvane::available_sincos_paths();

    tally counts(paths.size());
    std::atomic<std::size_t> next_row{0};
    std::mutex report;
    int reported = 0;
    const auto worker = [&] {
        std::vector<double> angles(rows);
        std::vector<std::vector<sine_cosine>> results(paths.size(), std::vector<sine_cosine>(rows));
        for (std::size_t i = next_row++; i < rows; i = next_row++) {
            for (std::size_t k = 0; k < rows; ++k) angles[k] = zelvane::inverse_angle(i, k, rows);
            for (std::size_t p = 0; p < paths.size(); ++p)
                counts.slow[p] += zelvane::sincos_rounded(paths[p], angles, results[p]);
            for (std::size_t k = 0; k < rows; ++k) {
                const sine_cosine exact = zelvane::oracle::rounded_sincos(angles[k]);
                bool any = false;
                for (std::size_t p = 0; p < paths.size(); ++p) {
                    if (same(results[p][k].s, exact.s) && same(results[p][k].c, exact.c)) continue;
                    ++counts.wrong[p];
                    any = true;
                    const std::lock_guard hold(report);
                    if (++reported <= 10)
                        std::printf("mismatch (%s): theta(%zu, %zu) = %a: %a %a, MPFR %a %a\n",
                                    std::string(zelvane::path_name(paths[p])).c_str(), i, k, angles[k], results[p][k].s,
                                    results[p][k].c, exact.s, exact.c);
                }
                if (any) ++counts.wrong_angles;
            }
        }
    };
    std::vector<std::thread> threads;
    for (unsigned t = 1; t < std::max(1U, std::thread::hardware_concurrency()); ++t) threads.emplace_back(worker);
    worker();
    for (auto& thread : threads) thread.join();

    const unsigned long long angles = static_cast<unsigned long long>(rows) * rows;
    for (std::size_t p = 0; p < paths.size(); ++p)
        std::printf("%s: %llu mismatches, %llu slow-path calls\n", std::string(zelvane::path_name(paths[p])).c_str(),
                    counts.wrong[p].load(), counts.slow[p].load());
    std::printf("sincos_check: %llu mismatches of %llu angles, %llu slow-path calls\n", counts.wrong_angles.load(),
                angles, counts.slow[0].load());
    return counts.wrong_angles == 0 ? 0 : 1;
}
