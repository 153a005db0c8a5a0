#pragma once

// What the render paths draw of the front end above them, each at its place in the frame: the
// first-person arms in the 3D pass, the in-game overlay, the widgets (which also take the
// frame's input as they draw) and the debug console. The Interface system implements it and
// provides itself as Singleton<FrontEnd>.
class FrontEnd {
public:
    virtual void DrawGun() = 0;
    virtual void DrawHud() = 0;
    virtual void DrawWidgets() = 0;
    virtual void DrawConsole() = 0;

protected:
    ~FrontEnd() = default;
};
