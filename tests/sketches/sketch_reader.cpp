// Reader of the sketch files (format in sketch_model.h).

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "sketches/sketch_checks.h"
#include "sketches/sketch_model.h"

namespace sketch_test {
namespace {

// Turns the plain text of sketch files into Sketch records. A Reader takes one line at a time,
// looks at its first word and adds geometry or constraints to the sketch being built, with names
// resolved to indices as they appear, so a geometry must be written before it is used. The next
// 'sketch' line or the end of the text closes that sketch: finish() then measures omitted values,
// derives the sizes the runner scales its offsets by and hands the sketch over. A faulty statement
// adds a message to the result and reading goes on with the next line.
constexpr double kPi = 3.14159265358979323846;

// The count is the number of geometry names that must follow the word; the check on the number of
// words is built on it.
struct KindWord {
  const char* word;
  Kind kind;
  int geometries;
};
// This table serves both ways, from word to kind while reading and from kind to word in
// kind_name(). A kind without a row could not be written in a file and would print as "?".
constexpr KindWord kKinds[] = {
    {"distance", Kind::distance, 2},
    {"angle", Kind::angle, 2},
    {"radius", Kind::radius, 1},
    {"parallel", Kind::parallel, 2},
    {"perpendicular", Kind::perpendicular, 2},
    {"coincident", Kind::coincident, 2},
    {"concentric", Kind::concentric, 2},
    {"tangent", Kind::tangent, 2},
    {"equal_radius", Kind::equal_radius, 2},
    {"equal_distance", Kind::equal_distance, 4},
    {"midpoint", Kind::midpoint, 3},
    {"symmetric", Kind::symmetric, 3},
};

// Holds the state of one file between lines. The result is kept by reference, so it must outlive
// the reader.
class Reader {
 public:
  Reader(const std::string& file, ReadResult& out) : file_(file), out_(out) {}

  void line(const std::string& text, int line_number) {
    // Set before anything can fail, because error() and the constraints take their line number
    // from here.
    number_ = line_number;
    std::string body = text.substr(0, text.find('#'));
    std::istringstream in(body);
    std::vector<std::string> words;
    for (std::string w; in >> w;) words.push_back(w);
    if (words.empty()) return;
    const std::string& head = words[0];
    if (head == "sketch") {
      // The previous sketch is closed before the new line is checked. After a malformed 'sketch'
      // line no sketch is open, so the statements below it are reported and not added to the
      // previous one.
      finish();
      if (words.size() != 2) return error("sketch takes one name");
      sketch_ = Sketch{};
      sketch_.name = words[1];
      sketch_.file = file_;
      names_.clear();
      open_ = true;
      return;
    }
    if (!open_) return error("statement before the first 'sketch'");
    if (head == "point") return geometry(words, GeoKind::point, 4);
    if (head == "line") return geometry(words, GeoKind::line, 6);
    if (head == "circle") return geometry(words, GeoKind::circle, 5);
    if (head == "segment") return segment(words);
    if (head == "arc") return arc(words);
    if (head == "size") {
      // A zero or negative size is reported, and finish() then falls back to the drawing's extent.
      if (words.size() != 2 || !parse(words[1], sketch_.size) || !(sketch_.size > 0.0)) return error("bad size");
      return;
    }
    if (head == "edit") {
      double index = 0.0;
      if (words.size() != 3 || !parse(words[1], index) || !parse(words[2], sketch_.edit_factor)) {
        return error("edit takes an index and a factor");
      }
      edit_ordinal_ = static_cast<int>(index);
      return;
    }
    if (head == "expect") {
      if (words.size() != 2 || words[1] != "fail") return error("only 'expect fail' is known");
      sketch_.expect_fail = true;
      return;
    }
    // Gets the text and not the split words, so that the blanks inside the cause survive. The
    // comment part is already cut off.
    if (head == "pending") return pending(body);
    for (const KindWord& k : kKinds) {
      if (head == k.word) return constraint(words, k);
    }
    error("unknown statement '" + head + "'");
  }

