/*
 * Both functions look the provider up afresh on each call, so it may come or go between calls.
 */
#include "Input/InputFocus.h"

#include "Utility/Singleton.h"

bool IsConsoleClosed() {
    const InputFocus* focus = Singleton<InputFocus>::Find();
    return focus == nullptr || focus->IsConsoleClosed();
}

bool IsMenuOpen() {
    const InputFocus* focus = Singleton<InputFocus>::Find();
    return focus != nullptr && focus->IsMenuOpen();
}
