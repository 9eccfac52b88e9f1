#pragma once
// Counts a spline node gives about itself for the data records exchanged with the application.

#include "zrv/zrv_curves.h"

class ZRV2_g_node;

// The number of control-point entries that a record for the spline carries: the record's own count
// when its mask has it, else the spline's.
int zrv2_spline_record_cp_count(ZRV2_g_node* spline, const ZRV_spline_data* record);
// The number of interpolation conditions of the spline that the application gave (not those the
// spline added itself).
int zrv2_spline_application_condition_count(ZRV2_g_node* spline);
