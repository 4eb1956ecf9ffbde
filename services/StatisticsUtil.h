#pragma once
// The analytics front: every game event goes out as prefix + platform + "_" + name.

#include <string>
#include <string_view>

namespace Tolvane {

class StatisticsUtil {
public:
    static inline const std::string prefix = "2020_";
    static inline std::string platform = "android";

    static void init();
    static void trackEvent(std::string_view name);
};

} // namespace Tolvane
