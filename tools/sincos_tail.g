# A proof, for gappa, of the largest single term in the fast path's bound
# (sincos/fast_path.hpp, step 3): the sine's tail sin r - r evaluated as
#     tail = (rh · zh) · ((-1/6) + zh · ((1/120) + zh · (-1/5040))),
# each operation rounded to nearest double and each coefficient rounded
# once, lies within 4.77e-16 (4.3 roundings of 2^-53) of the same
# polynomial in the exact square with exact coefficients, relative to it.
# Line by line: the coefficient -1/6 (2^-54 relative, a third of an ulp),
# the Horner sum near -1/6 (3/4 of 2^-53 relative), the two products (one
# each) and the square zh for rh^2 (one): 4.25 roundings. The step 3 table
# in fast_path.hpp counts the goal's 4.3; gappa proves 4.254 (4.7228e-16),
# within it. tools/sincos_sine.g and sincos_cosine.g prove the whole bound
# of which this is the largest part.
# Run: gappa tools/sincos_tail.g (no output and exit status 0 when proved).
@rnd = float<ieee_64, ne>;

s3 = rnd(-1 / 6);
s5 = rnd(1 / 120);
s7 = rnd(-1 / 5040);

rh = rnd(rh_);
z = rh * rh;
zh = rnd(z);
m = rnd(zh * s7);
q = s5 + m;
qh = rnd(q);
t = rnd(zh * qh);
p = s3 + t;
poly = rnd(p);
w = rnd(rh * zh);
tail = rnd(w * poly);

Mq = 1 / 120 - z / 5040;
Mp = -1 / 6 + z * Mq;
Mw = rh * z;
Mtail = Mw * Mp;

# |r| <= 0.00614 < 0.00627 (tools/sincos_reduction.g), and the tail is odd
# in r; below 2^-300 (x itself, at a = 0) the products would leave the
# normal range, and the bound's constant term covers such r many times
# over.
{ rh in [1b-300, 0.00627] -> |tail -/ Mtail| <= 4.77e-16 }

# The errors of the two inner Horner steps, split into rounding, coefficient
# and square parts so that the interval bounds stay tight.
qh - Mq -> (qh - q) + (s5 - 1 / 120) + (m - zh * s7) + (zh - z) * s7 + z * (s7 + 1 / 5040);
poly - Mp -> (poly - p) + (s3 + 1 / 6) + (t - zh * qh) + (zh - z) * qh + z * (qh - Mq);
