#pragma once
// Sign conventions of a resolve record's dimension data.

class ZRV2_resolve_record;

// 1 when the record carries dimension data whose flag word has the explicit-signs bit 0x40.
int zrv2_record_signs_explicit(const ZRV2_resolve_record* record);
