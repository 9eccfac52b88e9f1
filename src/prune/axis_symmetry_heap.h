#pragma once
// Passes of the tail rule that prunes mirror images of constraints (the rule itself,
// zrv2_prune_axis_symmetry_heap, is declared with the other rules in prune/over_definition_rules.h).

class ZRV2_d_node;
class ZRV2_d_node_list;
class ZRV2_heap;
class ZRV2_heap_object;
class ZRV2_manager_globals;
class ZRV2_model_statistics;
class ZRV2_node_list;

// Moves every member of `home` into `work` for the length of a scope (they arrive in reverse order)
// and moves them back, reversing again, when restore() is called or the scope ends on any path, so
// `home` always ends with its members in their former order.
class ZRV2_moved_list_members {
 public:
  ZRV2_moved_list_members(ZRV2_node_list* home, ZRV2_node_list* work);
  ~ZRV2_moved_list_members() { restore(); }
  ZRV2_moved_list_members(const ZRV2_moved_list_members&) = delete;
  ZRV2_moved_list_members& operator=(const ZRV2_moved_list_members&) = delete;
  // Moves the members back now; later calls do nothing.
  void restore();

 private:
  ZRV2_node_list* home_;
  ZRV2_node_list* work_;
};

// 1 for a COINCIDENT without the identity flag, a TANGENT, or a DISTANCE between two points that
// belongs to an equality group: the constraints the mirror heap takes.
int zrv2_is_heap_mirror_candidate(ZRV2_d_node* d);
// 1 when the constraint's configuration is decided (configuration class 0, 1 or 4, or 2 or 3 with
// solution choice 0), so that its images can be compared with it.
int zrv2_configuration_settled(ZRV2_d_node* d);

// The order of the mirror heap's entries (ZRV2_d_heap_object): true when a may stand below b, so that
// b comes out first. Entries with help points first, then those whose choice code is 1 or 2, then the
// smaller rounded value (0, unnumbered, last); among equal values the application's constraint
// before an internal one, then the geometry order of the ends.
bool zrv2_mirror_heap_order(ZRV2_heap_object* a, ZRV2_heap_object* b, ZRV2_heap_object* b_again, ZRV2_heap* heap);

// Every settled COINCIDENT (not an identity), TANGENT or EQUAL_DISTANCE of the temporary list prunes
// its mirror images.
void zrv2_prune_temp_constraint_mirrors(ZRV2_d_node_list* temporary, ZRV2_manager_globals* context);
// The coincidences, tangencies and equal point distances of both lists, taken from a heap ordered by
// help points, choice codes and distance from the valued constraints, each prune their mirror images;
// a source pruned meanwhile does not propagate.
void zrv2_prune_constraint_mirrors_by_heap(ZRV2_d_node_list* application, ZRV2_d_node_list* work,
                                           ZRV2_manager_globals* context);

// A step of a linear pattern between P and Q whose mirror images about an axis parallel to the
// pattern are a step of the same pattern and count: the image step is PRUNED. Nothing without
// PATTERNED constraints.
void zrv2_prune_mirrored_pattern_steps(ZRV2_d_node_list* work, ZRV2_manager_globals* context,
                                       ZRV2_model_statistics* counts);
// Every symmetry of the list prunes the symmetries its images through other symmetries imply.
void zrv2_prune_symmetry_propagation_pass(ZRV2_d_node_list* work, ZRV2_manager_globals* context);
// Two mirrored points against two circles whose centres lie on each other, one centre on the axis
// and the other circle tangent to the axis: a coincidence of the pair with the circles is implied.
// 1 when a status change was accepted.
int zrv2_prune_symmetric_circle_pair_contact(ZRV2_d_node* axis_spoke, ZRV2_manager_globals* context,
                                             ZRV2_model_statistics* counts);

class ZRV2_g_node;
class ZRV2_geometry;
class ZRV2_help_point;

// Tangent and point contacts of a spline (or an offset curve) X mirrored onto contacts of its mirror
// image Y about A at the same parameter: the image contact is PRUNED.
void zrv2_prune_spline_mirror_contacts(ZRV2_g_node* x, ZRV2_g_node* y, ZRV2_g_node* axis);
// The tangency of g with g2 located from p1 and from p2 lands at one parameter of g (1 also when a
// location fails).
int zrv2_mirrored_tangent_parameters_coincide(ZRV2_geometry* g, ZRV2_geometry* g2, const ZRV2_help_point* p1,
                                              const ZRV2_help_point* p2);
