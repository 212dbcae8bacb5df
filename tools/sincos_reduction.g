# A proof, for gappa, of the fast path's range reduction
# (sincos/fast_path.hpp, step 1): for a double 2^-8 <= x <= 2^20,
#   n = the integer nearest fl(x · 256 / pi), as the shifter rounds it;
#   x - n · P1 is exact, as one fused rounding (the lanes with an FMA) and
#     as x - hi, then - lo, for hi + lo = n · P1 split exactly (the others);
#   r = x - n · pi / 256 lies within 0.00614 of zero (the other scripts
#     assume 0.00627), and rh + rl, formed from x - n · P1, n · P2 exactly
#     as qh + ql, the difference r0h + r0l exactly and the rest rounded,
#         t = fl(fl(r0l - ql) - fl(n · P3)),   rh + rl = r0h + t exactly,
#     meets |rh + rl - r| <= 2^-104 · |rh| + 2^-134.
# pi / 256 = P1 + P2 + P3 + pe with |pe| < 2^-166. Below 2^-8, x · 256 / pi
# < 0.33 rounds to n = 0 and every step is exact: rh = x, rl = 0.
# The error itself is below 2^-105 · |rh| + 2^-138.4, with n < 2^26.4: the
# roundings of r0l - ql and of its difference with n · P3 (2^-106 · |rh|
# each, as |r0l| <= 2^-53 · |r0h|, and 2^-140.5 each from |ql| <= 2^-87.5),
# the product n · P3 (2^-142.6) and n · pe (2^-139.6).
# Run: gappa tools/sincos_reduction.g (no output and exit status 0 when
# proved).
@rnd = float<ieee_64, ne>;
@nearest = int<ne>;

c = 0x1.45f306dc9c883p+6;
p1 = 0x1.921fb54442d18p-7;
p2 = 0x1.1a62633145c07p-61;
p3 = -0x1.f1976b7ed8fbcp-117;

x = rnd(x_);
n = nearest(rnd(x * c));
x_less = rnd(x - n * p1);
hi = rnd(n * p1);
lo = -(hi - n * p1);
qh = rnd(n * p2);
ql = -(qh - n * p2);
r0h = rnd(x_less - qh);
r0l = -(r0h - (x_less - qh));
t = rnd(rnd(r0l - ql) - rnd(n * p3));
rh = rnd(r0h + t);
rl = -(rh - (r0h + t));
r = x - n * (p1 + p2 + p3 + pe);

{ x in [1b-8, 1b20] /\ |pe| <= 1b-166
  -> x_less - (x - n * p1) in [0, 0]
     /\ rnd(x - hi) - (x - hi) in [0, 0] /\ rnd(rnd(x - hi) - lo) - (x - hi - lo) in [0, 0]
     /\ |r| <= 0.00614
     /\ |rh + rl - r| - 1b-104 * |rh| - 1b-134 <= 0 }

# n is within 1/2 + 2^-26 of x · c, and c · P1 within 2^-60 of 1.
x - n * p1 -> (x * c - n) * p1 + x * (1 - c * p1);
rh + rl - r -> (t - (r0l - ql - n * p3)) + n * pe + (x_less - (x - n * p1));
$ r0h;
