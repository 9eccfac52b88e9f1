/*
 * Gives a compound set node its neutral behaviour: the mapping operations leave their copies
 * untouched until a derived set overrides them, and note_link_copies reaches those overrides
 * through virtual calls, the reference copy before the moved one. A null link ends that call
 * before either mapping.
 */
#include "sets/star_set_base.h"

#include "geometry/objects/copy_geometry.h"
#include "zrv/zrv_enums.h"

ZRV2_star_set_base::ZRV2_star_set_base(ZRV2_node_list* list, ZRV2_model_statistics* statistics,
                                       ZRV2_manager_globals* context_record)
    : ZRV2_g_node(nullptr, list, kGKindNotGeometry, statistics, context_record, 0, 0, 0, 0) {}

void ZRV2_star_set_base::map_partner_geometry(ZRV2_h_node*, ZRV2_geometry*) {}
void ZRV2_star_set_base::map_partner_dimension(ZRV2_h_node*, ZRV2_geometry*, double*) {}
void ZRV2_star_set_base::map_moved_geometry(ZRV2_h_node*, ZRV2_geometry*) {}
void ZRV2_star_set_base::take_radius_from(ZRV2_g_node*) {}

void ZRV2_star_set_base::note_link_copies(ZRV2_h_node* link, ZRV2_copy_geometry* reference, ZRV2_copy_geometry* moved) {
  if (link == nullptr) return;
  if (reference != nullptr) map_partner_geometry(link, reference);
  if (moved != nullptr) map_moved_geometry(link, moved);
}

ZRV2_star_support* zrv2_star_support_new(ZRV2_h_node* link) { return zrv2_make_star_support(link); }
