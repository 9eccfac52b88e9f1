#pragma once
// Position rules of the prune-by-positions tail rule that start from points and lines, and the
// preparation passes that run before its propagation: contact normals through the common centre
// of concentric circles, circular pattern centres placed from two known instances, and dependent
// curves re-read from moved drivers. Every rule reads current positions of fixed geometry, moves
// nothing (the preparation passes move only current transform records, which the caller resets)
// and releases the constraints it finds implied with status PRUNED.

#include <cstdint>
#include <memory>

class ZRV2_d_node;
class ZRV2_flag;
class ZRV2_g_node;
class ZRV2_g_node_list;
class ZRV2_known_record;
class ZRV2_line;
class ZRV2_manager_globals;
class ZRV2_model_statistics;
class ZRV2_point;
template <class T>
class ZRV2_stack;
struct ZRV2_vector_2d;

// ---- Lines that fixed geometry places ----

// LINE: 1 when fixed geometry fixes where the line lies (the line itself fixed, two fixed coincident
// points apart, or one and a direction from a placed PARALLEL or PERPENDICULAR line); `record` then
// holds that position (a unit direction). Takes a visit mark of its own.
std::int32_t zrv2_determined_line(ZRV2_g_node* line, ZRV2_line& record);
// The recursive step, with the caller's mark and stack of visited lines; budgeted per level.
std::int32_t zrv2_determined_line_step(ZRV2_g_node* line, ZRV2_line& record, ZRV2_flag& mark,
                                       ZRV2_stack<ZRV2_g_node>& visited);

// ---- Tangency normals through a common centre ----

// The normals of one concentric group: the first normal kept, then the centre where the second
// crosses it. Owned by the caller's frame; the geometries it holds are deleted when a new group
// starts, by release_geometries, or with the record.
struct zrv2_centre_normals {
  zrv2_centre_normals(ZRV2_manager_globals* kit, ZRV2_g_node_list* geometry_list);
  ~zrv2_centre_normals();
  zrv2_centre_normals(const zrv2_centre_normals&) = delete;
  zrv2_centre_normals& operator=(const zrv2_centre_normals&) = delete;

  // Deletes the first normal and the centre and goes back to state 0.
  void release_geometries();

  // One contact of the group: circle tangent to line L (constraint t) and through point P
  // (constraint k), P on L; n counts the contacts of the circle so far (1 for its first).
  // Constraints that define the first normal or the centre take the group mark.
  void add_normal(ZRV2_d_node* t, ZRV2_d_node* k, ZRV2_g_node* P, ZRV2_g_node* L, std::int32_t n,
                  ZRV2_flag& group_mark);

  ZRV2_manager_globals* context;            // linear and angular resolution, mark pool
  ZRV2_g_node_list* list;                   // the unknown geometry list walked by the pass
  std::int32_t state = 0;                   // 0 no normal yet, 1 one normal kept, 2 centre known
  std::unique_ptr<ZRV2_line> first_normal;  // first normal line of the current group, or null
  std::unique_ptr<ZRV2_point> centre;       // crossing of the first two normals, or null
};

// Walks the concentric groups of circles of the record's list and releases the contact
// constraints whose normals pass through the centre fixed by two earlier normals.
void zrv2_prune_tangency_normals(zrv2_centre_normals& record);
// Marks and pushes every geometry reached from `node` through CONCENTRIC constraints (depth first,
// the node first), on a work stack; nothing when the system's recursion budget is spent.
void zrv2_gather_concentric_circles(zrv2_centre_normals& record, ZRV2_g_node* node, ZRV2_flag& mark,
                                    ZRV2_stack<ZRV2_g_node>& group);
// Finds the contacts of one gathered group and hands each to the record.
void zrv2_tangency_normals_of_group(zrv2_centre_normals& record, ZRV2_stack<ZRV2_g_node>& group);
// 1 when the node, or a node of its identity cluster, is fixed geometry of a public kind.
std::int32_t zrv2_is_fixed_or_identified_fixed(zrv2_centre_normals& record, ZRV2_g_node* node);

// ---- Circular pattern centres and dependent curves ----

// Moves the centre geometry of every circular pattern that has two known instances joined through
// its stars to the centre they imply, marks its position known and marks the spokes used.
void zrv2_place_circular_pattern_centres(ZRV2_g_node_list* list, ZRV2_known_record* record);
// Depth-first search from `g` through identity links and PATTERN stars in state 3 for a geometry
// whose position is known; sums the pattern steps. 1 when found (out node and steps written, the
// constraints passed pushed on `path`, the last step first). Budgeted per level.
std::int32_t zrv2_find_known_instance(ZRV2_g_node* g, std::int32_t steps, ZRV2_flag& mark,
                                      ZRV2_stack<ZRV2_g_node>& visited, ZRV2_stack<ZRV2_d_node>& path,
                                      ZRV2_g_node** found, std::int32_t* found_steps, ZRV2_d_node* arrival);
// Re-reads dependent parametric curves whose drivers are all known and one moved (pushing them on
// `refresh` to be read again after the propagation), floods what they determine and marks their
// dependence constraints used.
void zrv2_refresh_dependent_curves(ZRV2_g_node_list* list, ZRV2_stack<ZRV2_g_node>& refresh,
                                   ZRV2_manager_globals* context, ZRV2_model_statistics* counts);

// ---- Point position rules ----

void zrv2_point_rule_mirrored_circle_contact(ZRV2_g_node* point);
void zrv2_point_rule_equal_distances_about_axis(ZRV2_g_node* point);
void zrv2_point_rule_tangent_circles_on_centre_line(ZRV2_g_node* point);

// ---- Line position rules: mirror images and parallel tangents ----

void zrv2_line_rule_mirror_axis_point(ZRV2_g_node* line);
void zrv2_line_rule_mirrored_point_on_mirror_line(ZRV2_g_node* line);
void zrv2_line_rule_parallel_tangents(ZRV2_g_node* line);
void zrv2_line_rule_axis_through_point(ZRV2_g_node* line);
// The constraint standing in for a released point-on-line COINCIDENT: the line's COINCIDENT to the
// mirror image of the point through a symmetry whose axis is perpendicular to the line; null when
// there is none.
ZRV2_d_node* zrv2_mirror_substitute_coincidence(ZRV2_d_node* coincident);

// ---- Line position rules: linear patterns and relative transforms ----

void zrv2_line_rule_pattern_spline_contacts(ZRV2_g_node* linear_pattern);
void zrv2_line_rule_relative_transform_pair(ZRV2_g_node* line);
void zrv2_line_rule_relative_transform_images(ZRV2_g_node* line);
// An EQUAL_RELATIVE_TRANSFORM_CEN spoke of r3 whose point end is fixed (F) and whose other end has a
// spoke of r4 to a fixed geometry (G); null when there is none.
ZRV2_d_node* zrv2_find_transform_witness(ZRV2_g_node* r3, ZRV2_g_node* r4, ZRV2_g_node** fixed_point,
                                         ZRV2_g_node** fixed_node);
// From point x on `line`: reduces by end kind the relative-transform stars of the line whose image
// lines hold the images of x (along unit direction t), and goes on to the images; `mark` keeps each
// geometry to one visit, and each level draws on the system's recursion budget.
void zrv2_reduce_image_stars(ZRV2_g_node* x, ZRV2_g_node* line, const ZRV2_vector_2d& t, ZRV2_flag& mark);
