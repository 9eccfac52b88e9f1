/*
 * Construction allocates the box behind `bounds`; destruction deletes whatever box it then holds.
 */
#include "interface/solve_state.h"

#include "foundation/values/box_2d.h"

ZRV2_solve_state::ZRV2_solve_state() : bounds(new ZRV2_box_2d()) {}

ZRV2_solve_state::~ZRV2_solve_state() { delete bounds; }
