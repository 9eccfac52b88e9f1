#pragma once
// The text a dimension system writes when it joins a journal: the header, the initial state (platform
// lines, constructor line, node counts, optional model snapshot) and the start state (callback and
// maths tables, options that differ from their defaults, the back-door LAPACK cut-off). Each writer
// writes nothing without a journal.

struct ZRV_dimension_system;
class ZRV2_manager;
class ZRV2_manager_globals;
class R8K_journal_call;
class R8K_journal_file;
class R8K_journal_registry;

// Kit version written in the header.
inline constexpr int zrv2_journal_version[3] = {65, 0, 0};

// Three lines straight to the registry's stream: the notice, the version and the build date and time.
void zrv2_journal_write_header(R8K_journal_file* journal, R8K_journal_registry* registry);
// The platform lines, the constructor line and, for a model with nodes, the four node counts and (with
// `snapshot` set) a "start_journal" snapshot of the model.
void zrv2_journal_write_initial_state(ZRV_dimension_system* system, ZRV2_manager* manager, R8K_journal_file* journal,
                                      int snapshot);
// The journalled calls that restore the system's current settings on replay.
void zrv2_journal_start_state(ZRV_dimension_system* system, ZRV2_manager* manager);

// The pieces of the start state.
// "ZRV_register_frustum_functions0" with the current table, the solver's defaults shown as empty slots.
void zrv2_journal_frustum_state(ZRV_dimension_system* system, ZRV2_manager_globals* context);
// "ZRV_register_maths_frustum_functions" with the maths table, nesting the version enquiry when the
// table has a version function (which is not called).
void zrv2_journal_maths_state(ZRV_dimension_system* system, ZRV2_manager_globals* context);
// A "ZRV_set_option" call with the option code by name, on call and result line.
void zrv2_journal_option_line(ZRV_dimension_system* system, R8K_journal_file* journal, int value);
// The arguments of a "ZRV2_set_lapack_cutoff" line: the handle and the cut-off. The back-door call
// and the start state both write their lines with it, on a call with the handle as prefix, so a
// replayed journal reads one shape.
R8K_journal_call& zrv2_write_lapack_cutoff_arguments(R8K_journal_call& call, ZRV_dimension_system* system, int value);
