#pragma once
// Which watched constraints one rule of the pass released PRUNED: the PRUNED ones are noted after
// the rule that runs just before it and compared after it, so releases by other rules do not count.

#include <map>
#include <set>

#include "nodes/d_node.h"
#include "zrv/zrv_enums.h"

namespace zrv_test {

class RuleReleaseWatch {
 public:
  // `statuses` is the observer's map of watched constraints.
  void before_rule(const std::map<ZRV2_d_node*, int>& statuses) {
    earlier_.clear();
    for (const auto& entry : statuses)
      if (entry.first->status == PRUNED) earlier_.insert(entry.first);
  }
  void after_rule(const std::map<ZRV2_d_node*, int>& statuses) {
    for (const auto& entry : statuses)
      if (entry.first->status == PRUNED && earlier_.count(entry.first) == 0) pruned.insert(entry.first);
  }
  std::set<ZRV2_d_node*> pruned;  // released PRUNED by the rule, over every run of it seen

 private:
  std::set<ZRV2_d_node*> earlier_;
};

}  // namespace zrv_test
