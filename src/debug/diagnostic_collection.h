#pragma once
// The debug entry that installs a manager's geometry-collection holder (its diagnostic collection).

class ZRV2_g_node;
class ZRV2_g_node_collection_sink;

// Makes the collection holder of the manager of `node`'s dimension system, with `sink` to hear of
// destroyed collections, and answers the holder's handle cell. Null, and nothing made, when the node
// is null, belongs to no managed system, or the manager has a holder already. The manager owns the
// holder from then on; erasing a geometry node destroys the collections that hold it.
void* zrv2_install_diagnostic_collection(ZRV2_g_node_collection_sink* sink, ZRV2_g_node* node);
