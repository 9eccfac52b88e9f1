// Solution codes of the current configuration of a body tied by two records.
#include "resolve/resolve_record.h"

using R = ZRV2_resolve_record;

// PROVISIONAL: not built yet
int R::code_point_point_point(R*) { return -1; }
// PROVISIONAL: not built yet
int R::code_point_point_line(R*) { return -1; }
// PROVISIONAL: not built yet
int R::code_line_point_point(R*) { return -1; }
// PROVISIONAL: not built yet
int R::code_point_line_line(R*) { return -1; }
int R::code_point_line_line_translating(R*) { return 0; }
