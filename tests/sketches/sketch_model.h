#pragma once
// The end-to-end sketches: a small plain-text format of our own, read into plain records that both
// surfaces (the ZRV_ interface through the fake application, the host entry through a host of our
// own) build from. The records hold the sketch as drawn; the runner moves and solves copies.
//
// Format, one statement a line, '#' starts a comment, names are words without blanks:
//   sketch NAME                     starts a sketch (a file may hold several)
//   point P x y [fixed]
//   line L px py dx dy [fixed]      a point on the line and its direction
//   circle C cx cy r [fixed]
//   segment S P Q [fixed]           line S through the points P and Q, which are put on it
//   arc A cx cy r a0 a1 [fixed]     circle A with end points A.s and A.e at a0 and a1 degrees, put on it
//   distance G1 G2 [value]          value omitted: measured on the drawing
//   angle L1 L2 [degrees]           likewise
//   radius C [value]
//   parallel | perpendicular | coincident | concentric | tangent | equal_radius  G1 G2
//   equal_distance A B C D          |AB| = |CD|
//   midpoint A B M                  M halfway between A and B as checked (of two points the constraint
//                                   holds M on their bisector only: put M on a line through A and B)
//   symmetric A B L                 A and B mirror images about the line L
//   edit N FACTOR                   the edit run scales the N-th dimension with a value (from 1) by FACTOR
//   size S                          the sketch size for tolerances and offsets (else the drawing's extent)
//   expect fail                     the sketch has no solution: the library must report failure
//   pending [MODE[,MODE]:] CAUSE    a known fault: the runner skips the sketch (or only those modes)
// Modes: zrv_all (ZRV_evaluate listing every geometry), zrv_none (listing none), zrv_edit (a
// dimension edited, then re-evaluated), host (the host entry's Evaluate).

#include <string>
#include <vector>

namespace sketch_test {

enum class GeoKind { point, line, circle };

// One geometry: a point (x, y); a line through (x, y) along the unit (dx, dy); a circle of centre
// (x, y) and radius r.
struct Geo {
  GeoKind kind = GeoKind::point;
  double x = 0.0, y = 0.0;
  double dx = 1.0, dy = 0.0;
  double r = 0.0;
};

enum class Kind {
  distance,
  angle,
  radius,
  parallel,
  perpendicular,
  coincident,
  concentric,
  tangent,
  equal_radius,
  equal_distance,
  midpoint,
  symmetric,
};

const char* kind_name(Kind kind);
// Kinds whose constraint carries a value.
bool has_value(Kind kind);

struct Constraint {
  Kind kind = Kind::distance;
  std::vector<int> g;        // geometry indices in the order written
  double value = 0.0;        // lengths in model units, angles in radians
  bool value_given = false;  // false: measured on the drawing when the sketch is read
  int line = 0;              // source line, for messages
};

struct Pending {
  std::vector<std::string> modes;  // empty: every mode
  std::string cause;
};

struct Sketch {
  std::string name;
  std::string file;
  std::vector<std::string> names;  // per geometry
  std::vector<Geo> drawn;          // per geometry, as drawn
  std::vector<bool> fixed;         // per geometry
  std::vector<Constraint> constraints;
  double size = 0.0;            // extent used for tolerances and offsets
  double feature = 0.0;         // smallest feature: shortest positive length value, smallest radius
  double smallest_angle = 0.0;  // smallest positive angle value (pi/2 when none)
  bool expect_fail = false;
  int edit_index = 0;  // constraint index whose value the edit run changes (-1: none)
  double edit_factor = 1.01;
  std::vector<Pending> pending;

  // The cause that skips the given mode, or empty.
  std::string pending_cause(const std::string& mode) const;
};

// Reads every *.sketch file of the directory, in name order. A malformed file gives a sketch whose
// name is the file's and whose `error` tells what is wrong, so the runner fails it visibly.
struct ReadResult {
  std::vector<Sketch> sketches;
  std::vector<std::string> errors;  // "file:line: message"
};
ReadResult read_sketch_directory(const std::string& directory);
// Reads the text of one file (exposed for tests of the reader).
void read_sketch_text(const std::string& text, const std::string& file, ReadResult& out);

}  // namespace sketch_test
