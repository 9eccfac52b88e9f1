#pragma once
// The solver's warning stream: internal inconsistencies are written here as
// "*** WARNING - <text> ***". One process-wide stream, standard error unless switched; unlocked.

#include <cstdio>

// Writes "*** WARNING - %s ***\n" with the text to the warning stream and flushes it.
void zrv2_print_warning(const char* text);

// The current warning stream (standard error after load).
std::FILE* zrv2_warning_stream();

// Switches the warning stream: standard output when the flag is nonzero, standard error when 0.
void zrv2_select_warning_stream(int to_stdout);
