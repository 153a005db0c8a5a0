/*
 * Swaps every backslash in a copy of the path for a forward slash.
 */
#include "Platform/Path/Path.h"

#include <algorithm>

namespace Platform {

std::string NativePath(std::string_view path) {
    std::string native(path);
    std::replace(native.begin(), native.end(), '\\', '/');
    return native;
}

}  // namespace Platform
