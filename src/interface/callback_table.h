#pragma once
// The solver's side of the application callback table: the default functions of the 63 slots that
// have one, the filler that puts defaults into empty slots (register mode) or turns them back into
// empty slots (enquiry mode), and slot access by number.

#include "interface/journal_writers.h"  // zrv2_frustum_slot_name
#include "zrv/zrv_callbacks.h"

class ZRV2_manager_globals;

using ZRV2_any_function = void (*)(void);

// The table holding the solver's default in each slot that has one and null elsewhere.
const ZRV_frustum_function_table& zrv2_frustum_default_table();

// Slot access by number 0-111 (no range check beyond a debug assertion).
ZRV2_any_function zrv2_frustum_slot(const ZRV_frustum_function_table& table, int slot);
void zrv2_set_frustum_slot(ZRV_frustum_function_table& table, int slot, ZRV2_any_function function);

// True when the slot has a default; the 49 slots without one must be registered by the application.
bool zrv2_frustum_slot_has_default(int slot);

// Mode 1 (register): every empty slot that has a default receives it. Mode 0 (enquiry): every slot
// that holds its default becomes empty. Either mode then checks the deprecated pairs (abort_zrv /
// abort, integration_debug_message / debug_message) and reports a pair of application functions
// through the integration_debug_message wrapper of the context.
void zrv2_fill_frustum_defaults(ZRV2_manager_globals* context, ZRV_frustum_function_table* table, int mode);

// True while the scale_direction slot of the context holds the solver's default.
bool zrv2_scale_direction_is_default(const ZRV2_manager_globals* context);

// True when the slot holds a function of the application: neither empty nor the solver's default.
bool zrv2_frustum_slot_is_application(const ZRV_frustum_function_table& table, int slot);
