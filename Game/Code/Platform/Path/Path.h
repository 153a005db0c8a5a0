#pragma once

#include <string>
#include <string_view>

namespace Platform {

// The game names some files with Windows separators ("Code\Debug Output\"); this turns them
// into the path the file system takes. No other code deals with separators.
std::string NativePath(std::string_view path);

}  // namespace Platform
