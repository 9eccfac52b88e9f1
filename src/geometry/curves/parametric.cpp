#include "geometry/curves/parametric.h"

#include "foundation/newton/bound_handler.h"
#include "geometry/curves/end_extension.h"

ZRV2_parametric::ZRV2_parametric(const ZRV2_parametric& other) : ZRV2_geometry(other) {}

ZRV2_parametric::~ZRV2_parametric() {
  delete limit_handler_;
  delete extended_limit_handler_;
  zrv2_delete_end_extension(min_extension_);
  zrv2_delete_end_extension(max_extension_);
}

// PROVISIONAL: the parameter map of the curves is not built; there are no pieces to rebuild.
void ZRV2_parametric::rebuild_parameter_map() {}

void ZRV2_parametric::set_min_end_extension(ZRV2_end_extension* extension) {
  if (extension != min_extension_) zrv2_delete_end_extension(min_extension_);
  min_extension_ = extension;
}

void ZRV2_parametric::set_max_end_extension(ZRV2_end_extension* extension) {
  if (extension != max_extension_) zrv2_delete_end_extension(max_extension_);
  max_extension_ = extension;
}

void ZRV2_parametric::update_end_extensions() {
  if (min_extension_ == nullptr && max_extension_ == nullptr) return;
  if (min_extension_ != nullptr) min_extension_->update_parameters();
  if (max_extension_ != nullptr) max_extension_->update_parameters();
  refresh_parameter_tolerance();
}

int ZRV2_parametric::refresh_end_extensions() {
  const int provider = has_profile_owner() ? 1 : 0;
  const int min_bits = zrv2_refresh_end_extension(&min_extension_, this, 0, provider, 0);
  const int max_bits = zrv2_refresh_end_extension(&max_extension_, this, 1, provider, 0);
  if (min_bits == 0 && max_bits == 0) refresh_parameter_tolerance();
  update_limit_handler();
  return min_bits | max_bits;
}

int ZRV2_parametric::limit_handler(ZRV2_SI_bound_handler** out) {
  ZRV2_SI_bound_handler* h = extension_enabled() ? extended_limit_handler_ : limit_handler_;
  if (out != nullptr) *out = h;
  return h != nullptr ? 1 : 0;
}

void ZRV2_parametric::set_limit_handler(ZRV2_SI_bound_handler* handler) {
  if (handler != limit_handler_) delete limit_handler_;
  limit_handler_ = handler;
}

void ZRV2_parametric::set_extended_limit_handler(ZRV2_SI_bound_handler* handler) {
  if (handler != extended_limit_handler_) delete extended_limit_handler_;
  extended_limit_handler_ = handler;
}

bool ZRV2_parametric::min_extension_enabled() const { return min_extension_ != nullptr && min_extension_->is_enabled(); }
bool ZRV2_parametric::max_extension_enabled() const { return max_extension_ != nullptr && max_extension_->is_enabled(); }

ZRV2_parametric* zrv2_as_parametric(ZRV2_geometry* g) { return dynamic_cast<ZRV2_parametric*>(g); }
