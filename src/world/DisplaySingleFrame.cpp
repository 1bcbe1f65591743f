/*
 * Checks the index first, then finds the image component if none is held and swaps its sprite.
 */
#include "world/DisplaySingleFrame.h"

#include "engine/ui/Image.h"

void DisplaySingleFrame::SetFrame(int index) {
    if (index < 0 || index >= static_cast<int>(AllSprites.size()))
        return;
    if (!image)
        image = GetComponent<Engine::UI::Image>();
    if (image)
        image->SetSprite(AllSprites[static_cast<std::size_t>(index)]);
}
