// Fuzz target for the host entry: the input becomes a sequence of container calls against an
// in-memory host whose callbacks answer from the input as well (geometry with NaN, infinite or huge
// values; constraints naming unknown, self or mismatched geometry; answers of 0).
//
// Operation stream, one byte of operation code then its operands (see fuzz_input.h):
//   0 add geometry      id, type, kind code, then the host record (see read_geometry)
//   1 set host record   id, type, record (the host changes its geometry without telling)
//   2 remove geometry   id, type
//   3 fix geometry      id, type, kind code
//   4 geometry changed  id, type
//   5 define constraint id, first id, first type, second id, second type, value, direction, answer
//   6 add constraint    id, kind code, subkind
//   7 remove constraint id
//   8 constraint changed id
//   9 auto constrain    first id, first type, second id, second type, mask (two bytes)
//  10 auto dimension    first id, first type, second id, second type, mask (two bytes)
//  11 drag              count (0-4), id and type per entry, a type-count mismatch flag, transform
//  12 evaluate
//  13 reset
//  14 undo
//  15 debug dump        target code (0 /dev/null, 1 a path that cannot be opened, 2 empty name)
//  16 host move + notice id, type, dx, dy (the host moves its own geometry, then tells the container)
//  17 new container     the container is deleted and a new one made from a new host object
//  18 null callbacks    GetManagerInstance with an empty pointer (throws a std::exception*)
// Answer stream, one byte per callback: below 128 (or none left) the honest answer; otherwise a
// distorted one, chosen by the byte (see Host::distort_*).

#include <cmath>
#include <cstdint>
#include <exception>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "fuzz_input.h"
#include "zrv/host.h"

namespace {

using constraint::Transform3D;
using constraint::Vector3D;
using zrv_fuzz::ByteStream;

// Keep models small: ids and types come from a narrow range, so calls meet each other's geometry.
constexpr int kMaxOperations = 160;
constexpr int kMaxSolves = 10;  // Evaluate and Drag calls per input

struct Geometry {
  Vector3D first{0, 0, 0};
  Vector3D second{1, 0, 0};
  double radius = 1.0;
  Vector3D centre{0, 0, 0};
  int answer = 1;
};

struct Constraint {
  int first_id = 0, first_type = 0, second_id = 0, second_type = 0;
  double value = 0.0;
  Vector3D direction{0, 0, 0};
  int answer = 1;
};

struct Model {
  std::map<std::pair<int, int>, Geometry> geometries;
  std::map<int, Constraint> constraints;
  ByteStream* answers = nullptr;
  long callbacks = 0;
};

int read_id(ByteStream& in) { return in.below(10) - 1; }  // -1 .. 8; 0 is "no geometry" to auto calls
int read_type(ByteStream& in) { return in.below(3); }

Vector3D read_vector(ByteStream& in) { return {in.number(), in.number(), in.number()}; }

Geometry read_geometry(ByteStream& in) {
  Geometry g;
  g.first = read_vector(in);
  g.second = read_vector(in);
  g.radius = in.number();
  g.centre = read_vector(in);
  g.answer = in.below(4) == 0 ? 0 : 1;
  return g;
}

int read_kind(ByteStream& in) {
  static const int kinds[] = {1, 2, 6, 8, 0, 3, -1, 1000000};
  return kinds[in.below(8)];
}

Transform3D read_transform(ByteStream& in) {
  Transform3D t{};
  const int shape = in.below(4);
  if (shape == 0) {  // a rotation and translation
    const double angle = in.number();
    t.m[0][0] = std::cos(angle);
    t.m[0][1] = -std::sin(angle);
    t.m[1][0] = std::sin(angle);
    t.m[1][1] = std::cos(angle);
  } else if (shape == 1) {  // any plane map
    t.m[0][0] = in.number();
    t.m[0][1] = in.number();
    t.m[1][0] = in.number();
    t.m[1][1] = in.number();
  } else {  // a translation
    t.m[0][0] = 1.0;
    t.m[1][1] = 1.0;
  }
  t.m[0][3] = in.number();
  t.m[1][3] = in.number();
  t.m[2][2] = 1.0;
  t.m[3][3] = 1.0;
  if (shape == 3) t.m[in.below(4)][in.below(4)] = in.number();  // anything anywhere
  return t;
}

class Host : public constraint::ConstraintContainerCallbacks_i {
 public:
  explicit Host(Model& model) : model_(model) {}

  int TransformGeometry(const int& id, const int& type, const Transform3D& t) override {
    const int mischief = next();
    auto it = model_.geometries.find({id, type});
    if (it == model_.geometries.end() || mischief == 1) return 0;  // unknown, or the host ignores it
    auto move = [&t](Vector3D& p) {
      const double x = t.m[0][0] * p.x + t.m[0][1] * p.y + t.m[0][3];
      const double y = t.m[1][0] * p.x + t.m[1][1] * p.y + t.m[1][3];
      p.x = x;
      p.y = y;
    };
    move(it->second.first);
    move(it->second.second);
    move(it->second.centre);
    it->second.radius *= std::sqrt(std::fabs(t.m[0][0] * t.m[1][1] - t.m[0][1] * t.m[1][0]));
    return mischief == 2 ? 0 : 1;
  }

