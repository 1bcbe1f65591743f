// Compiled with the content part's include roots only: content stands below
// the UI part, so the UI's headers are not there and this must not compile.
#include "engine/content/ComponentRegistry.h"
#include "engine/ui/UIComponentTypes.h"
