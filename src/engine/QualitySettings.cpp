/*
 * Gives the name of each shadow quality; a value outside the three enumerators falls through to
 * "All".
 */
#include "engine/QualitySettings.h"

namespace Engine {

const char* ToString(ShadowQuality quality) {
    switch (quality) {
        case ShadowQuality::Disable:
            return "Disable";
        case ShadowQuality::HardOnly:
            return "HardOnly";
        case ShadowQuality::All:
            return "All";
    }
    return "All";
}

}  // namespace Engine
