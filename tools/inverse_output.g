# A proof, for gappa, of the output step of the inverse sum's rotation
# (inverse/time_point_lanes.hpp, step 2d): from the carried (C, S) for
# phi = theta + eta,
#     c' = C + S · eta,   s' = S - C · eta,
# formed with one rounding (fused) or two, the roundings err by at most
#     2^-53                 fused,
#     2^-53 + 2^-87         not fused   (the derivation: 2^-53 · (1 + 2^-14)),
# and, with the carried error at most 796.716 · 2^-53 in each component (the
# derivation's 0.7072 · 2^-53 + 255 · sigma, sigma = 3.1216 · 2^-53),
#     |c' - cos theta|, |s' - sin theta| <= 797.85 · 2^-53 = delta
# (the derivation: 797.72 · 2^-53).
# Run: gappa tools/inverse_output.g (no output and exit status 0 when proved).
#
# The model: C = cos phi + eC, S = sin phi + eS with |eC|, |eS| at most the
# carried error's 2-norm; eta is known as the computed ec = eta + ee,
# |eta| <= 2^-33.16 (below 917 · 2^-43 here), |ee| <= 2^-85.25 (below 2^-85);
#     cos theta = cos(phi - eta) = cos phi + sin phi · eta + rc,
#     sin theta = sin(phi - eta) = sin phi - cos phi · eta + rs,
# |rc|, |rs| <= eta^2 / 2 <= 2^-67.3 (below 13 · 2^-71). The sums are near 1
# in magnitude at most, far from the subnormal range or overflow.
@rnd = float<ieee_64, ne>;

C = cphi + eC;
S = sphi + eS;
ec = eta + ee;
cosine = cphi + sphi * eta + rc;
sine = sphi - cphi * eta + rs;
cf = rnd(C + S * ec);
sf = rnd(S - C * ec);
cu = rnd(C + rnd(S * ec));
su = rnd(S - rnd(C * ec));

{ cphi in [-1, 1] /\ sphi in [-1, 1]
  /\ eC in [-815837b-63, 815837b-63] /\ eS in [-815837b-63, 815837b-63]
  /\ eta in [-917b-43, 917b-43] /\ ee in [-1b-85, 1b-85]
  /\ rc in [-13b-71, 13b-71] /\ rs in [-13b-71, 13b-71]
  -> |cf - (C + S * ec)| <= 1b-53 /\ |cu - (C + S * ec)| <= 17179869185b-87
  /\ |sf - (S - C * ec)| <= 1b-53 /\ |su - (S - C * ec)| <= 17179869185b-87
  /\ |cf - cosine| <= 817000b-63 /\ |cu - cosine| <= 817000b-63
  /\ |sf - sine| <= 817000b-63 /\ |su - sine| <= 817000b-63 }

# The roundings, then the carried error, eta's own error and the series.
cf - cosine -> (cf - (C + S * ec)) + (eC + eS * eta + S * ee - rc);
cu - cosine -> (cu - (C + rnd(S * ec))) + (rnd(S * ec) - S * ec) + (eC + eS * eta + S * ee - rc);
sf - sine -> (sf - (S - C * ec)) + (eS - eC * eta - C * ee - rs);
su - sine -> (su - (S - rnd(C * ec))) - (rnd(C * ec) - C * ec) + (eS - eC * eta - C * ee - rs);
cu - (C + S * ec) -> (cu - (C + rnd(S * ec))) + (rnd(S * ec) - S * ec);
su - (S - C * ec) -> (su - (S - rnd(C * ec))) - (rnd(C * ec) - C * ec);
