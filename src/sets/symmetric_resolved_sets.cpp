#include "sets/symmetric_resolved_sets.h"

ZRV2_symmetric_pair::ZRV2_symmetric_pair(ZRV2_stack<ZRV2_h_node>&, ZRV2_g_node* star_, ZRV2_node_list* list_,
                                         ZRV2_idimension_system* system_, ZRV2_manager_globals* context_)
    : star(star_), list(list_), system(system_), context(context_) {}

// PROVISIONAL: the symmetric pair compound node of the sets subsystem is not built; it never
// resolves, so its creator erases it and the node stays unresolved.
int ZRV2_symmetric_pair::resolve(ZRV2_node_list*) { return 0; }
void ZRV2_symmetric_pair::erase() { delete this; }

ZRV2_symmpatt_res_set::ZRV2_symmpatt_res_set(ZRV2_stack<ZRV2_h_node>&, ZRV2_stack<ZRV2_h_node>&,
                                             int support_relation_, ZRV2_node_list* list_,
                                             ZRV2_idimension_system* system_, ZRV2_manager_globals* context_)
    : support_relation(support_relation_), list(list_), system(system_), context(context_) {}

// PROVISIONAL: the symmetric or patterned resolved set of the sets subsystem is not built; it never
// resolves, so its creator erases it and the node stays unresolved.
int ZRV2_symmpatt_res_set::resolve(ZRV2_node_list*, ZRV2_node_list*) { return 0; }
void ZRV2_symmpatt_res_set::erase() { delete this; }
