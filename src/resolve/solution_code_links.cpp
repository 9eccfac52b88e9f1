/*
 * Reads the constraint, partner, geometry and class behind an end link, and keeps the copies and
 * temporary lines that solution-code records point at. The link readers build on one another and
 * pass a missing link, node or constraint on as null, -1 or 0, so a caller can test just the final
 * answer. The scratch store hands out raw pointers but stays their owner, so records built on them
 * must not outlive it.
 */
#include "resolve/solution_code_links.h"

#include "geometry/dimensions/dimension_data.h"
#include "geometry/objects/copy_geometry.h"
#include "geometry/objects/point_line_circle.h"
#include "nodes/ap_node.h"
#include "nodes/d_node.h"
#include "nodes/geometry_node.h"
#include "nodes/v_node.h"
#include "sets/star_set_base.h"

ZRV2_d_node* zrv2_link_constraint(ZRV2_h_node* link) {
  if (link == nullptr || link->node() == nullptr) return nullptr;
  return link->node()->to_d_node();
}

ZRV2_g_node* zrv2_link_partner(ZRV2_h_node* link) {
  return link != nullptr && link->partner != nullptr ? link->partner->owner_node() : nullptr;
}

ZRV2_geometry* zrv2_node_geometry(ZRV2_g_node* node) { return node != nullptr ? node->geometry_object() : nullptr; }

int zrv2_link_a_first(ZRV2_h_node* link) {
  ZRV2_d_node* const d = zrv2_link_constraint(link);
  return d != nullptr && d->first_link() == link ? 1 : 0;
}

int zrv2_link_kind(ZRV2_h_node* link) {
  ZRV2_d_node* const d = zrv2_link_constraint(link);
  return d != nullptr ? d->kind : -1;
}

int zrv2_node_reference_class(ZRV2_g_node* node) {
  ZRV2_geometry* const g = zrv2_node_geometry(node);
  return g != nullptr ? g->reference_kind() : -1;
}

bool zrv2_link_positions_centre(ZRV2_g_node* circle, ZRV2_h_node* link) {
  if (circle == nullptr || link == nullptr) return false;
  ZRV2_g_node* const own = link->owner_node();
  // Two different nodes count as the same circle only with equal positive identity classes; a
  // class of 0 or less matches nothing, which is why the node itself is compared separately.
  const bool same_class =
      own == circle || (own != nullptr && circle->identity_class > 0 && own->identity_class == circle->identity_class);
  return !(same_class && link->acts_on_circle_centre() == 0);
}

zrv2_code_scratch::~zrv2_code_scratch() {
  // Array elements would otherwise be destroyed last first. Resetting them here keeps the order in
  // which they were made, and owned_ is destroyed after this body.
  for (int i = 0; i < inline_used_; ++i) inline_copies_[i].reset();
}

ZRV2_copy_geometry* zrv2_code_scratch::new_copy(ZRV2_geometry& g) {
  // The fifth copy is the first on the heap. Earlier pointers stay valid when owned_ grows, since
  // that moves the unique_ptr and not the copy.
  if (inline_used_ < kInlineCopies) return &inline_copies_[inline_used_++].emplace(g);
  owned_.push_back(ZRV2_copy_geometry::construct_copy_of(g));
  return static_cast<ZRV2_copy_geometry*>(owned_.back().get());
}

ZRV2_geometry* zrv2_code_scratch::copy_of(ZRV2_geometry* geometry) {
  if (geometry == nullptr) return nullptr;
  return new_copy(*geometry);
}

ZRV2_geometry* zrv2_code_scratch::reference_for(ZRV2_star_set_base* star_set, ZRV2_h_node* link,
                                                ZRV2_geometry* reference, ZRV2_geometry* moved) {
  if (star_set == nullptr || reference == nullptr) return reference;
  ZRV2_copy_geometry* const out = new_copy(*reference);
  star_set->note_link_copies(link, out, dynamic_cast<ZRV2_copy_geometry*>(moved));
  return out;
}

ZRV2_geometry* zrv2_code_scratch::star_axis(ZRV2_d_node* star_constraint) {
  if (star_constraint == nullptr) return nullptr;
  ZRV2_geometry* const e1 = zrv2_node_geometry(star_constraint->get_star_first_end());
  ZRV2_geometry* const e2 = zrv2_node_geometry(star_constraint->get_star_second_end());
  if (e1 == nullptr || e2 == nullptr) return nullptr;
  ZRV2_dimension_data* const data = star_constraint->dimension_data();
  const int mode = data != nullptr ? data->alignment_attribute(2) : 0;
  auto line =
      std::make_unique<ZRV2_line>(ZRV2_vector_2d(0.0, 0.0), ZRV2_vector_2d(1.0, 0.0), e1->solve_state, e1->context);
  if (!e1->symmetry_axis_with(e2, mode, line.get())) return nullptr;
  owned_.push_back(std::move(line));
  return owned_.back().get();
}
