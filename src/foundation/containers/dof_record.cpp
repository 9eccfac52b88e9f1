/*
 * Fills a record of the freedoms left to a geometry and copies it out. init_for_kind resets the
 * record and sets its starting counts, set_from_outcome overwrites counts and kinds from a fixed
 * table, and the smaller setters adjust what is already there. The setters that take a vector
 * share one point and one kind, so the last one called decides how the point is read.
 */
#include "foundation/containers/dof_record.h"

namespace {

constexpr const char* kKindNames[] = {
    "ZRV_DOF_NO_INFO",      "ZRV_DOF_ROT_CENTRE",           "ZRV_DOF_TRANS_DIRECTION", "ZRV_DOF_TRANS_INST_DIRECTION",
    "ZRV_DOF_TRANS_AROUND", "ZRV_DOF_TRANS_FREE_DIRECTION", "ZRV_DOF_ROT_FREE_CENTRE", "ZRV_DOF_FREE_POSITION",
};
// kind_name tests against the literal 8, so a table of another length must fail here rather than
// be read past its end or hide names.
static_assert(sizeof(kKindNames) / sizeof(kKindNames[0]) == 8, "one name per freedom kind");

struct Outcome {
  int rotations;
  int translations;
  int kind;
  int second_kind;
};

// Counts and kinds by outcome 0-15.
constexpr Outcome kOutcomes[16] = {
    {0, 0, 0, 0}, {1, 2, 0, 0}, {0, 2, 0, 0}, {0, 1, 2, 0}, {0, 1, 3, 0}, {0, 1, 7, 4}, {1, 0, 1, 0}, {1, 0, 0, 0},
    {1, 1, 5, 1}, {1, 1, 5, 0}, {1, 1, 3, 1}, {1, 1, 3, 0}, {1, 1, 6, 2}, {1, 1, 6, 3}, {1, 1, 6, 4}, {1, 1, 0, 2},
};

// Geometry kind codes with freedoms of their own.
constexpr int kPoint = 0, kLine = 1, kCircle = 2, kEllipse = 3, kSpline = 5, kConic = 6, kSet = 9,
              kFixedRadiusCircle = 10;

}  // namespace

const char* ZRV2_dof_record::kind_name(int kind) {
  if (kind < 0 || kind >= 8) return nullptr;
  return kKindNames[kind];
}

// The reset comes first so that nothing from an earlier use survives; kinds without a case keep
// its zeros.
ZRV2_dof_record& ZRV2_dof_record::init_for_kind(int geometry_kind) {
  *this = ZRV2_dof_record();
  switch (geometry_kind) {
    case kPoint:
    case kFixedRadiusCircle:
      translations = 2;
      break;
    case kLine:
      rotations = 1;
      translations = 1;
      break;
    case kCircle:
      translations = 2;
      sizes = 1;
      break;
    case kEllipse:
      rotations = 1;
      translations = 2;
      sizes = 1;
      second_size = 1;
      break;
    case kSpline:
    case kConic:
    case kSet:
      rotations = 1;
      translations = 2;
      break;
    default:  // PARAMETRIC, SCALABLE_SET, UNI_SCALABLE_SET and every code above 10
      break;
  }
  return *this;
}

ZRV2_dof_record& ZRV2_dof_record::set_from_outcome(int outcome, const ZRV2_vector_2d& point_in,
                                                   const ZRV2_vector_2d& direction_in) {
  point = point_in;
  direction = direction_in;
  // The vectors are already stored, so an outcome outside the table changes them while counts and
  // kinds keep their earlier values. Outcome 8 selects {1, 1, 5, 1}: one rotation, one
  // translation, TRANS_FREE_DIRECTION, then ROT_CENTRE.
  if (outcome < 0 || outcome >= 16) return *this;
  const Outcome& o = kOutcomes[outcome];
  rotations = o.rotations;
  translations = o.translations;
  kind = o.kind;
  second_kind = o.second_kind;
  return *this;
}

void ZRV2_dof_record::set_rotation_centre(const ZRV2_vector_2d& centre) {
  rotations = 1;
  kind = kind_rot_centre;
  point = centre;
}

void ZRV2_dof_record::set_free_rotation() {
  rotations = 1;
  translations = 0;
  kind = second_kind = kind_no_info;
}

// The vector goes into point, not into the direction field, and replaces any centre there. After
// set_rotation_centre both counts are 1, but kind and point describe the translation alone.
void ZRV2_dof_record::set_translation_direction(const ZRV2_vector_2d& dir) {
  translations = 1;
  kind = kind_trans_direction;
  point = dir;
}

void ZRV2_dof_record::set_instant_translation_direction(const ZRV2_vector_2d& dir) {
  translations = 1;
  kind = kind_trans_inst_direction;
  point = dir;
}

void ZRV2_dof_record::set_translation_around(const ZRV2_vector_2d& centre) {
  translations = 1;
  kind = kind_trans_around;
  point = centre;
}

void ZRV2_dof_record::clear_counts() {
  rotations = translations = 0;
  clear_sizes();
}

void ZRV2_dof_record::clear_sizes() { sizes = second_size = 0; }

// Each output is tested separately; point_xy and direction_xy need room for two doubles each.
void ZRV2_dof_record::write_out(int* rotations_out, int* translations_out, int* sizes_out, int* second_size_out,
                                int* kind_out, int* second_kind_out, double* point_xy, double* direction_xy) const {
  if (rotations_out != nullptr) *rotations_out = rotations;
  if (translations_out != nullptr) *translations_out = translations;
  if (sizes_out != nullptr) *sizes_out = sizes;
  if (second_size_out != nullptr) *second_size_out = second_size;
  if (kind_out != nullptr) *kind_out = kind;
  if (second_kind_out != nullptr) *second_kind_out = second_kind;
  if (point_xy != nullptr) {
    point_xy[0] = point.x;
    point_xy[1] = point.y;
  }
  if (direction_xy != nullptr) {
    direction_xy[0] = direction.x;
    direction_xy[1] = direction.y;
  }
}
