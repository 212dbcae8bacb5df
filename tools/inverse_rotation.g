# A proof, for gappa, of the error that each step of the inverse sum's
# rotation adds (inverse/time_point_lanes.hpp, step 2c), on lanes without a
# fused multiply-add:
#     C' = RN(RN(C · c_beta) - RN(S · s_beta)),
#     S' = RN(RN(S · c_beta) + RN(C · s_beta)),
# with |(C, S)| within 2^-40 of 1 and c_beta, s_beta within
# 2^-54 · (1 + 2^-20) of cos beta and sin beta (tools/inverse_step_constants.g).
# In 2-norm:
#     the roundings, (C', S') - (C · c_beta - S · s_beta, S · c_beta + C · s_beta):
#         <= sqrt(89 / 16) · 2^-53 = 2.3585 · 2^-53
#         (the derivation: (1 + sqrt 2) · 2^-53 · (1 + 2^-40) = 2.4143 · 2^-53);
#     the constants, (C · dc - S · ds, S · dc + C · ds) for dc = c_beta - cos beta
#     and ds = s_beta - sin beta:
#         <= sqrt(4097 / 8192) · 2^-53 = 0.70720 · 2^-53
#         (the derivation: sqrt 2 · 2^-54 · (1 + 2^-20) <= 0.7072 · 2^-53).
# A rotation keeps the carried error's norm, so each step adds at most
# 3.0657 · 2^-53, within the derivation's sigma = 3.1216 · 2^-53; with a fused
# multiply-add the roundings are bounded in tools/inverse_rotation_fused.g.
# Run: gappa tools/inverse_rotation.g (no output and exit status 0 when
# proved).
#
# The model:
# - (C, S) = r · ((1 - t^2) / (1 + t^2), 2 · t / (1 + t^2)) with t in [-1, 1]
#   covers every direction with C >= 0; negating both C and S negates
#   C', S' and their exact counterparts (RN(-x) = -RN(x)), so C >= 0 loses
#   nothing. The carried error stays below 797 · 2^-53 (0.7072 + 255 ·
#   3.1216 after the restart and 255 steps, inverse/time_point_lanes.hpp
#   step 2d) < 2^-43.3 < 2^-40, so r = |(C, S)| lies in
#   [1 - 2^-40, 1 + 2^-40].
# - (cos beta, sin beta) likewise from w in [-1, 1], with cos beta >= 0
#   (negating c_beta and s_beta negates the step), and c_beta, s_beta
#   within the constants' bound of them.
# - t and w are split into 24 pieces each, so that the interval bounds
#   keep the relation between the two components (at most one of them is
#   near 1 in magnitude).
# Every value here is below 2 in magnitude; a product in the subnormal
# range errs by at most 2^-1075, which the absolute bounds already count.
@rnd = float<ieee_64, ne>;

C = r * ((1 - t * t) / (1 + t * t));
S = r * ((2 * t) / (1 + t * t));
cb = (1 - w * w) / (1 + w * w) + dc;
sb = (2 * w) / (1 + w * w) + ds;
qs = rnd(S * sb);
qc = rnd(C * sb);
CU = rnd(rnd(C * cb) - qs);
SU = rnd(rnd(S * cb) + qc);
eC = CU - (C * cb - S * sb);
eS = SU - (S * cb + C * sb);
kC = C * dc - S * ds;
kS = S * dc + C * ds;

{ r in [1099511627775b-40, 1099511627777b-40] /\ t in [-1, 1] /\ w in [-1, 1]
  /\ dc in [-1048577b-74, 1048577b-74] /\ ds in [-1048577b-74, 1048577b-74]
  -> eC * eC + eS * eS <= 89b-110 /\ kC * kC + kS * kS <= 4097b-119 }

# Each component's roundings one by one; the constants' error is a scaled
# rotation of (C, S): its squared norm is r^2 · (dc^2 + ds^2).
eC -> (CU - (rnd(C * cb) - qs)) + (rnd(C * cb) - C * cb) - (qs - S * sb) { 1 + t * t <> 0, 1 + w * w <> 0 };
eS -> (SU - (rnd(S * cb) + qc)) + (rnd(S * cb) - S * cb) + (qc - C * sb) { 1 + t * t <> 0, 1 + w * w <> 0 };
kC * kC + kS * kS -> (r * r) * (dc * dc + ds * ds) { 1 + t * t <> 0 };
$ t in 24, w in 24;
