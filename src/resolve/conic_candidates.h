#pragma once
// The conics that meet five conditions (through a point, tangent to a line, tangent to a circle),
// computed exactly by pencils of conics, in the dual plane when there are fewer than three points, and
// for one circle without a known contact point by a search over the contact angle. The working
// context of one solve: it owns a pool of 32 conics and, per candidate, the contact point of every
// condition.

#include <memory>
#include <vector>

#include "foundation/values/vector_2d.h"
#include "resolve/implicit_conic.h"

class ZRV2_solve_state;
class ZRV2_manager_globals;

// One condition as geometry: kind 0 a point the conic passes through, 1 a line it touches (point and
// direction), 2 a circle it touches (centre and radius).
struct ZRV2_conic_condition {
  int kind = 0;
  ZRV2_vector_2d point;      // the point, a point of the line, or the circle's centre
  ZRV2_vector_2d direction;  // the line's direction
  double radius = 0.0;       // the circle's radius
};

class ZRV2_conic_candidates {
 public:
  static constexpr int kPoolSize = 32;

  ZRV2_conic_candidates(ZRV2_solve_state* state, ZRV2_manager_globals* context);

  // Classifies and orders the five conditions (points, then lines, then circles), turns circles
  // touched at one of the points into lines, and computes the candidates and their contact points.
  // 1 when candidates were computed (possibly none); 0 for coincident points, a condition with two
  // contact points, a free circle that is not last, a tangent line through the origin in a dual
  // problem or a contact point that cannot be formed.
  int solve(const ZRV2_conic_condition conditions[5]);

  int count() const { return count_; }
  const ZRV2_implicit_conic& candidate(int i) const { return pool_[i]; }
  // The contact point of condition `record` (index into the five given) on candidate i.
  const ZRV2_vector_2d& contact(int i, int record) const { return contacts_[i][record]; }

  // Evaluation of the free circle's residual on branch `branch` at contact angle `angle`; 0 when the
  // reduced problem has no such candidate.
  int circle_residual(int branch, double angle, double& residual);

 private:
  int solve_reduced();
  int solve_with_circle();
  int refine_circle_contact(int branch, double lo, double hi, double& angle);
  int dualise();
  void undualise();
  int contact_points();
  // Point-and-line data of the reduced problem from the ordered conditions plus the free circle's
  // tangent at `angle` (when there is a free circle).
  void load_reduced(double angle);

  ZRV2_solve_state* state_;
  ZRV2_manager_globals* context_;
  std::unique_ptr<ZRV2_implicit_conic[]> pool_;
  int count_ = 0;
  ZRV2_conic_condition given_[5];
  int order_[5] = {0, 1, 2, 3, 4};  // ordered condition -> given record
  int points_ = 0;                  // point conditions
  int tangents_ = 0;                // line and circle conditions
  int touching_ = 0;                // tangent conditions whose contact is one of the points
  bool free_circle_ = false;
  ZRV2_vector_2d circle_centre_;
  double circle_radius_ = 0.0;
  // The reduced problem: points and tangent lines (in the dual plane while dualised).
  int np_ = 0;
  int nl_ = 0;
  ZRV2_vector_2d p_[5];
  ZRV2_conic_tangent l_[5];
  bool dual_ = false;
  ZRV2_vector_2d contacts_[kPoolSize][5];
  std::vector<double> circle_angles_;  // per candidate of a circle search: the contact angle
};