  // Does nothing when no sketch is open, so it can be called before the first 'sketch' line and at
  // the end of the text. Omitted values must be filled in first, since the smallest feature, the
  // smallest angle and the edit index are all worked out from them.
  void finish() {
    if (!open_) return;
    open_ = false;
    // Values not written are measured on the drawing.
    for (Constraint& c : sketch_.constraints) {
      if (has_value(c.kind) && !c.value_given) c.value = measured_value(c, sketch_.drawn);
    }
    // The extent is the diagonal of the box around the points, the base points of lines and the
    // full circles; r is 0 for the first two. A lone circle of radius 5 gives hypot(10, 10) =
    // 14.14. The result is never below 1, so a single point still has a usable size.
    if (!(sketch_.size > 0.0)) {
      double lo_x = 1e300, lo_y = 1e300, hi_x = -1e300, hi_y = -1e300;
      for (const Geo& g : sketch_.drawn) {
        lo_x = std::min(lo_x, g.x - g.r);
        lo_y = std::min(lo_y, g.y - g.r);
        hi_x = std::max(hi_x, g.x + g.r);
        hi_y = std::max(hi_y, g.y + g.r);
      }
      sketch_.size = sketch_.drawn.empty() ? 1.0 : std::max(std::hypot(hi_x - lo_x, hi_y - lo_y), 1.0);
    }
    double feature = sketch_.size;
    double smallest_angle = kPi / 2.0;
    for (const Constraint& c : sketch_.constraints) {
      if (c.kind == Kind::angle) {
        // Two lines at 170 degrees are only 10 degrees from parallel, so the smaller of the angle
        // and its supplement counts. Zero and values outside 0 to pi do not count.
        const double a = std::min(c.value, kPi - c.value);
        if (a > 0.0) smallest_angle = std::min(smallest_angle, a);
      } else if (has_value(c.kind) && c.value > 0.0) {
        feature = std::min(feature, c.value);
      }
    }
    for (const Geo& g : sketch_.drawn) {
      if (g.kind == GeoKind::circle && g.r > 0.0) feature = std::min(feature, g.r);
    }
    sketch_.feature = feature;
    sketch_.smallest_angle = smallest_angle;
    sketch_.edit_index = -1;
    int ordinal = 0;
    for (std::size_t i = 0; i < sketch_.constraints.size(); ++i) {
      const Constraint& c = sketch_.constraints[i];
      // A value of zero is passed over and not counted, because scaling it by a factor would leave
      // it zero.
      if (!has_value(c.kind) || c.value == 0.0) continue;
      ++ordinal;
      // No edit statement leaves the ordinal at 0, which selects the first dimension, as 1 does.
      // An ordinal beyond the last dimension leaves the index at -1, and the runner then makes no
      // edit run.
      if (ordinal == std::max(edit_ordinal_, 1)) {
        sketch_.edit_index = static_cast<int>(i);
        break;
      }
    }
    // The ordinal lives in the reader and not in the sketch, so without this reset the next sketch
    // would inherit it.
    edit_ordinal_ = 0;
    out_.sketches.push_back(std::move(sketch_));
  }

 private:
  void error(const std::string& message) {
    out_.errors.push_back(file_ + ":" + std::to_string(number_) + ": " + message);
  }

  // The whole word must be a finite number: "5x" stops at the x and fails, and "inf" and "nan" are
  // refused. The output is written even on failure.
  static bool parse(const std::string& word, double& out) {
    char* end = nullptr;
    out = std::strtod(word.c_str(), &end);
    return end != nullptr && *end == '\0' && std::isfinite(out);
  }

  // The base is the number of words before the optional flag. Any other trailing text is reported,
  // and the geometry is still added as not fixed.
  bool fixed_flag(const std::vector<std::string>& words, std::size_t base) {
    if (words.size() == base) return false;
    if (words.size() == base + 1 && words[base] == "fixed") return true;
    error("expected 'fixed' or the end of the line");
    return false;
  }

  // The three vectors per geometry grow together here, so one index fits them all. A repeated name
  // is reported and gives the index of the first geometry, which keeps the result valid for
  // callers that go on to use it.
  int add(const std::string& name, const Geo& g, bool fixed) {
    if (names_.count(name) != 0) {
      error("geometry '" + name + "' named twice");
      return names_[name];
    }
    const int index = static_cast<int>(sketch_.drawn.size());
    names_[name] = index;
    sketch_.names.push_back(name);
    sketch_.drawn.push_back(g);
    sketch_.fixed.push_back(fixed);
    return index;
  }

  // Callers must test for -1 before they use the result as an index.
  int find(const std::string& name) {
    auto it = names_.find(name);
    if (it == names_.end()) {
      error("unknown geometry '" + name + "'");
      return -1;
    }
    return it->second;
  }

