#pragma once
// Closed cycles of symmetries between centred geometries (points, lines, circles, ellipses): a chain
// of geometries, each the mirror image of the one before, that comes back to where it started. When
// the cycle is long enough and its axes hang together, one of its symmetries is implied by the
// others. The tail entry (zrv2_prune_axis_symmetry_circles) is declared with the rule library.

#include <deque>
#include <unordered_map>
#include <vector>

class ZRV2_flag;
class ZRV2_g_node;
class ZRV2_h_node;
class ZRV2_idimension_system;
class ZRV2_star_node;
template <class T>
class ZRV2_stack;

// Budget units one level of the cycle search, the axis flood and the probe takes from the dimension
// system's recursion budget.
inline constexpr int kSymmetryCycleBudget = 1200;

// What the searches know of a centre class they met: whether the holders of the class's symmetry
// links are marked. Only for a class whose symmetry links all lead out of it: then every member
// answers the same links' holders, and a search marks or clears them all at once.
struct ZRV2_symmetry_class_state {
  bool holders_marked = false;
};

// The centre classes the searches met, each member pointing at its class's state (null for a class
// with a symmetry link inside it). Good while no link changes: the rule forgets it whenever it
// releases a star.
struct ZRV2_symmetry_class_memo {
  std::unordered_map<const ZRV2_g_node*, ZRV2_symmetry_class_state*> class_of;
  std::deque<ZRV2_symmetry_class_state> classes;
  void forget() {
    class_of.clear();
    classes.clear();
  }
};

// State of the cycle search from one start geometry.
struct ZRV2_symmetry_cycle_record {
  ZRV2_flag* mark = nullptr;                           // the rule's visit mark M
  std::vector<ZRV2_star_node*>* candidates = nullptr;  // K: the stars of the cycle found, closing star first
  std::vector<ZRV2_g_node*> path;                      // geometries of the search path, newest last
  std::vector<ZRV2_g_node*> axes;                      // the axis of each star taken, newest last
  int mode = 1;                                        // 1 search, 0 clear the search's marks
  ZRV2_g_node* found = nullptr;                        // where the current cycle closed
  ZRV2_idimension_system* system = nullptr;            // whose recursion budget the walks spend
  ZRV2_symmetry_class_memo* classes = nullptr;         // the classes met; null: none remembered
};

// State of the flood over the relations of the axes.
struct ZRV2_axis_flood_record {
  ZRV2_g_node* start_axis = nullptr;
  ZRV2_flag* f1 = nullptr;  // reached by the flood
  ZRV2_flag* f2 = nullptr;  // the cycle's geometries and axes, where probes stop
  std::vector<ZRV2_g_node*> marked;
  ZRV2_idimension_system* system = nullptr;
};

// 1 when an accepted cycle was found below x (previous: the star that led to x, or null).
int zrv2_symmetry_cycle_search(ZRV2_g_node* x, ZRV2_symmetry_cycle_record& record, ZRV2_star_node* previous);
// 1 when the cycle closing at x is long enough and all its axes are reached from the newest one.
int zrv2_symmetry_cycle_accepted(ZRV2_symmetry_cycle_record& record, ZRV2_g_node* x);
void zrv2_flood_axis_relations(ZRV2_axis_flood_record& record, ZRV2_g_node* g, int depth, ZRV2_h_node* arrival);
// 1 when the geometry behind the spoke link (a link in a star's list) is constructible without the
// star; every link the probe deactivates is active again afterwards.
int zrv2_probe_spoke_constructible(ZRV2_h_node* link, ZRV2_flag& f2);
int zrv2_probe_constructible_behind(ZRV2_h_node* link, ZRV2_stack<ZRV2_h_node>& deactivated, int depth, ZRV2_flag& f3,
                                    ZRV2_flag& f2);
// Deactivates the far link of every active constraint of n (pushing each on `deactivated`).
void zrv2_detach_neighbour_links(ZRV2_g_node* n, ZRV2_stack<ZRV2_h_node>& deactivated);
