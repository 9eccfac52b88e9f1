// Translation unit of the shared library; the code comes from zrv_core, linked whole. The library
// exports the flat ZRV_ interface and the host entry constraint::GetManagerInstance (zrv/host.h);
// everything else stays hidden. Loading and unloading need no work of the library's own.
