#pragma once
// Writing pictures of the screen.

#include <cstdint>
#include <string>
#include <vector>

namespace Tolvane::Platform {

// Writes RGBA pixels (first row at the top) as a PNG; false with `error` set on failure.
bool writePng(const std::string& path, int width, int height, const std::vector<std::uint8_t>& rgba, std::string& error);

} // namespace Tolvane::Platform
