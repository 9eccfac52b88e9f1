// The dimension system's automatic constraining, automatic dimensioning and constraint deduction, as
// the manager's analysis entries call them on the root system.

#include "auto/autocon_request.h"
#include "evaluate/dimension_system.h"
#include "zrv/zrv_enums.h"

void ZRV2_idimension_system::autoconstrain(const ZRV2_autocon_request& /*request*/) {
  // PROVISIONAL: automatic constraining (the candidate search per constraint kind and its proposals
  // through the automatic-constraint callbacks) is not built; nothing is proposed.
}

int ZRV2_idimension_system::autodim_evaluate() {
  // PROVISIONAL: the evaluation for automatic dimensioning is not built; the merged system keeps the
  // evaluation state it has, and the answer says nothing was evaluated.
  return 0;
}

int ZRV2_idimension_system::autodimension1() {
  // PROVISIONAL: automatic dimensioning (the under-defined freedom search and its proposals through
  // the automatic-dimension callbacks) is not built; nothing is proposed and the answer is that the
  // model was not evaluated for it, never that dimensioning completed.
  return ZRV_AUTODIM_NOT_EVALUATED;
}

int ZRV2_idimension_system::deduce_constraints(double /*linear_tolerance*/, double /*angular_tolerance*/,
                                               int /*type*/, int /*count*/, ZRV2_g_node* const* /*nodes*/) {
  // PROVISIONAL: constraint deduction (the deduction tables and the searches per kind) is not built;
  // nothing is deduced or reported.
  return 0;
}
