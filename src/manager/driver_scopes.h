#pragma once
// Scope guards of the evaluation drivers: plain two-word records on the machine stack that undo
// their change when the scope ends, also when it unwinds.
//
// ZRV2_statistics_scope resets the context's solve statistics when it starts and finishes them
// (averages computed, frozen) when it ends. ZRV2_setup_scope clears the manager's
// whole_model_setup switch for a call that names geometries and puts the saved value back.
// Both take the context or manager by pointer, whatever its class, so they serve any owner with
// reset_statistics / finish_statistics or a whole_model_setup word.

#include <cstdint>

class ZRV2_statistics_scope {
 public:
  template <class Context>
  explicit ZRV2_statistics_scope(Context* context)
      : context_(context), finish_([](void* c) { static_cast<Context*>(c)->finish_statistics(); }) {
    if (context != nullptr) context->reset_statistics();
  }
  ~ZRV2_statistics_scope() {
    if (context_ != nullptr) finish_(context_);
  }
  ZRV2_statistics_scope(const ZRV2_statistics_scope&) = delete;
  ZRV2_statistics_scope& operator=(const ZRV2_statistics_scope&) = delete;

 private:
  void* context_;          // the context record; not owned
  void (*finish_)(void*);  // finishes that context's statistics
};

class ZRV2_setup_scope {
 public:
  // Saves the switch word; with more than 0 named geometries sets it to 0.
  ZRV2_setup_scope(std::int32_t* whole_model_setup, int named_geometries)
      : word_(whole_model_setup), saved_(whole_model_setup != nullptr ? *whole_model_setup : 0) {
    if (word_ != nullptr && named_geometries > 0) *word_ = 0;
  }
  template <class Manager>
  ZRV2_setup_scope(Manager* manager, int named_geometries)
      : ZRV2_setup_scope(manager != nullptr ? &manager->whole_model_setup : nullptr, named_geometries) {}
  ~ZRV2_setup_scope() {
    if (word_ != nullptr) *word_ = saved_;
  }
  ZRV2_setup_scope(const ZRV2_setup_scope&) = delete;
  ZRV2_setup_scope& operator=(const ZRV2_setup_scope&) = delete;

 private:
  std::int32_t* word_;  // the manager's whole_model_setup switch; not owned
  std::int32_t saved_;  // its value when the scope started
};
