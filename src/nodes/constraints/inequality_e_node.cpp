#include "nodes/constraints/inequality_e_node.h"

ZRV2_inequality_e_node::ZRV2_inequality_e_node(void* pointer, ZRV2_node_list* list, std::uint32_t* pool,
                                               ZRV2_manager_globals* context_)
    : ZRV2_e_node(list, 0.0, pointer) {
  equation->type = ZRV2_equation::kInequality;
  mark_pool = pool;
  set_kit_context(context_);
  // PROVISIONAL: the bound test and bound preparation need the equation record's lower and upper
  // bound values, which the equation rows do not provide yet; bound_violated answers 0.
}
