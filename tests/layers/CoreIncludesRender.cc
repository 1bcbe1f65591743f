// Compiled with the engine core's include roots only: the player loop stands
// below rendering, so the render part's headers are not there and this must
// not compile.
#include "engine/Player.h"
#include "engine/render/IRenderer.h"
