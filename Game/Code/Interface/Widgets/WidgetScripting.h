#pragma once

class ScriptManager;

// The GUI bindings (38 Lua globals): making and removing widgets, their texture boxes and
// texts, hit rectangles, drop-box options, check boxes and text fields. Each works on the
// WidgetManager; a missing or mistyped argument, or a widget, box or text that is not there (or
// a widget of another kind), makes it do nothing and return no results. None raises a Lua error.
void RegisterGuiBindings(ScriptManager& scripts);
