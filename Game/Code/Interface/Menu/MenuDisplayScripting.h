#pragma once

class ScriptManager;

// The display bindings of the options menu (6 Lua globals): the screen sizes the adapter
// offers, the current size and windowed mode, and requests to change them. The requests go to
// Graphics as the console's "res" and "windowed" do, through the Menu Controller's listener, so
// they take effect in a later frame and are saved with the settings at shutdown.
void RegisterDisplayBindings(ScriptManager& scripts);
