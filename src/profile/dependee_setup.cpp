#include "profile/dependee_setup.h"

#include "evaluate/dimension_system.h"
#include "nodes/d_node.h"
#include "nodes/geometry_node.h"
#include "nodes/node_status.h"
#include "profile/ds_builder.h"
#include "zrv/zrv_enums.h"

namespace {
// d_flags bit of an internal DEPENDENCE that stands for a replaced SIMPLE_DEPENDENCE.
constexpr std::uint32_t kInternalDependenceFlag = ZRV2_d_node::kInternalDependence;
}  // namespace

int zrv2_replace_simple_dependences(ZRV2_idimension_system* system) {
  if (system == nullptr) return 0;
  int replaced = 0;
  // Collected first: the replacement adds to internal_d_list, never to d_list, but the release
  // must not disturb the walk.
  ZRV2_stack<ZRV2_d_node> found;
  system->d_list.for_each_flat([&](ZRV2_v_node* v) {
    ZRV2_d_node* const d = v->to_d_node();
    if (d == nullptr || d->kind != SIMPLE_DEPENDENCE || d->first_end == nullptr || d->second_end == nullptr) return;
    if (d->first_end->owner_list != &system->unknown_list) return;
    found.push(d);
  });
  for (std::size_t i = found.count(); i-- > 0;) {
    ZRV2_d_node* const d = found.at(i);
    ZRV2_d_node* const made =
        d->first_end->add_constraint(DEPENDENCE, d->second_end, &system->internal_d_list, nullptr, nullptr);
    if (made == nullptr) continue;
    made->d_flags |= kInternalDependenceFlag;
    d->release_with_status(PRUNED);
    ++replaced;
  }
  return replaced;
}

void zrv2_maintain_dependee_constraints(ZRV2_g_node* node) {
  // A loop hub or a curve of dependent shape gets its duplicate copy set anew: the copies hold the
  // constraints its shape depends on. Any other node is left alone.
  zrv2_make_ds_builder(node);
}
