#pragma once
// Alignment codes in explicit-sign form, used when a constraint's alignment is refreshed after its
// geometry may have moved (ZRV2_d_node::refresh_alignment, numeric/subdiagram_alignment.cpp).

// Masks of the dimension flag word read by the alignment refresh.
inline constexpr unsigned kRefreshSwapHalfSpace = 0x2000u;   // swap the half space afterwards
inline constexpr unsigned kRefreshTogglePending = 0x4000u;   // an end toggle on circles is pending
inline constexpr unsigned kRefreshFirstFlipped = 0x8000u;    // the first end's alignment is flipped
inline constexpr unsigned kRefreshSecondFlipped = 0x10000u;  // the second end's alignment is flipped
inline constexpr unsigned kRefreshCircleEndsToggled = 0x20000u;
inline constexpr unsigned kRefreshTransientBits = 0x4E0000u;  // cleared at the start of every refresh
inline constexpr unsigned kRefreshHalfSpaceFromDimension = 0x800000u;

// The code unchanged when it carries bit 0x40; otherwise 0x40 | (s0 > 0) | (s1 > 0) << 1 |
// (s2 > 0) << 2 with (s0, s1, s2) the signs the implicit code decodes to.
int zrv2_explicit_alignment(int code);

class ZRV2_d_node;

// Whether the alignment refresh of a constraint sets everything it writes (the alignment, the current
// half space, the data's per-refresh bits, the refreshed sense) from state that it never writes and
// from the positions its ends have then, asking nothing of the application: a refresh whose result
// nobody reads before the next refresh may then be left out, since the next one ends the same. It
// holds for a constraint without data or between internal ends, and for one whose system lets
// alignments be updated, whose data is not frozen and takes no half space from the dimension, and
// whose ends are points, lines and circles.
bool zrv2_refresh_rewrites_alignment(ZRV2_d_node* d);
