/*
 * Passes the application's maths table in and out of a system's context and runs the dense and
 * sparse solves and the singular value decomposition with it. Registration copies the table into
 * the context and then asks it for its version; later solves hand that stored table and the cutoff
 * to the matrix methods, which report back whether they used it. Each entry journals its arguments
 * before the work and its results after it, so the two groups of lines bracket the call.
 */
#include "interface/maths_handover.h"

#include "interface/dimension_system.h"
#include "interface/journal_writers.h"
#include "interface/manager_globals.h"
#include "manager/manager.h"
#include "zrv/zrv.h"

namespace mx = Tarnis::zrv2::matrix::v1;

namespace {

constexpr int kMathFrustumUsed = 18;  // statistics entry "math_frustum_used"

const R8K_function_slot* slots(const ZRV_maths_frustum_function_table* t) {
  return reinterpret_cast<const R8K_function_slot*>(t);
}
const R8K_maths_version* version_record(const ZRV_maths_version* v) {
  return reinterpret_cast<const R8K_maths_version*>(v);
}
// The casts above reinterpret one record as the other, so field order must match too; this check
// stops the build only when the sizes differ.
static_assert(sizeof(ZRV_maths_version) == sizeof(R8K_maths_version));

// The lines of a maths call are written only with maths journalling on and for a system that goes to
// the application; the call record (and its number) is taken in any case.
R8K_journal_file* maths_journal(ZRV2_manager_globals* c, const mx::matrix& a) {
  // Null also while callback journalling is off, so maths lines need both switches on.
  R8K_journal_file* j = c->callback_journal();
  if (!j || c->journal_maths == 0 || !a.uses_maths_callbacks(c->maths, c->lapack_cutoff)) return nullptr;
  return j;
}

}  // namespace

void ZRV_maths_get_version(ZRV_maths_version* version, ZRV2_manager_globals* context) {
  if (!version || !context) return;
  const ZRV_maths_get_version_function f = context->maths->maths_get_version;
  if (f) {
    R8K_journal_call call(context->callback_journal(), "ZRV_maths_get_version", nullptr);
    call.write_pointer(version).end_line();
    f(version);
    call.write_maths_version_ref(version_record(version)).end_line();
  } else {
    *version = ZRV_maths_version{-1, -1, -1, {nullptr, nullptr, nullptr, nullptr}};
  }
  // Kept in the context even when no version function is registered, as -1, -1, -1 and null texts,
  // so a previous table's version does not linger.
  context->maths_version = *version;
}

bool ZRV_solve_general_linear(const mx::matrix& a, const mx::vector& b, mx::vector& x, ZRV2_manager_globals* c) {
  R8K_journal_call call(maths_journal(c, a), "ZRV_solve_general_linear", nullptr);
  call.write_matrix(a.rows(), a.cols(), a.data()).write_vector(b.size(), b.data()).write_pointer(&x).end_line();
  bool used = false;
  // One dimension below 128 is enough for the dense path: 200 by 100 is solved dense, 128 by 128
  // sparse.
  const bool ok = (a.rows() < 128 || a.cols() < 128) ? a.solve_dense(b, x, &used, c->maths, c->lapack_cutoff)
                                                     : a.solve_sparse(b, x, c->lapack_cutoff, c->maths, &used);
  call.write_matrix(a.rows(), a.cols(), a.data()).write_vector(b.size(), b.data());
  call.write_vector(x.size(), x.data()).end_line();
  // Set rather than added to, so the entry is a flag that stays 1 after repeated calls.
  if (used) c->set_statistic(kMathFrustumUsed, 1.0);
  return ok;
}

bool ZRV_form_nr_svd(const mx::matrix& a, mx::vector& s, mx::matrix* u, mx::matrix* v, ZRV2_manager_globals* c) {
  R8K_journal_call call(maths_journal(c, a), "ZRV_form_nr_svd", nullptr);
  call.write_matrix(a.rows(), a.cols(), a.data()).write_pointer(&s).write_pointer(u).write_pointer(v).end_line();
  bool used = false;
  const bool ok = a.svd(s, u, v, &used, c->maths, c->lapack_cutoff);
  call.write_matrix(a.rows(), a.cols(), a.data()).write_vector(s.size(), s.data());
  // A factor the caller did not ask for still takes its place in the line.
  if (u) call.write_matrix(u->rows(), u->cols(), u->data());
  else call.write_text("NULL");
  if (v) call.write_matrix(v->rows(), v->cols(), v->data());
  else call.write_text("NULL");
  call.end_line();
  if (used) c->set_statistic(kMathFrustumUsed, 1.0);
  return ok;
}

int ZRV_register_maths_frustum_functions(ZRV_dimension_system* system, const ZRV_maths_frustum_function_table* table) {
  if (!system || !system->manager || !table) return 0;
  ZRV2_interface_frame frame(system, "ZRV_register_maths_frustum_functions");
  R8K_journal_call& call = frame.call();
  call.write_maths_table_ref(slots(table)).end_line();
  // The three routines come all together or not at all: two of them give 2 and the old table
  // stays, while none gives 0 and is accepted, which unregisters them.
  const int set = (table->dgels != nullptr) + (table->dgesdd != nullptr) + (table->dgesv != nullptr);
  const int accepted = set == 0 || set == 3;
  if (accepted) {
    ZRV2_manager_globals* c = frame.context();
    *c->maths = *table;
    // Must follow the copy, since the version function is read from the context's table; the local
    // record is dropped because the call also stores the version in the context.
    ZRV_maths_version version{};
    ZRV_maths_get_version(&version, c);
  }
  call.write_maths_table_ref(slots(table)).result_separator().write_bool(accepted).end_line();
  return accepted;
}

void ZRV_enquire_maths_frustum_functions(ZRV_dimension_system* system, ZRV_maths_frustum_function_table* out) {
  if (!system || !system->manager || !out) return;
  ZRV2_interface_frame frame(system, "ZRV_enquire_maths_frustum_functions");
  R8K_journal_call& call = frame.call();
  call.write_pointer(out).end_line();
  *out = *frame.context()->maths;
  call.write_maths_table_ref(slots(out)).end_line();
}
