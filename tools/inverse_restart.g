# A proof, for gappa, of the restart of the inverse sum's rotation
# (inverse/time_point_lanes.hpp, step 2a): from the fast path's pairs
# (ch + cl, sh + sl) for theta and the column's eta,
#     C = ch + (cl - sh · eta),
# each operation rounded to nearest double, lies within
#     2^-54 · (1 + 2^-13.19)      (the derivation: 2^-54 · (1 + 2^-13))
# of cos(theta + eta). The sine, S = sh + (sl + ch · eta), is the same
# statement for the pair (sin theta, -cos theta) (RN(-x) = -RN(x)), so
# the restart's error has 2-norm at most sqrt 2 · 2^-54 · (1 + 2^-13.19)
# <= 0.7072 · 2^-53.
# Run: gappa tools/inverse_restart.g (no output and exit status 0 when proved).
#
# The model, with c0 = cos theta and s0 = sin theta:
# - a pair is within 2^-74.4 (below 777 · 2^-84 here) of its value, and
#   normalised as fast_two_sum leaves it: hi = RN(hi + lo), lo the exact
#   remainder;
# - eta is known as the computed ec = eta + ee, |eta| <= 2^-33.16 (below
#   917 · 2^-43 here), |ee| <= 2^-85.25 (below 2^-85);
# - cos(theta + eta) = c0 - s0 · eta + rc, |rc| <= eta^2 / 2 <= 2^-67.3
#   (below 13 · 2^-71), and it lies in [-1, 1].
# The products are at most 2^-33 and the sums near 1 in magnitude at most;
# a product in the subnormal range errs by at most 2^-1075, which the
# absolute bounds below already count.
@rnd = float<ieee_64, ne>;

ch = rnd(xc);
cl = xc - ch;
sh = rnd(xs);
ec = eta + ee;
x = ch + rnd(cl - rnd(sh * ec));
C = rnd(x);
cosine = c0 - s0 * eta + rc;

{ c0 in [-1, 1] /\ s0 in [-1, 1] /\ xc - c0 in [-777b-84, 777b-84] /\ xs - s0 in [-777b-84, 777b-84]
  /\ eta in [-917b-43, 917b-43] /\ ee in [-1b-85, 1b-85] /\ rc in [-13b-71, 13b-71]
  /\ cosine in [-1, 1]
  -> |C - cosine| <= 131086b-71 }

# Before the last rounding the sum lies within 2^-67.2 of the cosine; the
# cases split at the ends of [-1, 1], where the last rounding errs by at
# most 2^-54 inside and by far less just outside.
x - cosine -> (rnd(cl - rnd(sh * ec)) - (cl - rnd(sh * ec))) - (rnd(sh * ec) - sh * ec) - (sh - s0) * ec - s0 * ee + (xc - c0) - rc;
$ x in (-1, 1);
