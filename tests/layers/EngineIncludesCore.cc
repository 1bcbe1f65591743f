// Compiled with the engine's include roots only: the engine stands below the
// core, so the core's headers are not there and this must not compile.
#include "engine/Object.h"
#include "core/VornCore.h"
