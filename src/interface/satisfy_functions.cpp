// Interface functions of the satisfaction checks: each journals its arguments, asks the manager and
// journals the status by name.

#include "interface/dimension_system.h"
#include "interface/enum_names.h"
#include "manager/foreign_nodes.h"
#include "manager/manager.h"
#include "zrv/zrv.h"

namespace {

// Call line, the manager's answer, result line; the node forms share it.
template <class Node, class Ask>
int node_enquiry(ZRV_dimension_system* system, const char* name, Node* node, double resolution, double size, Ask ask) {
  // Without a manager the answer is ZRV_SS_NOT_CHECKED and no journal line is written. The caller
  // gets the same status for a foreign node, but that call is journalled.
  if (!system || !system->manager) return ZRV_SS_NOT_CHECKED;
  ZRV2_interface_frame frame(system, name);
  R8K_journal_call& call = frame.call();
  // Resolution and size are journalled and passed on exactly as given; no range is enforced at
  // this level.
  call.write_pointer(node).write_double(resolution).write_double(size).end_line();
  // A node of another dimension system is not checked here.
  const int status =
      zrv2_foreign_node(frame.manager(), node) ? ZRV_SS_NOT_CHECKED : ask(frame.manager(), node, resolution, size);
  // The arguments are written again ahead of the separator, so the result line stands on its own.
  call.write_pointer(node).write_double(resolution).write_double(size).result_separator();
  call.write_enum(zrv2_satisfied_status_name, status).end_line();
  return status;
}

}  // namespace

// Checks the whole model. It names no node, so there is no foreign node test and it does not use
// `node_enquiry`.
int ZRV_model_satisfied(ZRV_dimension_system* system, int check_between_rigid, double resolution, double size) {
  if (!system || !system->manager) return ZRV_SS_NOT_CHECKED;
  ZRV2_interface_frame frame(system, "ZRV_model_satisfied");
  R8K_journal_call& call = frame.call();
  // `check_between_rigid` is journalled as an integer, not as a boolean, so the exact value handed
  // to the manager stays visible.
  call.write_int(check_between_rigid).write_double(resolution).write_double(size).end_line();
  const int status = frame.manager()->model_satisfied(check_between_rigid, resolution, size);
  call.write_int(check_between_rigid).write_double(resolution).write_double(size).result_separator();
  call.write_enum(zrv2_satisfied_status_name, status).end_line();
  return status;
}

int ZRV_satisfied_d(ZRV_dimension_system* system, ZRV2_d_node* node, double resolution, double size) {
  // The lambda names the manager check for this node type. `node_enquiry` calls it at most once,
  // and only for a node of this system; the two functions below work alike.
  return node_enquiry(system, "ZRV_satisfied_d", node, resolution, size,
                      [](ZRV2_manager* m, ZRV2_d_node* n, double r, double s) { return m->satisfied_d(n, r, s); });
}

int ZRV_satisfied_e(ZRV_dimension_system* system, ZRV2_e_node* node, double resolution, double size) {
  return node_enquiry(system, "ZRV_satisfied_e", node, resolution, size,
                      [](ZRV2_manager* m, ZRV2_e_node* n, double r, double s) { return m->satisfied_e(n, r, s); });
}

int ZRV_satisfied_r(ZRV_dimension_system* system, ZRV2_r_node* node, double resolution, double size) {
  return node_enquiry(system, "ZRV_satisfied_r", node, resolution, size,
                      [](ZRV2_manager* m, ZRV2_r_node* n, double r, double s) { return m->satisfied_r(n, r, s); });
}
