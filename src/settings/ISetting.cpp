/*
 * Gives a record a callback that reports it to SettingManager as dirty while it lives.
 */
#include "settings/ISetting.h"

#include "settings/SettingManager.h"

namespace Vorn::Core {

Delegate<void()> ISetting::DirtyMarker() {
    return Delegate<void()>::FromCallable([record = weak_from_this()] {
        if (auto setting = record.lock())
            SettingManager::SetDirty(setting);
    });
}

}  // namespace Vorn::Core
