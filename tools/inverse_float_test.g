# A proof, for gappa, of the premise of the inverse sum's float-level test
# (inverse/time_point_lanes.hpp, step 1): a term formed from approximations
# c', s' within delta of cos theta and sin theta differs from the plain
# loop's double term d* by at most K · (|a| + |b|), with
#     delta = 800 · 2^-53  (the derivation needs 797.72 · 2^-53),
#     K     = 840 · 2^-53  (the derivation: delta + 4.5 · 2^-53 + tiny = 804.5),
# whether the lanes fuse the multiply-add or not. The margin
# E = fl(|a| + |b|) · 2^-43 = 1024 · 2^-53 · fl(|a| + |b|) covers K · (|a| + |b|)
# with room: fl(|a| + |b|) >= (1 - 2^-53) (|a| + |b|).
# Run: gappa tools/inverse_float_test.g (no output and exit status 0 when
# proved).
#
# The real term only; the imaginary one is the same statement:
#     d* = RN(RN(a · c*) - RN(b · s*)),       c* = RN(c), s* = RN(s),
#     t  = RN(RN(a · c') - RN(b · s'))        (not fused), or
#     t  = RN(a · c' - RN(b · s'))            (fused),
# and the imaginary term RN(RN(a · s*) + RN(b · c*)) is this one for the pair
# (s, -c), since RN(-x) = -RN(x); -c lies in [-1, 1] and -c' within delta of
# it. Only |c|, |s| <= 1 is used, not c^2 + s^2 = 1.
#
# Normalisation, so that the bound relative to |a| + |b| is a bound on an
# interval:
# - signs: replacing (a, c, c') by (-a, -c, -c') changes no product, and
#   likewise (b, s, s'), so a, b >= 0;
# - scale: multiplying a and b by a power of two multiplies every product,
#   difference and rounding here by it, as long as no result falls below
#   2^-1022 (the program's parts are floats, |a|, |b| >= 2^-149 where
#   nonzero, and |c*|, |s*| > 2^-80; a result that does fall there, such as
#   a product with a tiny c', errs by at most 2^-1075 in all, far inside
#   the room between K and 1024 · 2^-53 on |a| + |b| >= 2^-149), so
#   m = a + b lies in [1, 2];
# - a = m · p and b = m · (1 - p) with p in [0, 1]: the error (d* - t) / m
#   then keeps the part that delta carries, p · (c* - c') - (1 - p) · (s* - s'),
#   bounded by delta + 2^-54 without any loss to the intervals but the
#   width of p's pieces, and only the roundings are measured against m.
@rnd = float<ieee_64, ne>;

a = m * p;
b = m - a;
cs = rnd(c);
ss = rnd(s);
d = rnd(rnd(a * cs) - rnd(b * ss));
tu = rnd(rnd(a * c1) - rnd(b * s1));
tf = rnd(a * c1 - rnd(b * s1));
D = a * cs - b * ss;
T = a * c1 - b * s1;

{ m in [1, 2] /\ p in [0, 1] /\ c in [-1, 1] /\ s in [-1, 1]
  /\ c1 - c in [-800b-53, 800b-53] /\ s1 - s in [-800b-53, 800b-53]
  -> |(d - tu) / m| <= 840b-53 /\ |(d - tf) / m| <= 840b-53 }

# The error split into the roundings of d*, those of t, and the part that
# delta and the rounding of c and s carry (exact: (D - T) / m).
(d - tu) / m -> ((d - D) - (tu - T)) / m + (p * ((cs - c) - (c1 - c)) - (1 - p) * ((ss - s) - (s1 - s))) { m <> 0 };
(d - tf) / m -> ((d - D) - (tf - T)) / m + (p * ((cs - c) - (c1 - c)) - (1 - p) * ((ss - s) - (s1 - s))) { m <> 0 };
d - D -> (d - (rnd(a * cs) - rnd(b * ss))) + (rnd(a * cs) - a * cs) - (rnd(b * ss) - b * ss);
tu - T -> (tu - (rnd(a * c1) - rnd(b * s1))) + (rnd(a * c1) - a * c1) - (rnd(b * s1) - b * s1);
tf - T -> (tf - (a * c1 - rnd(b * s1))) - (rnd(b * s1) - b * s1);
$ p in 64, m in 4;
