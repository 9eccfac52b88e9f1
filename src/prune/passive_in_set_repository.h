#pragma once
// Repository of the passive members of one set: point and line members that only the set's own
// protected constraints tie to other members of the set, and that no construction inside the set
// uses. While the over-definition pass runs they are parked: out of the set's member list (on a list
// the repository owns), their links inactive, their classes cleared and their flag word carrying
// kParkedFlag, so that no rule sees them. restore puts them back. Owned by its set.

#include <cstdint>
#include <vector>

#include "manager/stack.h"

class ZRV2_g_node;
class ZRV2_h_node;
class ZRV2_manager_globals;
class ZRV2_set_g_node;
class ZRV2_set_g_node_list;

class ZRV2_passive_in_set_repository {
 public:
  // Flag-word bit of a parked member; a constraint whose ends differ in it does not count.
  static constexpr std::uint32_t kParkedFlag = 0x8000u;

  explicit ZRV2_passive_in_set_repository(ZRV2_set_g_node* set);
  // Restores whatever is still parked (no numbering), then frees the parked list.
  virtual ~ZRV2_passive_in_set_repository();
  ZRV2_passive_in_set_repository(const ZRV2_passive_in_set_repository&) = delete;
  ZRV2_passive_in_set_repository& operator=(const ZRV2_passive_in_set_repository&) = delete;

  // Parks the passive members; 1 when it parked any. A set without a kit context, without members,
  // or with a spline member carrying interpolation conditions parks nothing.
  int analyse();
  // Puts every parked member back (last parked first) with its links active, then gives the restored
  // members the classes of the members their protected constraints tie them to. The counters are
  // the loop's running counters and may all be null: then nothing is numbered; otherwise each restored
  // member takes its identity and class numbers from them (the sum counter adds the classes taken).
  void restore(std::int32_t* identity_counter, std::int32_t* class_counter, std::int32_t* sum_counter,
               std::int32_t* line_class_counter, int mode);

  std::size_t parked_count() const { return parked_.count(); }
  ZRV2_g_node* parked_at(std::size_t i) const { return parked_.at(i); }

 private:
  bool is_passive(ZRV2_g_node* member, const class ZRV2_flag& m1, const ZRV2_flag& m2, const ZRV2_flag& m3);
  void park(ZRV2_g_node* member);

  ZRV2_manager_globals* context_;                      // kit context of the set; not owned
  ZRV2_set_g_node* set_;                               // the set served; not owned
  ZRV2_set_g_node_list* parked_list_;                  // owned; holds the parked members
  ZRV2_stack<ZRV2_g_node> parked_;                     // parked members, newest first
  ZRV2_stack<ZRV2_g_node> saved_positions_;            // per parked member: its predecessor in the member list
  std::vector<ZRV2_stack<ZRV2_h_node>*> saved_links_;  // per parked member, in parking order: its
                                                       // active end links when parked (owned), or null
  std::vector<char> joined_;                           // per parked member, in parking order: it had joined the set
};

class ZRV2_g_node_list;
// Builds the repository of each application set of the list (SET, SCALABLE_SET, UNI_SCALABLE_SET,
// not internal, with members); 1 when any set kept one.
int zrv2_collect_passive_in_sets(ZRV2_g_node_list* unknown);
// Restores the parked members of every set of the list and deletes the repositories; 1 when any set
// held one.
int zrv2_restore_passive_in_sets(ZRV2_g_node_list* unknown, std::int32_t* identity_counter, std::int32_t* class_counter,
                                 std::int32_t* sum_counter, std::int32_t* line_class_counter, int mode);
