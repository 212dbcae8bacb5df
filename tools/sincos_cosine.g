# A proof, for gappa, of the whole error bound of the cosine's fast path
# (sincos/fast_path.hpp, steps 2 and 3), from the reduced argument rh + rl
# and the table entries to the result yh + yl, at a node whose cosine C is
# not zero; tools/sincos_zero_node.g takes the nodes where it is. The
# hypotheses and the method are those of tools/sincos_sine.g, with the
# roles of S and C exchanged.
# Run: gappa tools/sincos_cosine.g (no output and exit status 0 when proved).
#
# Goal: |yh + yl - cos x| <= b + 2^-81 · |yh|, with b the double the code
# computes for its rounding test, roundings and all:
#     b = fl(fl(fl(0x1.6p-52 · fl(rh · zh)) + fl(2^-81 · rh)) + 2^-132);
# and |yh + yl - cos x| <= 3.74e-23 < 2^-74.5, as for the sine.
#
# Hypotheses:
#   x = a + r, a = j · pi / 256, cos x = C · cos r - S · sin r.
#   rh is a double, 2^-300 <= rh <= 0.00627 (tools/sincos_reduction.g
#     proves |rh| <= 0.00614); rl = lam · rh, |lam| <= 2^-53 (rh + rl is a
#     normalised pair); r = rh + rl + d with |d| <= 2^-104 · |rh| + 2^-134
#     (step 1, proved there too).
#   Signs: the code and cos x are unchanged when rh, rl, d and the sine's
#     entries all change sign, and both change sign with S and C, so
#     rh > 0 and C > 0 cover every case (see tools/sincos_sine.g).
#   rh < 2^-300 only for x < 2^-300 at a = 0 (see tools/sincos_sine.g),
#     where the lane's sine fails its test (2^-132 is more than its whole
#     gap), so no lane takes its cosine from the fast path there; the
#     inverse's own uses of the pairs see only angles 0 and above 2^-15.
#   C = cos a in [sin(pi / 256), 1] = [0.012271, 1]; S = sin a in [-1, 1];
#     the entries as in tools/sincos_sine.g.
#   sin r and cos r: the series cut after r^7 and r^8 leave r^9 · ts and
#     r^10 · tc, 0 <= ts <= 1/9! < 2.76e-6 and -1/10! < -2.76e-7 <= tc <= 0
#     (alternating series with falling terms for |r| < 1).
#   The error-free steps (two_product, fast_two_sum, fast_two_difference)
#     are exact, with an FMA or with Dekker's split alike: no product here
#     comes near underflow for rh >= 2^-300, and each fast sum's first
#     term is zero or the larger (|ch| >= 0.0122 > |sh · rh|). So both
#     variants of the lanes compute the same yh + yl, and one proof serves;
#     each lo part below is written as its exact value.
#
# How: yh + yl - sin x splits into the roundings (last - Mlast, the same
# tree with every rounding taken away) and the method's error, written out
# as a sum of small products so that nothing cancels inside an interval:
# the table's errors, the terms of the series the code leaves out and the
# truncations. gappa bounds both on each piece of the range of rh.
#
# What it gives: as for the sine, the proof still goes through with
# 1.125 · 2^-53 in place of 0x1.6p-52, and fails with 1.0625.
@rnd = float<ieee_64, ne>;

# The reduced argument and the table.
rh = rnd(rh_);
rl = rh * lam;
d = rh * d1 + d0;
rho = rl + d;
r = rh + rho;
sh = rnd(S * (1 + sh_e));
sl = -(sh - S * (1 + sh_e)) - S * (sh_e + s_e);
ch = rnd(C * (1 + ch_e));
cl = -(ch - C * (1 + ch_e)) - C * (ch_e + c_e);

# Step 2, line by line as the code has it.
s3 = rnd(-1 / 6);
s5 = rnd(1 / 120);
s7 = rnd(-1 / 5040);
c4 = rnd(1 / 24);
c6 = rnd(-1 / 720);
c8 = rnd(1 / 40320);
zh = rnd(rh * rh);
zl = -(zh - rh * rh);
sin_poly = rnd(s3 + rnd(zh * rnd(s5 + rnd(zh * s7))));
sin_tail = rnd(rnd(rh * zh) * sin_poly);
cos_hi = -zh / 2;
r_lo = rnd(rl + rnd(rl * cos_hi));
cos_tail = rnd(rnd(-zl / 2 - rnd(rh * rl)) + rnd(rnd(zh * zh) * rnd(c4 + rnd(zh * rnd(c6 + rnd(zh * c8))))));
c_lead_h = rnd(sh * rh);
c_lead_l = -(c_lead_h - sh * rh);
c_half_h = rnd(ch * cos_hi);
c_half_l = -(c_half_h - ch * cos_hi);
c1h = rnd(ch - c_lead_h);
c1l = -(c1h - (ch - c_lead_h));
c2h = rnd(c1h + c_half_h);
c2l = -(c2h - (c1h + c_half_h));
c_small = rnd(rnd(rnd(rnd(rnd(cl + c1l) + c2l) + rnd(c_half_l - c_lead_l))
              + rnd(rnd(rnd(cl * cos_hi) - rnd(sh * r_lo)) - rnd(sl * rh))) + rnd(ch * cos_tail));
