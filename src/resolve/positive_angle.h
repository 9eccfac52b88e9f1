#pragma once
// atan2(y, x) brought into [0, 2 pi).
double zrv2_positive_angle(double y, double x);
