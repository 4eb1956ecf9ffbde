#pragma once
// Part of the native bridge of the platform; it has no behaviour on this platform.

namespace Tolvane {

class RateUsUtil {};

} // namespace Tolvane