  void geometry(const std::vector<std::string>& words, GeoKind kind, std::size_t count) {
    if (words.size() < count) return error("too few numbers");
    double v[4] = {0.0, 0.0, 0.0, 0.0};
    for (std::size_t i = 2; i < count; ++i) {
      if (!parse(words[i], v[i - 2])) return error("bad number '" + words[i] + "'");
    }
    Geo g;
    g.kind = kind;
    g.x = v[0];
    g.y = v[1];
    if (kind == GeoKind::line) {
      const double length = std::hypot(v[2], v[3]);
      if (!(length > 0.0)) return error("a line needs a direction");
      g.dx = v[2] / length;
      g.dy = v[3] / length;
    }
    if (kind == GeoKind::circle) {
      if (!(v[2] > 0.0)) return error("a circle needs a positive radius");
      g.r = v[2];
    }
    add(words[1], g, fixed_flag(words, count));
  }

  // Goes straight into the list without the kinds_fit() check, so the caller must pass a point
  // first and a line or circle second.
  void put_on(int point, int curve) {
    Constraint c;
    c.kind = Kind::coincident;
    c.g = {point, curve};
    c.line = number_;
    sketch_.constraints.push_back(c);
  }

  void segment(const std::vector<std::string>& words) {
    if (words.size() < 4) return error("segment takes a name and two points");
    // Both names are looked up before either is tested, so two unknown names give two messages.
    const int p = find(words[2]);
    const int q = find(words[3]);
    if (p < 0 || q < 0) return;
    // These references point into the vector that add() extends and must not be used after that
    // call.
    const Geo& a = sketch_.drawn[p];
    const Geo& b = sketch_.drawn[q];
    if (a.kind != GeoKind::point || b.kind != GeoKind::point) return error("segment ends must be points");
    const double length = std::hypot(b.x - a.x, b.y - a.y);
    if (!(length > 0.0)) return error("segment ends coincide");
    Geo g;
    g.kind = GeoKind::line;
    g.x = a.x;
    g.y = a.y;
    g.dx = (b.x - a.x) / length;
    g.dy = (b.y - a.y) / length;
    const int line = add(words[1], g, fixed_flag(words, 4));
    put_on(p, line);
    put_on(q, line);
  }

  void arc(const std::vector<std::string>& words) {
    if (words.size() < 7) return error("arc takes a name, centre, radius and two angles");
    double v[5];
    for (int i = 0; i < 5; ++i) {
      if (!parse(words[i + 2], v[i])) return error("bad number '" + words[i + 2] + "'");
    }
    if (!(v[2] > 0.0)) return error("an arc needs a positive radius");
    // Read once and applied to the circle and both of its ends. Reading it per geometry would
    // repeat the message for a bad flag.
    const bool fixed = fixed_flag(words, 7);
    Geo c;
    c.kind = GeoKind::circle;
    c.x = v[0];
    c.y = v[1];
    c.r = v[2];
    const int circle = add(words[1], c, fixed);
    for (int end = 0; end < 2; ++end) {
      // The angles are written in degrees. For "arc R 0 0 5 0 90" the ends are R.s at (5, 0) and
      // R.e at (0, 5), apart from rounding.
      const double a = v[3 + end] * kPi / 180.0;
      Geo p;
      p.x = v[0] + v[2] * std::cos(a);
      p.y = v[1] + v[2] * std::sin(a);
      const int point = add(words[1] + (end == 0 ? ".s" : ".e"), p, fixed);
      put_on(point, circle);
    }
  }

  // A distance has 2 geometries, so it takes 3 words, or 4 with a value; parallel takes exactly 3.
  // A statement with any fault adds no constraint.
  void constraint(const std::vector<std::string>& words, const KindWord& k) {
    const std::size_t needed = 1 + static_cast<std::size_t>(k.geometries);
    const bool valued = has_value(k.kind);
    if (words.size() < needed || words.size() > needed + (valued ? 1 : 0)) {
      return error(std::string("wrong number of words for ") + k.word);
    }
    Constraint c;
    c.kind = k.kind;
    c.line = number_;
    for (std::size_t i = 1; i < needed; ++i) {
      const int g = find(words[i]);
      if (g < 0) return;
      c.g.push_back(g);
    }
    if (words.size() == needed + 1) {
      if (!parse(words[needed], c.value)) return error("bad value '" + words[needed] + "'");
      if (k.kind == Kind::angle) c.value *= kPi / 180.0;
      c.value_given = true;
    }
    // The check looks up each geometry by its position, so it has to come after the loop that has
    // found them all.
    if (!kinds_fit(c)) return error(std::string("geometry kinds do not fit ") + k.word);
    sketch_.constraints.push_back(c);
  }

