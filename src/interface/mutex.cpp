/*
 * Allocates one recursive platform lock per mutex and forwards locking to it.
 */
#include "interface/mutex.h"

R8K_mutex::R8K_mutex() : section_(new zrv_platform::recursive_lock) {}

R8K_mutex::~R8K_mutex() {
  delete section_;
  section_ = nullptr;
}

void R8K_mutex::lock() { section_->lock(); }

void R8K_mutex::unlock() { section_->unlock(); }
