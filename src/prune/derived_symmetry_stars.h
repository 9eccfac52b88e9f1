#pragma once
// Which symmetry stars a deduced mirror pair rests on. When the propagation of a symmetry through
// other symmetries adds an implied pair, the new star records the stars it was deduced from; a later
// pruning pass must not release one of those stars on the evidence of the deduced one, since the
// deduced pair holds only while its origins do (both would go, leaving the model short).

class ZRV2_d_node;
class ZRV2_star_node;

// Records `origin` (and, where it was itself deduced, the stars it rests on) on `derived`. Nothing
// for nulls, a star that is not a symmetry star, or an origin equal to `derived`. When the slots run
// out the star is marked as resting on everything, so it never serves as evidence against any star.
void zrv2_record_star_origin(ZRV2_star_node* derived, ZRV2_star_node* origin);
// Whether `star` was deduced (directly, or through a recorded deduced origin) from `origin`.
bool zrv2_star_rests_on(ZRV2_star_node* star, ZRV2_star_node* origin);
// The same for the stars behind two spokes.
bool zrv2_star_rests_on(ZRV2_d_node* evidence, ZRV2_d_node* target);
