/*
 * Prints solver warnings to one switchable process-wide stream, flushing after each and printing a
 * null text as empty.
 */
#include "debug/warning.h"

namespace {
std::FILE* g_warning_stream = stderr;
}

void zrv2_print_warning(const char* text) {
  std::fprintf(g_warning_stream, "*** WARNING - %s ***\n", text ? text : "");
  std::fflush(g_warning_stream);
}

std::FILE* zrv2_warning_stream() { return g_warning_stream; }

void zrv2_select_warning_stream(int to_stdout) { g_warning_stream = to_stdout ? stdout : stderr; }
