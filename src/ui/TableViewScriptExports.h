#pragma once

namespace Vorn::Script::Binding {
class LuaState;
}

namespace Vorn::Framework {

// Registers Vorn.Framework.UITableView (an Engine.UI.ScrollRect, which must be
// registered first) and its four callback constructors
// (Vorn.Framework.UITableView.NumOfCellDelegate and the others) for scripts.
void OpenTableViewScriptExports(Vorn::Script::Binding::LuaState& state);

}  // namespace Vorn::Framework