last = rnd(c_small - rnd(sh * sin_tail));
yh = rnd(c2h + last);
# yh + yl = c2h + last exactly (fast_two_sum).

# Step 3: the bound.
b = rnd(rnd(rnd(0x1.6p-52 * rnd(rh * zh)) + rnd(1b-81 * rh)) + 1b-132);

# The same tree without roundings.
Msin_tail = (rh * zh) * (-1 / 6 + zh * (1 / 120 + zh * (-1 / 5040)));
Mr_lo = rl + rl * cos_hi;
Mcos_tail = (-zl / 2 - rh * rl) + (zh * zh) * (1 / 24 + zh * (-1 / 720 + zh * (1 / 40320)));
M_small = ((((cl + c1l) + c2l) + (c_half_l - c_lead_l)) + ((cl * cos_hi - sh * Mr_lo) - sl * rh)) + ch * Mcos_tail;
Mlast = M_small - sh * Msin_tail;

# The exact value.
wr = r * r;
sinr = r + r * wr * (-1 / 6 + wr * (1 / 120 + wr * (-1 / 5040))) + r * wr * wr * wr * wr * ts;
cosr = 1 - wr / 2 + wr * wr * (1 / 24 + wr * (-1 / 720 + wr * (1 / 40320))) + wr * wr * wr * wr * wr * tc;
Y = C * cosr - S * sinr;

# The method's error. With dw = r^2 - zh, the tree without roundings is
#     (ch + cl) (1 + cos_hi + Mcos_tail) - (sh + sl) (rh + Mr_lo + Msin_tail)
#     - cl Mcos_tail + sl (Mr_lo + Msin_tail),
# and 1 + cos_hi + Mcos_tail - cos r and rh + Mr_lo + Msin_tail - sin r
# expand to Dc and Ds (the divided differences DG, DH of the series in r^2
# between zh and r^2 carry the rest).
dw = zl + 2 * rh * rho + rho * rho;
DG = (wr + zh) / 24 - (wr * wr + wr * zh + zh * zh) / 720 + (wr + zh) * (wr * wr + zh * zh) / 40320;
Dc = rh * d + rho * rho / 2 - dw * DG - wr * wr * wr * wr * wr * tc;
DH1 = (wr + zh) / 120 - (wr * wr + wr * zh + zh * zh) / 5040;
Ds = -d + rl * zl / 2 + rh * rh * d / 2 + rh * zl / 6 + rh * rho * rho / 2 + rho * rho * rho / 6
     - rho * wr * (wr / 120 - wr * wr / 5040) - rh * dw * DH1 - r * wr * wr * wr * wr * ts;
method = (ch + cl) * Dc - (sh + sl) * Ds - cl * Mcos_tail + sl * (Mr_lo + Msin_tail) - C * c_e * cosr + S * s_e * sinr;

{ rh in [1b-300, 0.00627] /\ |lam| <= 1b-53 /\ |d1| <= 1b-104 /\ |d0| <= 1b-134
  /\ C in [0.012271, 1] /\ S in [-1, 1] /\ |sh_e| <= 1b-100 /\ |ch_e| <= 1b-100
  /\ |s_e| <= 1b-106 /\ |c_e| <= 1b-106 /\ ts in [0, 2.76e-6] /\ tc in [-2.76e-7, 0]
  -> |c2h + last - Y| - b - 1b-81 * |yh| <= 0
     /\ |c2h + last - Y| <= 3.74e-23 }

c2h + last - Y -> (last - Mlast) + method;
# Pieces of the range of rh: a quarter of a binade at the top, where the
# rh^3 term decides, and coarser below, where 2^-81 · rh and 2^-132 do.
$ rh in (1b-200, 1b-100, 1b-60, 1b-40, 1b-30, 1b-24, 1b-20, 1b-17, 1b-15, 1b-14, 1b-13, 1b-12, 1b-11, 152b-18, 181b-18,
         215b-18, 1b-10, 152b-17, 181b-17, 215b-17, 1b-9, 152b-16, 181b-16, 215b-16, 1b-8, 152b-15, 181b-15);
