#pragma once
// ZRV2_p_node: the help parameter of one constraint end on a curve. It lives in the curve's g_node
// help-point list, is attached to the constraint through that end's link, can be fixed (a toggle),
// and carries a public G_* status reported to the application through p_status when the
// application made it.

#include <cstdint>
#include <memory>

#include "nodes/s_node.h"
#include "nodes/typed_node_lists.h"

class ZRV2_ap_node;
class ZRV2_d_node;
class ZRV2_g_node;
class ZRV2_v_node;
class ZRV2_manager_globals;
class ZRV2_pncf_node_list;
class ZRV2_variable_g_node;

class ZRV2_p_node : public ZRV2_s_node {
 public:
  static constexpr std::uint32_t kApplicationMade = 0x1;
  static constexpr std::uint32_t kUnchangedByLastEvaluation = 0x2;
  static constexpr std::uint32_t kParameterDetermined = 0x4;
  static constexpr std::uint32_t kInterfaceMade = 0x8;
  // Bit of the constraint's flag word telling that one of its ends has a help parameter.
  static constexpr std::uint32_t kConstraintHasHelpParameter = 0x10;

  // Linked into `list`; statuses UNKNOWN, fixity free; the constraint of `end_link_` gets the
  // has-help-parameter flag. `context_` is where reports go.
  ZRV2_p_node(ZRV2_p_node_list* list, ZRV2_ap_node* end_link_, ZRV2_manager_globals* context_);
  ~ZRV2_p_node() override;

  void set_status(int new_status, int) override { status = new_status; }
  // Reports an application-made node through erased_node, frees the owned data, unlinks and deletes.
  // PROVISIONAL: the erasing-node notice, the held help-point mark, the fixing PARAMETER_VALUE
  // constraint and the system's forget operations wait for dimension nodes and the dimension system.
  void erase() override;
  int get_id() const override { return 0; }
  int set_id(int) override { return 0; }
  int compare(ZRV2_node*) override { return 0; }
  // The dimension system of the owning g_node.
  ZRV2_idimension_system* dimension_system() override;
  bool save_status() override;
  int visit_connected(ZRV2_all_connected_data*, ZRV2_ap_node*, void*) override { return 0; }
  bool is_p_node() const override { return true; }

  // Fixing is a toggle: fixed <-> free (see toggle in the source).
  void toggle_help_parameter();
  void reset_status_copies();
  void save_status_1();
  // Application-made nodes only: p_status when the chosen saved copy differs from public_status.
  void report_status_change(int use_first);
  // Drops the fixing and substitute links and clears the constraint's fixing flags.
  // PROVISIONAL: the held mark of the help point is not cleared (dimension data not built).
  void release_fixing();
  void set_label(const char* text);
  const char* label() const { return label_.get(); }

  // Equal-parameter constraints referring to the node, in order of addition.
  void add_equal_parameter_constraint(ZRV2_d_node* constraint);
  // Removes the first occurrence, shifting the rest down; the array is freed when it empties.
  // 1 when found, else 0.
  int remove_equal_parameter_constraint(ZRV2_d_node* constraint);
  int equal_parameter_constraint_count() const;

  bool is_application_made() const { return (flags & kApplicationMade) != 0; }
  bool is_fixed() const { return fixity == 0; }
  bool parameter_determined() const { return (flags & kParameterDetermined) != 0; }
  bool has_pncf_nodes() const { return pncf_list != nullptr; }
  ZRV2_v_node* constraint() const;
  ZRV2_v_node* fixing_constraint() const;
  ZRV2_v_node* substitute_constraint() const;
  ZRV2_g_node* owner_g_node() const;

  ZRV2_ap_node* end_link = nullptr;
  ZRV2_ap_node* fixing_link = nullptr;
  ZRV2_ap_node* substitute_link = nullptr;
  ZRV2_pncf_node_list* pncf_list = nullptr;  // PROVISIONAL: equation terms of parameters not built; stays null
  ZRV2_variable_g_node* variable_node = nullptr;
  ZRV2_p_node* source_p_node = nullptr;
  ZRV2_p_node* follower_p_node = nullptr;
  ZRV2_d_node** equal_parameter_constraints = nullptr;  // owned, null-terminated
  std::uint32_t flags = 0;
  void* application_pointer = nullptr;
  std::int32_t placement_mode = 0;
  std::int32_t fixity = 2;
  std::int32_t public_status_saved_2 = 0;
  std::int32_t public_status = 0;
  std::int32_t public_status_saved_1 = 0;
  ZRV2_manager_globals* context = nullptr;  // not owned

 private:
  std::unique_ptr<char[]> label_;
};

// G_* code of a node from its fixity and internal status.
int zrv2_p_node_public_code(const ZRV2_p_node* node);
int zrv2_all_public_codes_unknown(const ZRV2_p_node* node);
// report_status_change on every node of a help-point list.
void zrv2_report_list_status_changes(ZRV2_p_node_list* list, int use_first);
// Sets unchanged_by_last_evaluation on every node of a help-point list.
void zrv2_mark_list_unchanged(ZRV2_p_node_list* list);

// The parameter node of `constraint` in the help-point list of the original of `g`, or null.
// PROVISIONAL: the PARAMETER_VALUE, equality-group and variable-parameter rules need dimension
// nodes; every constraint is looked up by its end link.
ZRV2_p_node* zrv2_find_p_node(ZRV2_g_node* g, ZRV2_v_node* constraint);
// The node whose end link is `link` in the help-point list of the original of the link's g_node.
ZRV2_p_node* zrv2_find_p_node_of_link(ZRV2_g_node* g, ZRV2_ap_node* link);
// The existing node for the link, else a new one in its g_node's help-point list (made when missing).
// Null only for a null link or a link outside any g_node.
ZRV2_p_node* zrv2_find_or_make_p_node(ZRV2_idimension_system* system, ZRV2_ap_node* link);
// The node itself when fixed. PROVISIONAL: equal-parameter groups are not built, so no group
// member is searched; null otherwise.
ZRV2_p_node* zrv2_find_fixed_p_node(ZRV2_p_node* node, int active_only);

// 1 for phases 4, 5 and 8.
int zrv2_composed_phase(int phase);
// 5 for a composed phase, else 2.
int zrv2_phase_record_code(int phase);