  int GetGeometryData(const int& id, const int& type, Vector3D* first, Vector3D* second, Vector3D* third,
                      double* radius, Vector3D* centre) override {
    const int mischief = next();
    auto it = model_.geometries.find({id, type});
    if (it == model_.geometries.end()) return 0;
    const Geometry& g = it->second;
    *first = g.first;
    *second = g.second;
    *radius = g.radius;
    *centre = g.centre;
    if (mischief == 0) return g.answer;
    // A distorted answer: one field replaced by a value from the answer stream, or a failure.
    const double value = model_.answers->number();
    switch (mischief % 8) {
      case 1:
        return 0;
      case 2:
        first->x = value;
        break;
      case 3:
        first->y = value;
        break;
      case 4:
        *second = *first;
        break;  // a line of two equal points
      case 5:
        *radius = value;
        break;
      case 6:
        centre->x = value;
        centre->y = value;
        break;
      case 7:
        third->x = value;
        break;
      default:
        second->y = value;
        break;
    }
    return 1;
  }

  int AutoConstraintFound(const int&, const int&, const int&, const int&, const int&) override {
    return next() == 1 ? 0 : 1;
  }

  int AutoDimensionFound(const int&, const int&, const int&, const int&, const int&, const double& value,
                         const Vector3D&) override {
    volatile double read = value;  // the value must be readable
    (void)read;
    return next() == 1 ? 0 : 1;
  }

  int GetConstraintData(const int& id, int* first_id, int* first_type, int* second_id, int* second_type, double* value,
                        Vector3D* direction) override {
    const int mischief = next();
    auto it = model_.constraints.find(id);
    if (it == model_.constraints.end()) return 0;
    const Constraint& c = it->second;
    *first_id = c.first_id;
    *first_type = c.first_type;
    *second_id = c.second_id;
    *second_type = c.second_type;
    *value = c.value;
    *direction = c.direction;
    if (mischief == 0) return c.answer;
    switch (mischief % 6) {
      case 1:
        return 0;
      case 2:
        *second_id = *first_id;
        *second_type = *first_type;
        break;  // a constraint on itself
      case 3:
        *first_id = 1000 + id;
        break;  // unknown geometry
      case 4:
        *value = model_.answers->number();
        break;
      case 5:
        *first_type = *second_type + 1;
        break;  // mismatched type
      default:
        return 7;  // an answer out of range
    }
    return 1;
  }

  int NodeErased(const int& id, const int& type) override {
    ZRV_FUZZ_TRACE("  NodeErased(%d, %d)", id, type);
    return 1;
  }

 private:
  // 0 for an honest answer, else a distortion code 1..128.
  int next() {
    ++model_.callbacks;
    if (model_.answers == nullptr || model_.answers->empty()) return 0;
    const int code = model_.answers->byte();
    return code < 128 ? 0 : code - 127;
  }

