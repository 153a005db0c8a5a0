#pragma once

#include "Interface/Console/Console.h"
#include "System/System.h"

// The front-end system: owns the debug console.
class Interface : public ClientSystem {
public:
    Interface();
    Console* GetConsole() { return &console; }

private:
    Console console;
};
