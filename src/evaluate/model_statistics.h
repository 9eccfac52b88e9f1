#pragma once
// The counts record of one dimension system: how many geometry and constraint nodes of each kind the
// system holds, with fixity, help-point and alignment totals, so that phases and rules can skip
// themselves without a walk over the lists. Reset by every list preparation and constraint balance;
// between two resets the counters only grow. Owned by its dimension system; every geometry node of
// the system points to it and reaches the system's solve state through it.

#include <cstdint>

#include "interface/solve_state.h"

class ZRV2_idimension_system;

// Ordered pairs of 32-bit keys (direction-class ids, signed by direction), kept in the order added.
// Invariant: 0 <= count <= capacity <= 32767; the first 10 pairs live inside the object.
class ZRV2_key_pair_list {
 public:
  static constexpr std::int32_t kInitialCapacity = 10;
  static constexpr std::int32_t kMaximumCapacity = 32767;

  ZRV2_key_pair_list();
  ~ZRV2_key_pair_list();
  ZRV2_key_pair_list(const ZRV2_key_pair_list&) = delete;
  ZRV2_key_pair_list& operator=(const ZRV2_key_pair_list&) = delete;

  // Appends (first, second) unless that ordered pair is held; grows a full list to twice its
  // capacity (at most 32767). A list full at 32767 drops the pair silently.
  void add_unique(std::int32_t first, std::int32_t second);
  // True when the ordered pair (first, second) is held: (a, b) and (b, a) differ.
  bool contains(std::int32_t first, std::int32_t second) const;
  // Empties the list; capacity and storage stay.
  void clear() { count = 0; }

  std::int32_t first_key(std::int32_t index) const { return first_keys[index]; }
  std::int32_t second_key(std::int32_t index) const { return second_keys[index]; }

  std::int32_t count = 0;
  std::int32_t capacity = kInitialCapacity;

 private:
  void grow(std::int32_t new_capacity);

  std::int32_t* first_keys;   // inline_first or owned heap storage of `capacity` entries
  std::int32_t* second_keys;  // inline_second or owned heap storage of `capacity` entries
  std::int32_t inline_first[kInitialCapacity] = {};
  std::int32_t inline_second[kInitialCapacity] = {};
};

class ZRV2_model_statistics {
 public:
  // A record for `system` (not owned; may be null): a fresh solve state, an empty key-pair list of
  // capacity 10 and every counter 0.
  explicit ZRV2_model_statistics(ZRV2_idimension_system* system = nullptr);
  ~ZRV2_model_statistics();
  ZRV2_model_statistics(const ZRV2_model_statistics&) = delete;
  ZRV2_model_statistics& operator=(const ZRV2_model_statistics&) = delete;

  // Adds 1 to the counter of a constraint kind; kinds without a counter change nothing.
  void count_constraint(int kind);
  // Adds 1 to the counter of a geometry kind; kinds without a counter change nothing.
  void count_geometry(int kind);
  // Every counter to 0 and the key-pair list emptied; the solve state and the system are kept.
  void reset();

  ZRV2_key_pair_list* key_pairs() const { return key_pair_list; }
  ZRV2_idimension_system* dimension_system() const { return system; }
  ZRV2_solve_state* state() { return &solve_state; }

  // Counters, in this order. Fixity counts exclude the kinds NUMBER, VECTOR, STAR_NODE, CHAIN,
  // NOT_GEOMETRY and HXB_LOOP_HUB_NODE.
  std::int32_t fixed_geometries = 0;
  std::int32_t frozen_geometries = 0;
  std::int32_t variable_nodes = 0;  // variable geometry nodes, counted here only
  std::int32_t circles = 0;         // CIRCLE (not FIXED_RADIUS_CIRCLE)
  std::int32_t ellipses = 0;
  std::int32_t parametrics = 0;
  std::int32_t copy_nodes = 0;  // copy and split-copy nodes, besides their kind
  std::int32_t splines = 0;
  std::int32_t conics = 0;
  std::int32_t offset_curves = 0;  // OFFSET_PARAMETRIC and OFFSET_ELLIPSE
  std::int32_t tangents = 0;
  std::int32_t parallels = 0;  // PARALLEL and PERPENDICULAR
  std::int32_t symmetrics = 0;
  std::int32_t equal_radii = 0;
  std::int32_t equal_distances = 0;
  std::int32_t equal_angles = 0;
  std::int32_t equal_parameters = 0;
  std::int32_t equal_derivatives = 0;  // EQUAL_DIRECTION .. EQUAL_SECOND_DERIVATIVE
  std::int32_t patterned = 0;
  std::int32_t patt2d_patterns = 0;
  std::int32_t folded_patterns = 0;  // patterns the reduction identified by a period of 2 or more
  std::int32_t midpoint_stars = 0;   // MIDSTAR_CEN
  std::int32_t normals = 0;
  std::int32_t scalable_sets = 0;
  std::int32_t uni_scalable_sets = 0;
  std::int32_t rigid_sets = 0;   // SET
  std::int32_t loop_hubs = 0;    // HXB_LOOP_HUB_NODE
  std::int32_t help_points = 0;  // help points used by the constraints prepared (0-2 each)
  std::int32_t rigid_dimensions = 0;
  std::int32_t valued_geometries = 0;  // geometry whose value state is other than 1
  std::int32_t relative_transforms = 0;
  std::int32_t equal_relative_transforms = 0;
  std::int32_t aligned_directions = 0;  // PARALLEL / PERPENDICULAR with a settled alignment
  std::int32_t aligned_tangents = 0;    // TANGENT with an EQUAL, OPPOSITE or CURRENT alignment
  std::int32_t linear_patterns = 0;
  std::int32_t circular_patterns = 0;

  // Earlier names of three counters, kept for the node code that uses them.
  std::int32_t& fixed_count = fixed_geometries;
  std::int32_t& frozen_count = frozen_geometries;
  std::int32_t& loop_hub_count = loop_hubs;

  // The system's solve state, created with the record; its phase selects the current transform
  // record of every geometry of the system.
  ZRV2_solve_state solve_state;

 private:
  ZRV2_key_pair_list key_pair_storage_;                    // held in place: every record has one
  ZRV2_key_pair_list* key_pair_list = &key_pair_storage_;  // the record's own list
  ZRV2_idimension_system* system;                          // not owned
};
