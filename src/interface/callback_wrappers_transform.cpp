// Wrappers of the callbacks that carry transforms (slots 16, 37 and 48): the solver hands over its
// transform record, the application sees a row-major 3 x 3 matrix.

#include "foundation/values/transform_2d.h"
#include "interface/callback_frame.h"
#include "interface/callback_wrappers.h"
#include "zrv/zrv_enums.h"

using namespace zrv2_callback_frame;
using J = R8K_journal_call;

namespace {
// Converts between the solver's transform record and the nine doubles the application works with,
// and sends each callback through a runner that takes one lambda for the journal text and one for
// the call itself. Two wrappers only pass a matrix out; the relative-transform one can also read a
// matrix back into the record. Each matrix is a local array, so its address is valid only until
// the wrapper returns.
constexpr double kIdentity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
}  // namespace

void ZRV_transform(const ZRV2_transform_2d& transform, void* g, ZRV2_ctx* c) {
  double m[9];
  transform.to_matrix(m, c->angular_resolution, c->linear_resolution, nullptr, nullptr, nullptr);
  run_void(
      c, &table::transform, "ZRV_transform", [&](J& j, bool) { j.write_transform(m).write_pointer(g); },
      [&](auto f) { f(m, g); });
}

void ZRV_update_copy_transform(void* copy, void* original, const ZRV2_transform_2d& transform, ZRV2_ctx* c) {
  double m[9];
  transform.to_matrix(m, c->angular_resolution, c->linear_resolution, nullptr, nullptr, nullptr);
  run_void(
      c, &table::update_copy_transform, "ZRV_update_copy_transform",
      [&](J& j, bool) { j.write_pointer(copy).write_pointer(original).write_transform(m); },
      [&](auto f) { f(copy, original, m); });
}

int ZRV_relative_transform_transform(ZRV2_transform_2d& transform, void* g, ZRV2_ctx* c) {
  double m[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  // Shared by the lambdas: the call stores the application's answer here, and the journal writer
  // then uses it to choose between the identity and the filled matrix.
  int answer = ZRV_RELATIVE_TRANSFORM_IDENTITY;
  const int result = run<int>(
      c, &table::relative_transform_transform, "ZRV_relative_transform_transform",
      [&](J& j, bool rl) {
        // Only the address is written at this point, as the application has yet to fill the
        // matrix.
        if (!rl) j.write_pointer(m);
        else j.write_transform(answer == ZRV_RELATIVE_TRANSFORM_IDENTITY ? kIdentity : m);
        j.write_pointer(g);
      },
      [&](auto f) { return answer = f(m, g); }, [](J& j, int r) { named(j, zrv2_relative_transform_kind_name, r); });
  // Any other answer leaves the solver's record as it came in.
  if (result == ZRV_RELATIVE_TRANSFORM_SPECIFIED)
    transform.set_from_matrix(m, c->angular_resolution, c->relative_tolerance, nullptr, nullptr, nullptr);
  return result;
}
