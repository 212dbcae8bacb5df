#include "inverse/inverse.hpp"

#include <gtest/gtest.h>

#if defined(__x86_64__) || defined(_M_X64)
#include <immintrin.h>
#endif

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <bit>
#include <cfenv>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <future>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "driver/text_file.hpp"
#include "inverse/angle.hpp"
#include "product/product.hpp"
#include "tests/reference/reference.hpp"
#include "tests/support.hpp"

namespace zelvane {
namespace {

using testing::memory_console;

std::vector<complex_value> random_spectrum(std::size_t n, unsigned seed) {
    std::mt19937 rng(seed);
    std::normal_distribution<float> value(0.0F, 3.0F);
    std::vector<complex_value> spectrum(n);
    for (auto& v : spectrum) v = {value(rng), value(rng)};
    return spectrum;
}

// Half a turn: pi rounded once, doubled and halved exactly.
TEST(InverseAngles, HalfTurnIsTheDoubleNearestPi) {
    EXPECT_EQ(std::bit_cast<std::uint64_t>(inverse_angle(1, 1, 2)), std::bit_cast<std::uint64_t>(0x1.921fb54442d18p+1));
}

// The sharing along a chain rests on this: doubling a double is exact, so
// (2i * 2pi) * (k / n) and (i * 2pi) * (2k / n) are both 2 * theta(i, k).
TEST(InverseAngles, DoubledIndexIsDoubledColumn) {
    std::mt19937 rng(3);
    for (const std::size_t n : {2U, 3U, 7U, 1000U, 4097U, 65536U, 99999U, 100000U}) {
        std::uniform_int_distribution<std::size_t> index(0, n - 1);
        for (int trial = 0; trial < 20000; ++trial) {
            const std::size_t i = index(rng) / 2;
            const std::size_t k = index(rng) / 2;
            ASSERT_EQ(std::bit_cast<std::uint64_t>(inverse_angle(2 * i, k, n)),
                      std::bit_cast<std::uint64_t>(inverse_angle(i, 2 * k, n)))
                << n << ' ' << i << ' ' << k;
        }
    }
}

// The processor's flush-to-zero modes (x86's flush to zero and denormals
// are zero, AArch64's FZ), where it has them.
#if defined(__x86_64__) || defined(_M_X64)
constexpr unsigned flush_bits = 0x8040;
void set_flush_to_zero(bool on) { _mm_setcsr(on ? _mm_getcsr() | flush_bits : _mm_getcsr() & ~flush_bits); }
bool flush_to_zero() { return (_mm_getcsr() & flush_bits) == flush_bits; }
#elif defined(__aarch64__)
constexpr unsigned long long flush_bit = 1ULL << 24;
unsigned long long fpcr() {
    unsigned long long value = 0;
    __asm__ __volatile__("mrs %0, fpcr" : "=r"(value));
    return value;
}
void set_flush_to_zero(bool on) {
    const unsigned long long value = on ? fpcr() | flush_bit : fpcr() & ~flush_bit;
    __asm__ __volatile__("msr fpcr, %0" : : "r"(value));
}
bool flush_to_zero() { return (fpcr() & flush_bit) != 0; }
#else
bool flushing = false;
void set_flush_to_zero(bool on) { flushing = on; }
bool flush_to_zero() { return flushing; }
#endif

// Spectra that reach every branch of the float-level test: values it
// settles, zero parts that leave terms near 1e-16 at multiples of pi / 2,
// values whose terms overflow or are not numbers, and subnormal values.
struct spectrum_case {
    const char* name;
    std::vector<complex_value> (*make)(std::size_t n);
};

std::vector<complex_value> with_parts(std::size_t n, unsigned seed, float (*change)(float value, std::mt19937& rng)) {
    std::vector<complex_value> spectrum = random_spectrum(n, seed);
    std::mt19937 rng(seed + 1);
    for (auto& v : spectrum) {
        v.re = change(v.re, rng);
        v.im = change(v.im, rng);
    }
    return spectrum;
}

const spectrum_case spectrum_cases[] = {
    {"random", [](std::size_t n) { return random_spectrum(n, static_cast<unsigned>(n)); }},
    {"real",
     [](std::size_t n) {
         std::vector<complex_value> spectrum = random_spectrum(n, 1);
         for (auto& v : spectrum) v.im = 0.0F;
         return spectrum;
     }},
    {"imaginary",
     [](std::size_t n) {
         std::vector<complex_value> spectrum = random_spectrum(n, 2);
         for (auto& v : spectrum) v.re = 0.0F;
         return spectrum;
     }},
    // Real values in every tenth column: the imaginary sums stay zero, so
    // at a multiple of pi / 2 neither test settles the term, and at column
    // 10 (n = 200) that is so in every fifth lane only.
    {"real, every tenth column",
     [](std::size_t n) {
         std::vector<complex_value> spectrum = random_spectrum(n, 7);
         for (std::size_t k = 0; k < n; ++k) spectrum[k] = {k % 10 == 0 ? spectrum[k].re : 0.0F, 0.0F};
         return spectrum;
     }},
    {"scattered zeros",
     [](std::size_t n) {
         return with_parts(n, 3, [](float v, std::mt19937& rng) { return rng() % 3 == 0 ? 0.0F : v; });
     }},
    {"infinities and not-a-numbers",
     [](std::size_t n) {
         return with_parts(n, 4, [](float v, std::mt19937& rng) {
             switch (rng() % 16) {
                 case 0:
                     return std::numeric_limits<float>::infinity();
                 case 1:
                     return -std::numeric_limits<float>::infinity();
                 case 2:
                     return std::numeric_limits<float>::quiet_NaN();
                 default:
                     return v;
             }
         });
     }},
    {"near the float range's top",
     [](std::size_t n) { return with_parts(n, 5, [](float v, std::mt19937&) { return v * 1e37F; }); }},
    {"subnormal",
     [](std::size_t n) {
         return with_parts(n, 6, [](float v, std::mt19937& rng) { return rng() % 2 == 0 ? v * 1e-40F : v * 1e-30F; });
     }},
};

// Bits, or any not-a-number for a not-a-number: the sums of values that
// are not numbers give not-a-numbers, and every one reads -1.#IND.
bool same_sums(complex_value a, complex_value b) {
    const auto same = [](float x, float y) {
        return std::isnan(x) ? std::isnan(y) : std::bit_cast<std::uint32_t>(x) == std::bit_cast<std::uint32_t>(y);
    };
    return same(a.re, b.re) && same(a.im, b.im);
}

TEST(InverseSums, EveryPathMatchesThePlainLoop) {
    // Sizes around a vector of lanes, the rotation's restarts (256 columns)
    // and odd and even n; long responses for the first two kinds, whose
    // whole columns on the exact path the short ones cover.
    const std::vector<std::size_t> sizes = {0, 1, 2, 3, 5, 8, 17, 32, 33, 63, 64, 65, 200, 256, 257};
    const std::size_t long_response = 1000;
    for (const spectrum_case& kind : spectrum_cases) {
        std::vector<std::size_t> kind_sizes = sizes;
        if (&kind == spectrum_cases) kind_sizes.insert(kind_sizes.end(), {1024, 2500});
        if (&kind == spectrum_cases + 1) kind_sizes.push_back(1024);
        for (const std::size_t n : kind_sizes) {
            const std::vector<complex_value> spectrum = kind.make(n);
            const std::vector<complex_value> plain = reference::plain_inverse_sums(spectrum);
            for (const unsigned threads : {1U, 2U}) {
                for (const sincos_path path : available_sincos_paths()) {
                    // The float-level test alone, a random share of the
                    // columns on the exact path, and every column there.
                    for (const double exact_share : {0.0, 0.3, 1.0}) {
                        if (n > long_response && exact_share == 1.0) continue;
                        // Every time point arrives once, in time order, with
                        // the plain loop's bits.
                        std::size_t expected_next = 0;
                        inverse_sums(spectrum, {threads, path, exact_share}, [&](std::size_t i, complex_value sums) {
                            ASSERT_EQ(i, expected_next++);
                            ASSERT_TRUE(same_sums(sums, plain[i]))
                                << kind.name << " n=" << n << " threads=" << threads << " path=" << path_name(path)
                                << " exact_share=" << exact_share << " i=" << i << ": " << sums.re << ' ' << sums.im
                                << " against " << plain[i].re << ' ' << plain[i].im;
                        });
                        EXPECT_EQ(expected_next, n);
                    }
                }
            }
        }
    }
}

// The approximation settles nearly every term of a random spectrum; a bound
// that had grown loose would still give the right bits, only slowly.
TEST(InverseSums, FewTermsTakeTheExactPath) {
    const std::size_t n = 3000;
    const std::vector<complex_value> spectrum = random_spectrum(n, 12);
    for (const sincos_path path : available_sincos_paths()) {
        const inverse_counts counts = inverse_sums(spectrum, {1, path, 0.0}, [](std::size_t, complex_value) {});
        EXPECT_LT(static_cast<double>(counts.exact_terms), 1e-4 * static_cast<double>(n * n)) << path_name(path);
    }
}

// The test's bound assumes rounding to nearest with subnormal numbers kept;
// the sums set that up for themselves and give the caller's environment
// back.
TEST(InverseSums, IgnoreTheCallersRoundingAndFlushing) {
    const std::vector<complex_value> spectrum = spectrum_cases[7].make(300);
    const std::vector<complex_value> plain = reference::plain_inverse_sums(spectrum);
    std::fenv_t saved;
    std::fegetenv(&saved);
    for (const int mode : {FE_UPWARD, FE_DOWNWARD, FE_TOWARDZERO}) {
        ASSERT_EQ(std::fesetround(mode), 0);
        set_flush_to_zero(true);
        for (const unsigned threads : {1U, 2U}) {
            for (const sincos_path path : available_sincos_paths()) {
                const std::vector<complex_value> sums = inverse_sums(spectrum, {threads, path, 0.0});
                for (std::size_t i = 0; i < sums.size(); ++i)
                    ASSERT_TRUE(same_sums(sums[i], plain[i])) << mode << ' ' << path_name(path) << " i=" << i;
            }
        }
        EXPECT_EQ(std::fegetround(), mode);
        EXPECT_TRUE(flush_to_zero());
        set_flush_to_zero(false);
    }
    std::fesetenv(&saved);
}

TEST(InverseSums, CloseToTheExactTransform) {
    const std::size_t n = 300;
    const std::vector<complex_value> spectrum = random_spectrum(n, 11);
    const std::vector<complex_value> sums = inverse_sums(spectrum, default_inverse_options(2));
    const double pi2 = 2 * std::acos(-1.0);
    for (std::size_t i = 0; i < n; ++i) {
        double re = 0;
        double im = 0;
        for (std::size_t k = 0; k < n; ++k) {
            const double t = pi2 * static_cast<double>(i * k % n) / static_cast<double>(n);
            re += spectrum[k].re * std::cos(t) - spectrum[k].im * std::sin(t);
            im += spectrum[k].re * std::sin(t) + spectrum[k].im * std::cos(t);
        }
        // n float roundings of partial sums near 3 * sqrt(n) in size.
        const double tolerance = static_cast<double>(n) * 3 * std::sqrt(static_cast<double>(n)) * 6e-8;
        EXPECT_NEAR(sums[i].re, re, tolerance) << i;
        EXPECT_NEAR(sums[i].im, im, tolerance) << i;
    }
}

// Claims the response among `outputs`, as the run does before writing it,
// and puts `response` in it.
void claim_response(output_claims& outputs, std::string_view response) {
    ASSERT_FALSE(outputs.claim({response_file_name}, response_file_name).has_value());
    testing::write_file(response_file_name, response);
}

class InverseTransform : public ::testing::Test {
protected:
    // Runs the stage on `response`; returns what the console showed.
    std::string run(std::string_view response, bool expect_success = true) {
        memory_console mc("");
        output_claims outputs({}, {});
        claim_response(outputs, response);
        EXPECT_EQ(inverse_transform(mc.get(), default_inverse_options(2), outputs), expect_success);
        return mc.output();
    }
    std::string file(const char* name) { return testing::read_file(dir_ / name); }

