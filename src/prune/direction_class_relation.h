#pragma once
// The sense relation of two lines' quarter-turn direction classes.

class ZRV2_g_node;

// 1 same sense, -1 opposite sense; 0 perpendicular, unclassified or of different classes.
int zrv2_direction_class_relation(const ZRV2_g_node* a, const ZRV2_g_node* b);