  // What the runner's measurements understand; the solver's own rules are for the solver to apply.
  bool kinds_fit(const Constraint& c) const {
    const auto kind = [&](int i) { return sketch_.drawn[c.g[i]].kind; };
    using K = GeoKind;
    switch (c.kind) {
      case Kind::angle:
      case Kind::parallel:
      case Kind::perpendicular:
        return kind(0) == K::line && kind(1) == K::line;
      case Kind::radius:
        return kind(0) == K::circle;
      case Kind::equal_radius:
        return kind(0) == K::circle && kind(1) == K::circle;
      case Kind::concentric:
        // Points are accepted beside circles, so a point can be put on a circle's centre.
        return kind(0) != K::line && kind(1) != K::line;
      case Kind::tangent:
        return (kind(0) == K::circle || kind(1) == K::circle) && kind(0) != K::point && kind(1) != K::point;
      case Kind::midpoint:
        return kind(2) == K::point && kind(0) == kind(1) && kind(0) != K::circle;
      case Kind::symmetric:
        return kind(2) == K::line && kind(0) == kind(1);
      case Kind::equal_distance:
        return kind(0) != K::circle && kind(1) != K::circle && kind(2) != K::circle && kind(3) != K::circle;
      case Kind::coincident:
        // Only a line paired with a circle is refused, in either order.
        return !(kind(0) == K::line && kind(1) == K::circle) && !(kind(0) == K::circle && kind(1) == K::line);
      case Kind::distance:
        return true;
    }
    return false;
  }

  void pending(const std::string& body) {
    std::string rest = body.substr(body.find("pending") + 7);
    const auto trim = [](std::string s) {
      const auto b = s.find_first_not_of(" \t");
      // The carriage return is stripped as well, since reading a file with Windows line ends by
      // '\n' can leave one on each line.
      const auto e = s.find_last_not_of(" \t\r");
      return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
    };
    rest = trim(rest);
    Pending p;
    const auto colon = rest.find(':');
    if (colon != std::string::npos) {
      std::string modes = rest.substr(0, colon);
      // The text before the first colon is a mode list only if each name in it is a known mode. In
      // "wrong side: flips" it is not, so the whole text is the cause and it applies to every
      // mode.
      bool all_modes = !modes.empty();
      std::vector<std::string> list;
      std::istringstream in(modes);
      for (std::string m; std::getline(in, m, ',');) {
        m = trim(m);
        if (m != "zrv_all" && m != "zrv_none" && m != "zrv_edit" && m != "host") all_modes = false;
        list.push_back(m);
      }
      if (all_modes) {
        p.modes = list;
        rest = trim(rest.substr(colon + 1));
      }
    }
    if (rest.empty()) return error("pending needs a cause");
    p.cause = rest;
    sketch_.pending.push_back(p);
  }

  std::string file_;
  ReadResult& out_;
  Sketch sketch_;
  std::map<std::string, int> names_;
  bool open_ = false;
  int number_ = 0;
  // The N of the edit statement, counted from 1; 0 means none was written.
  int edit_ordinal_ = 0;
};

}  // namespace

const char* kind_name(Kind kind) {
  for (const KindWord& k : kKinds) {
    if (k.kind == kind) return k.word;
  }
  return "?";
}

// Decides whether a statement may carry a number, whether an omitted one is measured and which
// constraints the edit statement counts.
bool has_value(Kind kind) { return kind == Kind::distance || kind == Kind::angle || kind == Kind::radius; }

// The first matching entry wins when several pending lines cover the same mode.
std::string Sketch::pending_cause(const std::string& mode) const {
  for (const Pending& p : pending) {
    if (p.modes.empty() || std::find(p.modes.begin(), p.modes.end(), mode) != p.modes.end()) return p.cause;
  }
  return "";
}

void read_sketch_text(const std::string& text, const std::string& file, ReadResult& out) {
  Reader reader(file, out);
  std::istringstream in(text);
  int number = 0;
  for (std::string line; std::getline(in, line);) reader.line(line, ++number);
  // The last sketch has no 'sketch' line after it, so it is closed here.
  reader.finish();
}

ReadResult read_sketch_directory(const std::string& directory) {
  ReadResult out;
  std::vector<std::filesystem::path> files;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(directory, ec)) {
    if (entry.is_regular_file() && entry.path().extension() == ".sketch") files.push_back(entry.path());
  }
  if (ec) out.errors.push_back(directory + ": " + ec.message());
  // The order of a directory listing is unspecified. Sorting makes the sketch indices the same
  // from run to run.
  std::sort(files.begin(), files.end());
  for (const auto& path : files) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    read_sketch_text(text.str(), path.filename().string(), out);
  }
  return out;
}

}  // namespace sketch_test
