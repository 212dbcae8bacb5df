# A proof, for gappa, of the roundings that each step of the inverse sum's
# rotation adds (inverse/time_point_lanes.hpp, step 2c) on lanes with a
# fused multiply-add:
#     C' = RN(C · c_beta - RN(S · s_beta)),
#     S' = RN(S · c_beta + RN(C · s_beta)),
# with the model of tools/inverse_rotation.g: in 2-norm,
#     (C', S') - (C · c_beta - S · s_beta, S · c_beta + C · s_beta)
#         <= sqrt 5 · 2^-53 = 2.2361 · 2^-53.
# The derivation's 2 · 2^-53 · (1 + 2^-40) is sharper than these intervals
# reach; both lie below the 2.4143 · 2^-53 that its sigma counts for the
# lanes without a fused multiply-add, so sigma stands either way.
# Run: gappa tools/inverse_rotation_fused.g (no output and exit status 0
# when proved).
@rnd = float<ieee_64, ne>;

C = r * ((1 - t * t) / (1 + t * t));
S = r * ((2 * t) / (1 + t * t));
cb = (1 - w * w) / (1 + w * w) + dc;
sb = (2 * w) / (1 + w * w) + ds;
qs = rnd(S * sb);
qc = rnd(C * sb);
CF = rnd(C * cb - qs);
SF = rnd(S * cb + qc);
eC = CF - (C * cb - S * sb);
eS = SF - (S * cb + C * sb);

{ r in [1099511627775b-40, 1099511627777b-40] /\ t in [-1, 1] /\ w in [-1, 1]
  /\ dc in [-1048577b-74, 1048577b-74] /\ ds in [-1048577b-74, 1048577b-74]
  -> eC * eC + eS * eS <= 5b-106 }

eC -> (CF - (C * cb - qs)) - (qs - S * sb) { 1 + t * t <> 0, 1 + w * w <> 0 };
eS -> (SF - (S * cb + qc)) + (qc - C * sb) { 1 + t * t <> 0, 1 + w * w <> 0 };
$ t in 16, w in 16;
