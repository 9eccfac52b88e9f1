#pragma once
// The value-sign flag of a constraint's dimension data: whether the value the owner gave is not
// negative (a negative distance asks for its ends' sides the other way round). A kit-made constraint
// that stands for an application one takes the flag over, so that it reads the side codes it is
// handed as its source does.

class ZRV2_dimension_data;

// Copies the flag of `from` into `to`; nothing when either is null.
void zrv2_copy_value_sign(const ZRV2_dimension_data* from, ZRV2_dimension_data* to);
