#pragma once
// Sign conventions of a resolve record's dimension data.

#include "resolve/record_services.h"
