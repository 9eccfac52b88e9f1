#pragma once
// Resolution tallies and coincidence components: what closed-form resolution asks before it chooses
// how to place a geometry. A tally counts the constraints acting on one geometry by the role they
// play there; the small tests look at a collection of end links; the component search finds the
// geometry joined to two geometries through coincidences. All of them read the model and change
// nothing in it (visit marks aside, all cleared before they return).

#include <cstdint>

class ZRV2_g_node;
class ZRV2_h_node;
template <class T>
class ZRV2_stack;

// Counters of one geometry, filled by zrv2_resolution_tally_init and zrv2_resolution_tally_count.
struct zrv2_resolution_tally {
  ZRV2_g_node* geometry = nullptr;       // the geometry tallied; not owned
  std::int32_t freedoms = 0;             // its freedom count
  std::int32_t positional_freedoms = 0;  // freedoms - size freedoms - rotational freedoms
  std::int32_t rotational_freedoms = 0;  // 1 for directed kinds, 2 for a 2-D pattern
  std::int32_t size_freedoms = 0;        // zrv2_size_parameter_count of its kind
  std::int32_t equations = 0;            // equations of the constraints counted as ordinary
  std::int32_t directional = 0;          // angular constraints (and direction stars on lines)
  std::int32_t centre_equations = 0;     // ordinary equations acting on a circle's centre
  std::int32_t driven = 0;               // variable-driven or grouped constraints and attached values
  std::int32_t equal_radii = 0;
  std::int32_t foreign_dependences = 0;  // dependences whose dependent end is another geometry
  std::int32_t own_dependences = 0;      // dependences whose dependent end is this one (stops counting)
  std::int32_t foreign_resolving_dependences = 0;
  std::int32_t own_resolving_dependences = 0;
  std::int32_t own_parameters = 0;  // PARAMETER_VALUE with this geometry as first end
  std::int32_t foreign_parameters = 0;
  std::int32_t own_grouped_parameters = 0;
  std::int32_t foreign_grouped_parameters = 0;
  std::int32_t attached_freedoms = 0;        // ZRV2_g_node::count_attached_dofs
  std::int32_t parameter_partner_kind = 19;  // kind at the far end of a curve's own PARAMETER_VALUE
  std::int32_t not_resolvable = 0;           // constraints at the geometry with status NOT_RESOLVABLE
};

// Size parameters of a geometry kind: 1 for CIRCLE, the scalable sets and the linear and circular
// patterns, 2 for ELLIPSE and PATT2D, 0 otherwise.
int zrv2_size_parameter_count(int kind);

// Fills the geometry and its freedom splits; every counter 0, the partner kind NOT_GEOMETRY (19).
// Nothing for a null tally; a null geometry leaves every freedom at 0.
void zrv2_resolution_tally_init(zrv2_resolution_tally* tally, ZRV2_g_node* geometry);
// Pushes the geometry's active end links, in list order; nothing for a null stack or tally.
void zrv2_collect_active_end_links(zrv2_resolution_tally* tally, ZRV2_stack<ZRV2_h_node>* stack);
// Counts the constraints at the geometry by its kind. An ELLIPSE is not counted.
void zrv2_resolution_tally_count(zrv2_resolution_tally* tally);
// 1 when the constraint of any link is a minimum constraint; 0 for a null stack.
int zrv2_any_minimum_constraint(zrv2_resolution_tally* tally, ZRV2_stack<ZRV2_h_node>* stack);
// 1 when any link's constraint carries bit 0 of its per-evaluation flags; 0 for a null stack.
int zrv2_any_flagged_constraint(zrv2_resolution_tally* tally, ZRV2_stack<ZRV2_h_node>* stack);
// 1 when the links' constraints are coupled: every member of exactly one equality group and no
// member of another, or two variable-driven constraints whose variables enter one equation.
int zrv2_constraints_coupled(ZRV2_stack<ZRV2_h_node>* stack);
// 1 when the stack holds two COINCIDENT links of points (of different identity classes) on two
// parallel lines and the axis of the spoke's star makes an angle with a sine of at most 0.2 with the
// first line's fixed direction; 0 when the axis has no fixed direction or nothing matches.
int zrv2_symmetry_axis_along_parallel_lines(ZRV2_h_node* spoke, ZRV2_stack<ZRV2_h_node>* stack);
// Pushes g and the geometry joined to it through active coincidences, not passing through fixed
// geometry of application kinds, each once; every geometry pushed carries `mark` (set here).
class ZRV2_flag;
void zrv2_collect_coincidence_component(ZRV2_g_node* g, ZRV2_flag& mark, ZRV2_stack<ZRV2_g_node>* stack);
// The coincidence components of c (not through a) and of d (not through b): pushes on `out` the
// constraints, neither angular nor size relations, between the two components; 1 when both
// components hold fixed geometry. Null arguments answer 0.
int zrv2_fixed_coincidence_components(ZRV2_g_node* a, ZRV2_g_node* b, ZRV2_g_node* c, ZRV2_g_node* d,
                                      ZRV2_stack<ZRV2_h_node>* out);
