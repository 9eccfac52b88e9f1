#pragma once
// The sizes of a circle or an ellipse as its current transform carries them. A uniform scale part
// (the scale of a scalable set handed to its members) scales the sizes with the positions, so that
// what a constraint measures is the size the owner will be told: size = factor x own size + radius
// change, the factor being the current scale factor (1 without a scale part), the same rule by which
// composing transforms carries radius changes. A fixed-radius circle keeps its radius: like a
// point, only its centre follows the scale.

class ZRV2_geometry;

// The first (which = 0: radius, major radius) or second (which = 1: minor radius) size of the
// geometry through its current transform, from the untransformed size `own`. A null geometry answers
// `own`.
double zrv2_carried_radius(const ZRV2_geometry* geometry, double own, int which);

// The change to give ZRV2_geometry::change_radius (or change_minor_radius) so that the carried size
// moves by `delta`: the record edited divides a change by its uniform factor, which is taken back
// here. A record without a scale part, or with a degenerate one, takes `delta` as it is.
double zrv2_radius_change_for(const ZRV2_geometry* geometry, double delta);
