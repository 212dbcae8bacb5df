# A proof, for gappa, of the fast path's error bound (sincos/fast_path.hpp,
# steps 2 and 3) at the nodes where the function's own table entry T is
# zero: the sine at a = 0 and pi, the cosine at a = pi / 2 and 3 pi / 2.
# tools/sincos_sine.g and tools/sincos_cosine.g take every other node.
# Run: gappa tools/sincos_zero_node.g (no output and exit status 0 when
# proved).
#
# There the other entry is +-1 with a zero lo part, both exact in the
# table, and every step of the sum is exact but one: with S = 0, C = 1 the
# sine's lead product is rh + 0, its half product 0 + 0, both fast sums
# rh + 0, s_small = r_lo, and
#     yh + yl = rh + fl(r_lo + sin_tail),    the exact value sin r;
# with C = 0, S = 1 the cosine is the same pair negated, and cos x = -sin r.
# The other signs follow as in tools/sincos_sine.g, and so does rh > 0.
# yh is then about r, and the goal drops the bound's |yh| term:
#     |yh + yl - sin r| <= b,   and   |yh + yl - sin r| <= 3.74e-23.
# The hypotheses on rh, rl, d and ts are those of tools/sincos_sine.g.
# Below 2^-300 (x itself, at a = 0) the sine's test fails: b >= 2^-132 is
# more than the whole gap of yh, about x.
@rnd = float<ieee_64, ne>;

rh = rnd(rh_);
rl = rh * lam;
d = rh * d1 + d0;
rho = rl + d;
r = rh + rho;

s3 = rnd(-1 / 6);
s5 = rnd(1 / 120);
s7 = rnd(-1 / 5040);
zh = rnd(rh * rh);
zl = -(zh - rh * rh);
sin_poly = rnd(s3 + rnd(zh * rnd(s5 + rnd(zh * s7))));
sin_tail = rnd(rnd(rh * zh) * sin_poly);
cos_hi = -zh / 2;
r_lo = rnd(rl + rnd(rl * cos_hi));
last = rnd(r_lo + sin_tail);
b = rnd(rnd(rnd(0x1.6p-52 * rnd(rh * zh)) + rnd(1b-81 * rh)) + 1b-132);

Msin_tail = (rh * zh) * (-1 / 6 + zh * (1 / 120 + zh * (-1 / 5040)));
Mr_lo = rl + rl * cos_hi;
Mlast = Mr_lo + Msin_tail;

wr = r * r;
sinr = r + r * wr * (-1 / 6 + wr * (1 / 120 + wr * (-1 / 5040))) + r * wr * wr * wr * wr * ts;

# rh + Mlast - sin r, written out as in tools/sincos_sine.g.
dw = zl + 2 * rh * rho + rho * rho;
DH1 = (wr + zh) / 120 - (wr * wr + wr * zh + zh * zh) / 5040;
Ds = -d + rl * zl / 2 + rh * rh * d / 2 + rh * zl / 6 + rh * rho * rho / 2 + rho * rho * rho / 6
     - rho * wr * (wr / 120 - wr * wr / 5040) - rh * dw * DH1 - r * wr * wr * wr * wr * ts;

{ rh in [1b-300, 0.00627] /\ |lam| <= 1b-53 /\ |d1| <= 1b-104 /\ |d0| <= 1b-134 /\ ts in [0, 2.76e-6]
  -> |rh + last - sinr| - b <= 0
     /\ |rh + last - sinr| <= 3.74e-23 }

rh + last - sinr -> (last - Mlast) + Ds;
$ rh in (1b-200, 1b-100, 1b-60, 1b-40, 1b-30, 1b-24, 1b-20, 1b-17, 1b-15, 1b-14, 1b-13, 1b-12, 1b-11, 152b-18, 181b-18,
         215b-18, 1b-10, 152b-17, 181b-17, 215b-17, 1b-9, 152b-16, 181b-16, 215b-16, 1b-8, 152b-15, 181b-15);
