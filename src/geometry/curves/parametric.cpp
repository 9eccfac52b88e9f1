#include "geometry/curves/parametric.h"

#include "foundation/newton/bound_handler.h"
#include "geometry/curves/end_extension.h"
#include "geometry/curves/parameter_map.h"

ZRV2_parametric::ZRV2_parametric(const ZRV2_parametric& other) : ZRV2_geometry(other) {
  if (other.parameter_map_ != nullptr) parameter_map_ = new ZRV2_parameter_map(this, *other.parameter_map_);
  if (other.evaluation_cache_ != nullptr) evaluation_cache_ = new ZRV2_evaluation_cache(this, *other.evaluation_cache_);
}

ZRV2_parametric::~ZRV2_parametric() {
  delete limit_handler_;
  delete extended_limit_handler_;
  zrv2_delete_end_extension(min_extension_);
  zrv2_delete_end_extension(max_extension_);
  delete evaluation_cache_;
  delete parameter_map_;
}

void ZRV2_parametric::rebuild_parameter_map() { parameter_map().rebuild(); }

ZRV2_parameter_map& ZRV2_parametric::parameter_map() {
  if (parameter_map_ == nullptr) parameter_map_ = new ZRV2_parameter_map(this);
  return *parameter_map_;
}

ZRV2_evaluation_cache& ZRV2_parametric::evaluation_cache() {
  if (evaluation_cache_ == nullptr) evaluation_cache_ = new ZRV2_evaluation_cache(this);
  return *evaluation_cache_;
}

double ZRV2_parametric::map_parameter_out(double t) { return parameter_map().to_compact(t); }
double ZRV2_parametric::map_parameter_in(double t) { return parameter_map().from_compact(t); }
double ZRV2_parametric::normalise_parameter(double t) { return parameter_map().normalise(t); }

bool ZRV2_parametric::has_evaluation_cache() { return evaluation_cache_ != nullptr && evaluation_cache_->active(); }

void ZRV2_parametric::cached_evaluate(double t, ZRV2_vector_2d* point, ZRV2_vector_2d* d1, ZRV2_vector_2d* d2) {
  if (!has_evaluation_cache()) return;
  unsigned char held[3] = {0, 0, 0};
  evaluation_cache_->lookup(t, nullptr, point, d1, d2, held);
}

void ZRV2_parametric::cache_evaluation(double t, const ZRV2_vector_2d* point, const ZRV2_vector_2d* d1,
                                       const ZRV2_vector_2d* d2) {
  if (has_evaluation_cache()) evaluation_cache_->store(t, point, d1, d2);
}

void ZRV2_parametric::clear_evaluation_cache() {
  if (evaluation_cache_ != nullptr) evaluation_cache_->clear();
}

void ZRV2_parametric::suspend_evaluation_cache() { evaluation_cache().set_active(0); }
void ZRV2_parametric::resume_evaluation_cache() { evaluation_cache().set_active(1); }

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
