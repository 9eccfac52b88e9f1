#pragma once
// Freedom counts of the geometry kinds.

// Degrees of freedom of a kind: 2 for kinds 0, 1, 10, 12, 14; 3 for 2, 4-6, 9, 15, 22; 4 for 7, 8,
// 21; 5 for 3; 1 for 11, 16, 17; 0 otherwise.
int zrv2_geometry_freedom_count(int kind);
// Rigid-motion freedoms of a kind: 2 for kinds 0-2, 10, 12, 15, 21; 3 for 3-9, 22; 1 for 11, 14; 0
// otherwise.
int zrv2_rigid_freedom_count(int kind);
