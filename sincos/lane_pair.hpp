// Two vectors of a lane type side by side, as one lane type of twice the
// width. Every operation is done on both halves in turn, so the processor
// always has two independent chains of work in flight: the sine-cosine is a
// long chain of dependent operations, and one alone leaves most of the
// arithmetic units waiting.
#pragma once

#include <cstddef>

#include "sincos/fast_path.hpp"

namespace zelvane {
namespace {  // NOLINT(cert-dcl59-cpp,google-build-namespaces): see fast_path.hpp

template <class T>
struct both {
    T a;
    T b;

    friend both operator+(both x, both y) { return {x.a + y.a, x.b + y.b}; }
    friend both operator-(both x, both y) { return {x.a - y.a, x.b - y.b}; }
    friend both operator*(both x, both y) { return {x.a * y.a, x.b * y.b}; }
    friend both operator/(both x, both y) { return {x.a / y.a, x.b / y.b}; }
    friend both operator-(both x) { return {-x.a, -x.b}; }
    friend both operator&(both x, long long y) { return {x.a & y, x.b & y}; }
    friend both operator*(both x, long long y) { return {x.a * y, x.b * y}; }
    friend both operator&&(both x, both y) { return {x.a && y.a, x.b && y.b}; }
    friend both operator||(both x, both y) { return {x.a || y.a, x.b || y.b}; }
    friend auto operator<(both x, both y) { return both<decltype(x.a < y.a)>{x.a < y.a, x.b < y.b}; }
    friend auto operator>=(both x, both y) { return both<decltype(x.a >= y.a)>{x.a >= y.a, x.b >= y.b}; }
    friend auto operator==(both x, both y) { return both<decltype(x.a == y.a)>{x.a == y.a, x.b == y.b}; }
};

template <class L>
struct lane_pair {
    static constexpr std::size_t width = 2 * L::width;
    static constexpr bool fused = L::fused;
    using real = both<typename L::real>;
    using mask = both<typename L::mask>;
    using index = both<typename L::index>;
    using single = both<typename L::single>;

    static real broadcast(double d) { return {L::broadcast(d), L::broadcast(d)}; }
    static real iota() { return {L::iota(), L::iota() + L::broadcast(static_cast<double>(L::width))}; }
    static real load(const double* p) { return {L::load(p), L::load(p + L::width)}; }
    static void store(double* p, real x) {
        L::store(p, x.a);
        L::store(p + L::width, x.b);
    }
    static real fma(real x, real y, real z) { return {L::fma(x.a, y.a, z.a), L::fma(x.b, y.b, z.b)}; }
    static real abs(real x) { return {L::abs(x.a), L::abs(x.b)}; }
    static real bit_and(real x, real y) { return {L::bit_and(x.a, y.a), L::bit_and(x.b, y.b)}; }
    static index bits(real x) { return {L::bits(x.a), L::bits(x.b)}; }
    [[gnu::always_inline]] static node_values<lane_pair> nodes(const sincos_tables::node* table, index j) {
        const node_values<L> a = L::nodes(table, j.a);
        const node_values<L> b = L::nodes(table, j.b);
        return {{a.sin_hi, b.sin_hi}, {a.sin_lo, b.sin_lo}, {a.cos_hi, b.cos_hi}, {a.cos_lo, b.cos_lo}};
    }
    static unsigned lanes_set(mask m) { return L::lanes_set(m.a) | L::lanes_set(m.b) << L::width; }
    static single single_zero() { return {L::single_zero(), L::single_zero()}; }
    static single to_single(real x) { return {L::to_single(x.a), L::to_single(x.b)}; }
    static unsigned same_lanes(single a, single b, single c, single d) {
        return L::same_lanes(a.a, b.a, c.a, d.a) | L::same_lanes(a.b, b.b, c.b, d.b) << L::width;
    }
    // One test of both halves' verdicts together.
    static bool all_same(single a, single b, single c, single d) {
        return L::all_true(L::equal(a.a, b.a, c.a, d.a) & L::equal(a.b, b.b, c.b, d.b));
    }
    static single load_single(const float* p) { return {L::load_single(p), L::load_single(p + L::width)}; }
    static void store_single(float* p, single x) {
        L::store_single(p, x.a);
        L::store_single(p + L::width, x.b);
    }
};

}  // namespace
}  // namespace zelvane
