#pragma once
// The journalled entry points through which the numerical solver reaches linear algebra, and the
// version enquiry of the application's maths routines. Systems with min(rows, cols) above the cut-off
// (100 while the context's cut-off is negative) go to the application's dgesv / dgels / dgesdd when all
// three are registered.

#include "foundation/linalg/dense_matrix.h"
#include "foundation/linalg/dense_vector.h"
#include "zrv/zrv_maths.h"

class ZRV2_manager_globals;

// Fills `version` from the registered maths_get_version (journalled on the callback journal), or with
// the unset record when none is registered; then stores it in the context. Null record: nothing.
void ZRV_maths_get_version(ZRV_maths_version* version, ZRV2_manager_globals* context);

// Solves the linear system of A and b into x (the linear algebra's sign convention). Fewer than 128
// rows or columns: dense solve; otherwise the sparse solve. True on success; a use of the maths
// routines sets statistics entry 18.
bool ZRV_solve_general_linear(const Tarnis::zrv2::matrix::v1::matrix& a, const Tarnis::zrv2::matrix::v1::vector& b,
                              Tarnis::zrv2::matrix::v1::vector& x, ZRV2_manager_globals* context);

// A = U diag(s) V^T; U and V are optional. True on success.
bool ZRV_form_nr_svd(const Tarnis::zrv2::matrix::v1::matrix& a, Tarnis::zrv2::matrix::v1::vector& s,
                     Tarnis::zrv2::matrix::v1::matrix* u, Tarnis::zrv2::matrix::v1::matrix* v,
                     ZRV2_manager_globals* context);
