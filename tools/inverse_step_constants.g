# A proof, for gappa, of the step constants of the inverse sum's rotation
# (inverse/time_point_lanes.hpp, step 2b): from the fast path's pairs
# (ch + cl, sh + sl) for beta_hi = fl(B / n) and beta_lo,
#     c_beta = ch + (cl - sh · beta_lo),
# each operation rounded to nearest double, lies within
#     2^-54 · (1 + 2^-20)
# of cos beta, beta = beta_hi + (B - n · beta_hi) / n. s_beta =
# sh + (sl + ch · beta_lo) is the same statement for the pair
# (sin beta_hi, -cos beta_hi) (RN(-x) = -RN(x)). The error that these
# constants add to each step is bounded in tools/inverse_rotation.g.
# Run: gappa tools/inverse_step_constants.g (no output and exit status 0
# when proved).
#
# The model, with c0 = cos beta_hi and s0 = sin beta_hi:
# - a pair is within 2^-74.4 (below 777 · 2^-84 here) of its value, and
#   normalised as fast_two_sum leaves it: hi = RN(hi + lo), lo the exact
#   remainder;
# - beta_lo is the computed bc = bl + be of the exact bl = (B - n · beta_hi)
#   / n: |bl| <= 2^-50.3 (below 832 · 2^-60 here), |be| <= 2^-103.3 (below
#   2^-103);
# - cos beta = c0 - s0 · bl + rc, |rc| <= bl^2 / 2 <= 2^-101, in [-1, 1].
@rnd = float<ieee_64, ne>;

ch = rnd(xc);
cl = xc - ch;
sh = rnd(xs);
bc = bl + be;
x = ch + rnd(cl - rnd(sh * bc));
cb = rnd(x);
cosine = c0 - s0 * bl + rc;

{ c0 in [-1, 1] /\ s0 in [-1, 1] /\ xc - c0 in [-777b-84, 777b-84] /\ xs - s0 in [-777b-84, 777b-84]
  /\ bl in [-832b-60, 832b-60] /\ be in [-1b-103, 1b-103] /\ rc in [-1b-101, 1b-101]
  /\ cosine in [-1, 1]
  -> |cb - cosine| <= 1048577b-74 }

# Before the last rounding the sum lies within 2^-74 of the cosine; the
# cases split at the ends of [-1, 1], as for the restart.
x - cosine -> (rnd(cl - rnd(sh * bc)) - (cl - rnd(sh * bc))) - (rnd(sh * bc) - sh * bc) - (sh - s0) * bc - s0 * be + (xc - c0) - rc;
$ x in (-1, 1);