    testing::scratch_dir dir_;
    testing::working_directory cwd_{dir_.path()};
};

TEST_F(InverseTransform, TwoRowsGiveSumAndDifference) {
    EXPECT_EQ(run("  0.000000e+000 \t  1.0000e+000 \t  0.0000e+000 \r\n"
                  "  5.000000e-001 \t  2.0000e+000 \t  0.0000e+000 \r\n"),
              "\r\n n= 2 \r\n");
    // At time 2 s, theta is the double nearest pi: 1 + 2 cos(theta) = -1,
    // and 2 sin(theta) is twice the 1.2246e-16 by which theta misses pi.
    EXPECT_EQ(file(time_history_file_name),
              "0.00000e+000 3.0000e+000 0.0000e+000\r\n"
              "2.00000e+000 -1.0000e+000 2.4493e-016\r\n");
    EXPECT_EQ(file(real_history_file_name),
              "0.00000e+000 3.0000e+000 \r\n"
              "2.00000e+000 -1.0000e+000 \r\n");
}

TEST_F(InverseTransform, EmptyResponse) {
    EXPECT_EQ(run(""), "\r\n n= 0 \r\n");
    EXPECT_EQ(file(time_history_file_name), "");
    EXPECT_EQ(file(real_history_file_name), "");
}

TEST_F(InverseTransform, ZeroSpacingGivesNonFiniteTimes) {
    run("0 1 0\n0 1 0\n0 1 0\n");
    const std::string real = file(real_history_file_name);
    EXPECT_TRUE(real.starts_with("-1.#IND0e+000 3.0000e+000 \r\n1.#INF0e+000 ")) << real;
}

TEST_F(InverseTransform, TimesRunToOneOverTheSpacing) {
    // Four rows 0.25 Hz apart: the last frequency is 0.75, so the step is 4/3 s.
    run("0 1 0\n0.25 0 0\n0.5 0 0\n0.75 0 0\n");
    EXPECT_EQ(file(real_history_file_name),
              "0.00000e+000 1.0000e+000 \r\n"
              "1.33333e+000 1.0000e+000 \r\n"
              "2.66667e+000 1.0000e+000 \r\n"
              "4.00000e+000 1.0000e+000 \r\n");
}

TEST_F(InverseTransform, MissingResponse) {
    std::filesystem::remove(dir_ / response_file_name);
    memory_console mc("");
    output_claims outputs({}, {});
    EXPECT_FALSE(inverse_transform(mc.get(), default_inverse_options(2), outputs));
    EXPECT_EQ(mc.output(), "Input file error \r\n");
    EXPECT_FALSE(std::filesystem::exists(dir_ / time_history_file_name));
    EXPECT_FALSE(std::filesystem::exists(dir_ / real_history_file_name));
}

// The response is read back only from the file the run claimed and wrote:
// one put in its place by name meanwhile is not read.
TEST_F(InverseTransform, ReadsBackOnlyTheClaimedResponse) {
#ifdef _WIN32
    GTEST_SKIP() << "Windows lets no other file take the name of an open one";
#endif
    memory_console mc("");
    output_claims outputs({}, {});
    claim_response(outputs, "0 1 0\n1 1 0\n");
    testing::write_file(dir_ / "other.txt", "0 9 0\n1 9 0\n");
    std::filesystem::rename(dir_ / "other.txt", dir_ / response_file_name);
    EXPECT_FALSE(inverse_transform(mc.get(), default_inverse_options(2), outputs));
    EXPECT_EQ(mc.output(), "Input file error \r\n");
}

#ifndef _WIN32
// A named pipe put in the response's place is not waited for, though no
// one ever writes it: its open does not block, and it is no plain file.
TEST_F(InverseTransform, NeverWaitsForAPipeInTheResponsesPlace) {
    memory_console mc("");
    output_claims outputs({}, {});
    claim_response(outputs, "0 1 0\n1 1 0\n");
    const std::filesystem::path response = dir_ / response_file_name;
    std::filesystem::remove(response);
    ASSERT_EQ(mkfifo(response.c_str(), 0644), 0);
    auto ended = std::async(std::launch::async,
                            [&] { return inverse_transform(mc.get(), default_inverse_options(2), outputs); });
    if (ended.wait_for(std::chrono::seconds(60)) == std::future_status::timeout) {
        ADD_FAILURE() << "the read-back waits for a writer of the pipe";
        // A writer that comes and goes lets the waiting open go on.
        close(open(response.c_str(), O_WRONLY | O_NONBLOCK));
    }
    EXPECT_FALSE(ended.get());
    EXPECT_EQ(mc.output(), "Input file error \r\n");
}
#endif

TEST(InverseTransformOutput, ReportsFilesThatCannotBeWritten) {
#ifdef _WIN32
    GTEST_SKIP() << "needs /dev/full and the POSIX error texts";
#endif
    const struct {
        const char* blocked;
        bool directory;
        const char* message;
    } cases[] = {
        {time_history_file_name, true, "\r\n Cannot write inv_fourier.out: Is a directory \r\n"},
        {real_history_file_name, true, "\r\n Cannot write real_inv.out: Is a directory \r\n"},
        {time_history_file_name, false, "\r\n Cannot write inv_fourier.out: No space left on device \r\n"},
        {real_history_file_name, false, "\r\n Cannot write real_inv.out: No space left on device \r\n"},
    };
    for (const auto& c : cases) {
        testing::scratch_dir dir;
        testing::working_directory cwd(dir.path());
        if (c.directory)
            std::filesystem::create_directory(dir / c.blocked);
        else
            std::filesystem::create_symlink("/dev/full", dir / c.blocked);
        memory_console mc("");
        output_claims outputs({}, {});
        claim_response(outputs, "0 1 0\n1 1 0\n");
        EXPECT_FALSE(inverse_transform(mc.get(), default_inverse_options(2), outputs)) << c.message;
        EXPECT_TRUE(mc.output().ends_with(c.message)) << mc.output();
    }
}

}  // namespace
}  // namespace zelvane