  Model& model_;
};

std::unique_ptr<constraint::ConstraintContainer_c> new_container(Model& model) {
  std::unique_ptr<constraint::ConstraintContainerCallbacks_i> host = std::make_unique<Host>(model);
  return constraint::GetManagerInstance(std::move(host));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  zrv_fuzz::Input input(data, size);
  ByteStream& in = input.ops;
  Model model;
  model.answers = &input.answers;
  std::unique_ptr<constraint::ConstraintContainer_c> container = new_container(model);
  int solves = 0;
  int replaced = 0;

  for (int step = 0; step < kMaxOperations && !in.empty(); ++step) {
    const int op = in.below(19);
    switch (op) {
      case 0: {
        const int id = read_id(in), type = read_type(in), kind = read_kind(in);
        model.geometries[{id, type}] = read_geometry(in);
        const int r = container->AddGeometry(id, type, kind);
        ZRV_FUZZ_TRACE("AddGeometry(%d, %d, %d) = %d", id, type, kind, r);
        break;
      }
      case 1: {
        const int id = read_id(in), type = read_type(in);
        model.geometries[{id, type}] = read_geometry(in);
        ZRV_FUZZ_TRACE("host record (%d, %d) replaced", id, type);
        break;
      }
      case 2: {
        const int id = read_id(in), type = read_type(in);
        const int r = container->RemoveGeometry(id, type);
        ZRV_FUZZ_TRACE("RemoveGeometry(%d, %d) = %d", id, type, r);
        break;
      }
      case 3: {
        const int id = read_id(in), type = read_type(in), kind = read_kind(in);
        const int r = container->FixGeometry(id, type, kind);
        ZRV_FUZZ_TRACE("FixGeometry(%d, %d, %d) = %d", id, type, kind, r);
        break;
      }
      case 4: {
        const int id = read_id(in), type = read_type(in);
        const int r = container->GeometryChanged(id, type);
        ZRV_FUZZ_TRACE("GeometryChanged(%d, %d) = %d", id, type, r);
        break;
      }
      case 5: {
        const int id = read_id(in);
        Constraint c;
        c.first_id = read_id(in);
        c.first_type = read_type(in);
        c.second_id = read_id(in);
        c.second_type = read_type(in);
        c.value = in.number();
        c.direction = read_vector(in);
        c.answer = in.below(8) == 0 ? 0 : 1;
        model.constraints[id] = c;
        ZRV_FUZZ_TRACE("host constraint %d: (%d, %d) - (%d, %d) value %g answer %d", id, c.first_id, c.first_type,
                       c.second_id, c.second_type, c.value, c.answer);
        break;
      }
      case 6: {
        static const int kinds[] = {1, 2, 4, 5, 6, 7, 0, 3, 8, -1};
        const int id = read_id(in), kind = kinds[in.below(10)], subkind = in.below(6) - 1;
        const int r = container->AddConstraint(id, kind, subkind);
        ZRV_FUZZ_TRACE("AddConstraint(%d, %d, %d) = %d", id, kind, subkind, r);
        break;
      }
      case 7: {
        const int id = read_id(in);
        const int r = container->RemoveConstraint(id);
        ZRV_FUZZ_TRACE("RemoveConstraint(%d) = %d", id, r);
        break;
      }
      case 8: {
        const int id = read_id(in);
        const int r = container->ConstraintChanged(id);
        ZRV_FUZZ_TRACE("ConstraintChanged(%d) = %d", id, r);
        break;
      }
      case 9:
      case 10: {
        const int a = read_id(in), at = read_type(in), b = read_id(in), bt = read_type(in);
        const int mask = in.byte() | (in.byte() << 8);
        const int r =
            op == 9 ? container->AutoConstrain(a, at, b, bt, mask) : container->AutoDimension(a, at, b, bt, mask);
        ZRV_FUZZ_TRACE("%s(%d, %d, %d, %d, %d) = %d", op == 9 ? "AutoConstrain" : "AutoDimension", a, at, b, bt, mask,
                       r);
        break;
      }
      case 11: {
        const int n = in.below(5);
        std::vector<int> ids, types;
        for (int i = 0; i < n; ++i) {
          ids.push_back(read_id(in));
          types.push_back(read_type(in));
        }
        if (in.below(8) == 0) types.push_back(0);  // counts that do not match
        const Transform3D t = read_transform(in);
        if (solves++ >= kMaxSolves) break;
        const int r = container->Drag(ids, types, t);
        ZRV_FUZZ_TRACE("Drag(%d ids, %d types; move %g %g) = %d", static_cast<int>(ids.size()),
                       static_cast<int>(types.size()), t.m[0][3], t.m[1][3], r);
        break;
      }
      case 12: {
        if (solves++ >= kMaxSolves) break;
        const int r = container->Evaluate();
        ZRV_FUZZ_TRACE("Evaluate() = %d", r);
        break;
      }
      case 13:
        ZRV_FUZZ_TRACE("Reset() = %d", container->Reset());
        break;
      case 14:
        ZRV_FUZZ_TRACE("Undo() = %d", container->Undo());
        break;
      case 15: {
        static const char* const names[] = {"/dev/null", "/nonexistent-dir/dump.txt", ""};
        const char* name = names[in.below(3)];
        const int r = container->DebugTransmit(name);
        ZRV_FUZZ_TRACE("DebugTransmit(\"%s\") = %d", name, r);
        break;
      }
      case 16: {
        const int id = read_id(in), type = read_type(in);
        const double dx = in.number(), dy = in.number();
        auto it = model.geometries.find({id, type});
        if (it != model.geometries.end()) {
          for (Vector3D* p : {&it->second.first, &it->second.second, &it->second.centre}) {
            p->x += dx;
            p->y += dy;
          }
        }
        const int r = container->GeometryChanged(id, type);
        ZRV_FUZZ_TRACE("host moves (%d, %d) by %g %g; GeometryChanged = %d", id, type, dx, dy, r);
        break;
      }
      case 17: {
        if (replaced++ >= 2) break;
        container.reset();  // one container at a time per process
        container = new_container(model);
        ZRV_FUZZ_TRACE("new container, IsInitialised() = %d", container->IsInitialised());
        break;
      }
      case 18: {
        std::unique_ptr<constraint::ConstraintContainerCallbacks_i> none;
        try {
          auto refused = constraint::GetManagerInstance(std::move(none));
          ZRV_FUZZ_TRACE("GetManagerInstance(empty) answered %s", refused ? "a container" : "nothing");
        } catch (std::exception* e) {
          delete e;
          ZRV_FUZZ_TRACE("GetManagerInstance(empty) threw");
        }
        break;
      }
    }
  }
  container.reset();
  return 0;
}
