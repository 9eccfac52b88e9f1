#pragma once
// The quick rules of the candidate checks: what can be told of a candidate constraint between given
// geometries from their statuses and equivalence classes, before any trial.

class ZRV2_manager;
class ZRV2_dimension;
class ZRV2_g_node;

// 0 to go on to the trial, else a ZRV_CHECK_* code. `kind` may be changed (COINCIDENT between two
// lines of one direction class is tried as DISTANCE). g3 and g4 may be null; `dimension` may be null.
int zrv2_check_quick_rules(ZRV2_manager* manager, int* kind, ZRV2_dimension* dimension, int autoconstraining,
                           ZRV2_g_node* g1, ZRV2_g_node* g2, ZRV2_g_node* g3, ZRV2_g_node* g4);

// A geometry whose status allows a check: a public kind that is fixed, or an internal status of
// UNRESOLVED, NOT_RESOLVABLE, OVER_DEF (1-3) or RESOLVED, WELL_DEF, UNDER_DEF (10-12).
bool zrv2_ready_for_check(ZRV2_g_node* g);

// The values a trial measures in one configuration: the candidate's value x and, by kind, the two
// distances p and q it compares (SYMMETRIC, MIDPOINT, EQUAL_DISTANCE).
struct zrv2_candidate_values {
  double x = 0.0;
  double p = 0.0;
  double q = 0.0;
};

// Whether a candidate of comparison kind `kind` changed between the base and another configuration,
// within the linear and angular tolerances. An angle that differs by a full turn has not changed.
bool zrv2_candidate_value_changed(int kind, const zrv2_candidate_values& base, const zrv2_candidate_values& now,
                                  double linear, double angular);
