#include "Interface/Interface.h"

Interface::Interface() {
    name = "Interface";
}
