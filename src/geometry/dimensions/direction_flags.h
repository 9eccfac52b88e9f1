#pragma once
// The direction flags of a constraint's dimension data, set from the application's alignment answer:
// 0x40 an alignment is required, 0x100 the sense is explicit, 0x80 the explicit sense is positive
// (aligned, or anticlockwise for a PERPENDICULAR).

class ZRV2_dimension_data;

// NOT_SPECIFIED clears 0x40; CURRENT sets 0x40 and clears 0x100; ALIGN and ANTICLOCKWISE set 0x40,
// 0x80 and 0x100; ANTI_ALIGN and CLOCKWISE set 0x40 and 0x100 and clear 0x80. Any other value, or a
// null `data`, changes nothing.
void zrv2_set_direction_flags(ZRV2_dimension_data* data, int alignment);
