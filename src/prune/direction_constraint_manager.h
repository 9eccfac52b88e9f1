#pragma once
// Direction classes of one run of the over-definition pass. Lines (and other directed geometries)
// tied by PARALLEL and PERPENDICULAR constraints with a known sense fall into one class, in which
// every direction is a whole number of quarter turns from every other. The rules ask how two lines
// relate, add the internal PARALLEL or PERPENDICULAR constraints they have proved, and the manager
// marks constraints whose senses contradict their class. At the end of the loop it writes the senses
// the classes imply back into the constraints and reports contradicting ones NOT_RESOLVABLE.
//
// Class word: class id in the upper bits (a multiple of 4, 0 unclassified), quarter turns in the low
// two bits. The manager classifies by its own copy and publishes every word on the geometry
// (ZRV2_g_node::turn_class), where it stays valid until the next start. Every walk uses an explicit work stack and
// moves a geometry at most once per class id, so it ends on any graph.

#include <cstdint>
#include <unordered_map>
#include <vector>

class ZRV2_auto_reset_flag;
class ZRV2_d_node;
class ZRV2_d_node_list;
class ZRV2_g_node;
class ZRV2_h_node;
class ZRV2_idimension_system;

class zrv2_direction_constraint_manager {
 public:
  explicit zrv2_direction_constraint_manager(ZRV2_idimension_system* system);
  ~zrv2_direction_constraint_manager();
  zrv2_direction_constraint_manager(const zrv2_direction_constraint_manager&) = delete;
  zrv2_direction_constraint_manager& operator=(const zrv2_direction_constraint_manager&) = delete;

  // Clears the class words, then (with directed constraints counted) classifies the application and
  // the internal constraint lists.
  void start();
  // Adds an internal PARALLEL (parallel != 0) or PERPENDICULAR from g1 to g2 with the given sense,
  // unless the classes already imply it (answer 0). A relation the classes contradict is still added,
  // marked as a conflict, and *conflict is set. 1 when a constraint was added.
  int add_direction_constraint(ZRV2_g_node* g1, ZRV2_g_node* g2, int parallel, int positive, int* conflict);
  // 1 same direction, -1 opposite, 0 otherwise (unclassified, other classes, or a quarter turn).
  int relation(const ZRV2_g_node* g1, const ZRV2_g_node* g2) const;
  // Joins the undirected constraints, writes senses, spreads and reports conflicts; once.
  void finish();

  std::int32_t class_word(const ZRV2_g_node* g) const;
  int class_count() const { return class_counter_ / 4; }
  bool is_conflict(const ZRV2_d_node* d) const;

  // Quarter turns carrying the first end's direction onto the second end's; -1 for other kinds.
  static int quarter_offset(ZRV2_d_node* d);
  // A PARALLEL or PERPENDICULAR that carries an alignment requirement.
  static bool is_directed(const ZRV2_d_node* d);

 private:
  void set_word(ZRV2_g_node* g, std::int32_t w);
  void classify_list(ZRV2_d_node_list* list);
  void spread_class(ZRV2_g_node* g, std::int32_t w);
  void enter_constraint(ZRV2_d_node* d);
  void shift_class(ZRV2_g_node* g, std::int32_t old_id, std::int32_t new_id, int shift);
  void enter_remaining(ZRV2_d_node_list* list);
  void write_alignments(ZRV2_d_node_list* list);
  void spread_conflicts();
  void report_conflicts();
  void mark_conflict(ZRV2_d_node* d);

  ZRV2_idimension_system* system_;   // not owned
  ZRV2_auto_reset_flag* conflicts_;  // owned; taken at the first conflict, null without a flag pool
  std::unordered_map<const ZRV2_g_node*, std::int32_t> words_;
  std::vector<ZRV2_d_node*> conflict_list_;  // constraints marked, in marking order
  std::int32_t class_counter_ = 0;
  bool finished_ = false;
};

// One constraint waiting to be entered at finish: its misfit (how far the current directions are
// from what its ends' sensed constraints ask) and whether it is still active.
struct zrv2_direction_misfit_entry {
  ZRV2_d_node* d;
  double misfit;
  bool active;
};

// Orders the waiting constraints: ascending by misfit, and among misfits that lie within the angular
// resolution of each other an active constraint before a released one. Runs of misfits within the
// resolution are taken from the lowest misfit of the run (a misfit not a number counts as the
// largest), so the order is strict and the same whatever the list order; equal entries keep it.
void zrv2_direction_misfit_order(std::vector<zrv2_direction_misfit_entry>& entries, double resolution);

// The direction-class rule of the loop: lines tangent to one circle at a fixed offset from each
// other, and the ends of a symmetric constraint with its axis, hand their implied direction relation
// to the manager. 1 when a constraint was added.
int zrv2_prune_direction_classes(ZRV2_idimension_system* system, zrv2_direction_constraint_manager* manager);

// Directed relations other than PARALLEL / PERPENDICULAR become internal PARALLEL / PERPENDICULAR
// constraints before the over-definition pass: rigid angles of a whole number of quarter turns
// (released PRUNED), directed distances between two lines, coincident ellipses and like geometries
// with an alignment.
void zrv2_prepare_direction_constraints(ZRV2_idimension_system* system);
