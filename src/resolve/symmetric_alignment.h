#pragma once
// Helpers of the alignment deduction under symmetry. The operations themselves are members of
// ZRV2_resolve_record and ZRV2_geometry (resolve/symmetric_alignment.cpp).

#include <cstdint>

class ZRV2_geometry;

// The solve state's alignment switch that the alignment setters are given for `geometry`.
int zrv2_alignment_switch(const ZRV2_geometry* geometry);
// 1 when the flags have explicit signs (bit 0x40) and the explicit bit of sign n (1-3) is set.
int zrv2_sign_bits_set(std::uint32_t flags, int n);
