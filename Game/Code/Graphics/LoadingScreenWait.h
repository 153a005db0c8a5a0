#pragma once

// What goes on while a loading screen holds the frame loop (the intro's slides wait for the
// player, or for their end): the loader calls it between its looks at the screen, every few
// milliseconds. The network client implements it, so that the server of the game it joined
// keeps hearing from it meanwhile, and provides itself as Singleton<LoadingScreenWait>; without
// it nothing goes on.
class LoadingScreenWait {
public:
    virtual void WhileLoadingScreenWaits() = 0;

protected:
    ~LoadingScreenWait() = default;
};
