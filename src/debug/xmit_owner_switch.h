#pragma once
// Sets the context's read-from-owner switch for the life of the guard, so that the dump reads
// positions and values from their owners (or from the kit) and the previous setting comes back.

#include "interface/manager_globals.h"

class zrv2_xmit_owner_switch {
 public:
  zrv2_xmit_owner_switch(ZRV2_manager_globals* context, int value)
      : context_(context), saved_(zrv2_read_from_owner(context)) {
    if (context_ != nullptr) context_->read_from_owner = value;
  }
  ~zrv2_xmit_owner_switch() {
    if (context_ != nullptr) context_->read_from_owner = saved_;
  }
  zrv2_xmit_owner_switch(const zrv2_xmit_owner_switch&) = delete;
  zrv2_xmit_owner_switch& operator=(const zrv2_xmit_owner_switch&) = delete;

 private:
  ZRV2_manager_globals* context_;
  int saved_;
};
