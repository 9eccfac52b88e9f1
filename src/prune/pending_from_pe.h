#pragma once
// Names of the position propagation engine that the transfer rules call, declared here until the
// engine's own header is merged (prune/position_propagation.h).

#include <cstdint>

#include "manager/stack.h"

class ZRV2_d_node;
class ZRV2_g_node;
class ZRV2_h_node;

// Bits of the known-quantity mask kept in a geometry node's order word during a propagation.
constexpr std::int32_t KNOWN_ALL = 1;
constexpr std::int32_t KNOWN_POSITION = 2;
constexpr std::int32_t KNOWN_DIRECTION = 4;
constexpr std::int32_t KNOWN_RADIUS = 8;
constexpr std::int32_t KNOWN_MAJOR_RADIUS = 16;
constexpr std::int32_t KNOWN_MINOR_RADIUS = 32;
constexpr std::int32_t KNOWN_LOCATION = 64;
constexpr std::int32_t KNOWN_VALUE = 128;

// Relation bits carried by constraints (what a flood travels along).
constexpr int ZRV2_RELATION_POSITION = 1;
constexpr int ZRV2_RELATION_IDENTITY = 2;
constexpr int ZRV2_RELATION_DIRECTION = 3;
constexpr int ZRV2_RELATION_RADIUS = 4;
constexpr int ZRV2_RELATION_MAJOR_RADIUS = 5;
constexpr int ZRV2_RELATION_MINOR_RADIUS = 6;

// The undo record of one or more propagation runs.
class ZRV2_known_record {
 public:
  // Sets the node's mask and notes the node for the undo.
  void add_known(ZRV2_g_node* node, std::int32_t mask);
  // Notes a constraint whose order word changed, for the undo.
  void push_constraint(ZRV2_d_node* d);
};

// Plain bit test of the node's mask (test 3 position, 5 direction, 9 radius, 17 / 33 major / minor
// radius, 65 location, 129 value); false for null.
bool zrv2_mask_test(ZRV2_g_node* node, std::int32_t test);
// Whether the node is entirely known by its mask and kind.
bool zrv2_is_known(ZRV2_g_node* node);
// Order word 1 on the constraint; noted in the record when one is given.
void zrv2_mark_constraint_used(ZRV2_d_node* d, ZRV2_known_record* record);
// The constraint holds at the current positions (with the help points it places).
bool zrv2_constraint_holds_now(ZRV2_d_node* d);
// Floods one relation from the start node with the mask bit; nodes that learned the bit go on
// `learned` when given.
void zrv2_flood_relation(ZRV2_g_node* start, int relation, std::int32_t mask_bit, ZRV2_known_record* record,
                         ZRV2_stack<ZRV2_g_node>* learned);
// Priority of a constraint in the per-node step's order (higher first).
int zrv2_constraint_priority(ZRV2_h_node* link);
