#pragma once
// Sampled tests over curves shared by the closed-form resolvers: second-order tolerance and the
// comparison of two tangency contacts. The per-curve samplings (is_singular_at, is_straight_between,
// coincides_along) are members of ZRV2_geometry.

class ZRV2_manager_globals;
class ZRV2_resolve_record;
class ZRV2_solve_state;

// |x| < 2 x linear resolution / m^2 with m = size tolerance / (5 x relative tolerance).
bool zrv2_within_second_order_tolerance(double x, const ZRV2_manager_globals* context, const ZRV2_solve_state* state);
// A curvature too small to tell a curve from its tangent at the solve state's scale: true when
// 2 x linear resolution / a^2 > |curvature| with a = the state's linear tolerance / (5 x relative
// tolerance). A state without a linear tolerance (or no state) makes every curvature small; no
// context makes none small.
bool zrv2_curvature_is_small(double curvature, const ZRV2_manager_globals* context, const ZRV2_solve_state* state);
// 1 when the tangencies of the two records (curve A tangent to curve B) are the same contact, else 0.
int zrv2_tangencies_coincide(ZRV2_resolve_record* r1, ZRV2_resolve_record* r2);
// True when both records touch at the same parameter of A1 and A1 has no discontinuity there.
bool zrv2_tangency_away_from_discontinuity(ZRV2_resolve_record* r1, ZRV2_resolve_record* r2);
