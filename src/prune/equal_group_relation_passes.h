#pragma once
// The three whole-partition redundancy passes over the equal-distance groups, and the chain and
// component walks they share. A chain of equal-distance members between offset-like geometries
// (parallel lines, concentric circles, curves of one offset root) makes its geometries copies of one
// another at the group's distance, so a relation repeated between the copies follows from the first;
// a member from a circle's centre fixes its radius, so tangencies and equal radii it implies follow;
// and equal radii repeated in a second tangency component follow from those of the first.

#include "manager/stack.h"

class ZRV2_d_node;
class ZRV2_flag;
class ZRV2_g_node;
class ZRV2_h_node;

// Pushes onto `result` every member (of every group, in stack and list order) reached from `x` along
// members between non-point, offset-like ends, each once: a member enters when one end shares the
// identity class of the geometry the walk stands on, and the walk goes on from its other end. The
// members entered carry `flag`. The walk spends the recursion budget of x's dimension system; when the
// budget runs out the chain is left shorter (fewer relations compared, nothing wrongly released).
void zrv2_collect_offset_chain(ZRV2_stack<ZRV2_g_node>& groups, ZRV2_g_node* x, ZRV2_stack<ZRV2_d_node>& result,
                               ZRV2_flag& flag);
// Pushes the relation links of x's identity cluster whose constraint carries neither `skip_1` nor
// `skip_2`, whose other end carries `required`, and which are plain relations: not merging, valueless,
// and none of PERPENDICULAR, EQUAL_RADIUS, PARAMETER_VALUE.
void zrv2_collect_chain_relations(ZRV2_g_node* x, ZRV2_stack<ZRV2_h_node>& result, ZRV2_flag& skip_1,
                                  ZRV2_flag& required, ZRV2_flag& skip_2);
// The two links are the same relation between two chains: one kind, four ends of four identity
// classes, owners and far ends alike in kind or offset root.
bool zrv2_same_relation_between_chains(ZRV2_h_node* w, ZRV2_h_node* v);
// Which of the two relations goes: 1 with *released and *kept set, or 0 when neither may go (circles
// that are not concentric, or both relations held for good).
int zrv2_choose_relation_to_release(ZRV2_h_node* w, ZRV2_h_node* v, ZRV2_d_node** released, ZRV2_d_node** kept);

// The tangency component walk: labels x (a point, or a geometry carrying `enter`) and everything joined
// to it by tangencies and point coincidences with `label` in the order words; collects on `collected`
// (when given) the EQUAL_RADIUS constraints inside the component, marking them with `collect`. Answers 0
// on a conflict (a geometry already in another component, or the recursion budget spent), else 1.
// Label 0 clears a component.
int zrv2_label_tangency_component(ZRV2_g_node* x, int label, ZRV2_flag& enter, ZRV2_stack<ZRV2_d_node>* collected,
                                  ZRV2_flag& collect, ZRV2_d_node* skip);
// Marks the collected EQUAL_RADIUS constraints of x's component that end in x's identity class.
bool zrv2_mark_equal_radii_at(ZRV2_stack<ZRV2_d_node>& collected, ZRV2_g_node* x, ZRV2_flag& mark);
// Marks, along x's offset chain, the collected EQUAL_RADIUS constraints at every chain end.
bool zrv2_mark_equal_radii_of_chain(ZRV2_g_node* x, ZRV2_flag& mark, ZRV2_stack<ZRV2_g_node>& groups,
                                    ZRV2_stack<ZRV2_d_node>& collected);
// The current radii of corresponding concentric circles of the two constraint sets compare the same
// way in every pair (a difference within the linear resolution counts as larger).
bool zrv2_radii_order_consistent(ZRV2_stack<ZRV2_d_node>& first, ZRV2_stack<ZRV2_d_node>& second);
