#pragma once
// Marks the symbols that the shared library exports; everything else is hidden.
#define ZRV_EXPORT __attribute__((visibility("default")))
