#pragma once
// The solver's flat interface: the dimension-system handle and the ZRV_ functions that take it.
// The application allocates the handle itself, constructs it in place, ends the system with
// ZRV_delete_dimension_system and then frees the memory. One thread uses a system at a time.

#include "zrv/export.h"
#include "zrv/zrv_callbacks.h"
#include "zrv/zrv_enums.h"
#include "zrv/zrv_maths.h"

class ZRV2_manager;
class ZRV2_profile_itf_impl;

struct ZRV_EXPORT ZRV_dimension_system {
  // Builds the system with the given linear resolution and model size (resolutions outside
  // 1e-20..1e20 or sizes outside 1e-10..1e10, NaN included, give linear 1e-8 and angular 1e-11).
  // `outer` (or null) becomes the process-wide current system and the owner of the context.
  ZRV_dimension_system(double linear_resolution, double size, ZRV_dimension_system* outer);
  // The same with linear resolution 1e-8 and size 1000.0.
  explicit ZRV_dimension_system(ZRV_dimension_system* outer = nullptr);

  ZRV_dimension_system(const ZRV_dimension_system&) = delete;
  ZRV_dimension_system& operator=(const ZRV_dimension_system&) = delete;

  ZRV2_manager* manager;                                               // owned; ended by the delete call
  ZRV2_profile_itf_impl* (*profile_interface)(ZRV2_manager* manager);  // profile entry accessor

 private:
  void construct(double linear_resolution, double size, ZRV_dimension_system* outer);
};

// Ends the system: tears the model down, detaches it from the journal and deletes the manager. The
// handle's memory stays with the application and must not be used again. Null does nothing.
ZRV_EXPORT void ZRV_delete_dimension_system(ZRV_dimension_system* system) noexcept;

// Sets one option (a ZRV_OP_* code 0-61); other values change nothing. Null handle: nothing.
ZRV_EXPORT void ZRV_set_option(ZRV_dimension_system* system, int option);

// Registers the application callback table: all 112 slots replace the current table, then empty slots
// that have a default receive it. Returns 1; 0 for a null handle or table (nothing changes).
ZRV_EXPORT int ZRV_register_frustum_functions(ZRV_dimension_system* system, const ZRV_frustum_function_table* table);
// Copies the current table out with the solver's defaults shown as empty slots. Null: nothing.
ZRV_EXPORT void ZRV_enquire_frustum_functions(ZRV_dimension_system* system, ZRV_frustum_function_table* out);

// Registers the maths routines: accepted (1) when dgels, dgesdd and dgesv are all set or all empty;
// otherwise 0 and nothing changes. 0 for a null handle or table.
ZRV_EXPORT int ZRV_register_maths_frustum_functions(ZRV_dimension_system* system,
                                                    const ZRV_maths_frustum_function_table* table);
// Copies the four maths slots out. Null: nothing.
ZRV_EXPORT void ZRV_enquire_maths_frustum_functions(ZRV_dimension_system* system,
                                                    ZRV_maths_frustum_function_table* out);

#include "zrv/zrv_add.h"
#include "zrv/zrv_enquiry.h"
#include "zrv/zrv_analysis.h"
#include "zrv/zrv_journal.h"
#include "zrv/zrv_evaluate.h"
#include "zrv/zrv_reset.h"
#include "zrv/zrv_satisfy.h"
#include "zrv/zrv_curves.h"
