// Translation unit of the shared library; the code comes from zrv_core, linked whole.
