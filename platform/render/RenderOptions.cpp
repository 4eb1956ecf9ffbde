/*
 * Turns a quality level into the numbers the renderer works with: each level overrides some of the
 * struct's defaults, and asking for the current options looks the level up afresh, so a change of
 * level shows at the next call.
 */
#include "platform/render/RenderOptions.h"

#include <algorithm>
#include <cstdio>

#include "platform/app/Application.h"

namespace Tolvane::Platform {

RenderOptions RenderOptions::forLevel(int level) {
    RenderOptions o;
    // Clamped before the switch, so 7 becomes 3 and -2 becomes 0; the default case therefore
    // handles level 3 alone.
    o.level = std::clamp(level, 0, 3);
    switch (o.level) {
    case 0: // Very Low: phones of the lowest class
        // Fields a case leaves out keep the struct's defaults: here shadows stay off and maxLights
        // stays 0.
        o.resolutionScale = 0.5f;
        o.particleScale = 0.25f;
        o.maxParticles = 300;
        o.drawDistance = 250;
        o.fog = true;
        break;
    case 1: // Low
        o.resolutionScale = 0.75f;
        o.particleScale = 0.5f;
        o.maxParticles = 1000;
        o.drawDistance = 400;
        break;
    case 2: // Medium
        o.resolutionScale = 1.0f;
        o.particleScale = 1.0f;
        o.maxParticles = 3000;
        o.drawDistance = 700;
        o.maxLights = 4;
        break;
    default: // High
        o.resolutionScale = 1.0f;
        o.shadows = true;
        o.shadowMapSize = 2048;
        o.shadowDistance = 80;
        o.particleScale = 1.0f;
        o.maxParticles = 6000;
        o.drawDistance = 1200;
        o.maxLights = 8;
        break;
    }
    return o;
}

RenderOptions RenderOptions::current() { return forLevel(QualitySettings::level()); }

std::string RenderOptions::describe() const {
    char buf[240];
    std::snprintf(buf, sizeof buf,
                  "level %d: resolution %.0f%%, shadows %s, particles %.0f%% (max %d), draw distance %.0f m, %d local lights",
                  level, resolutionScale * 100, shadows ? "on" : "off", particleScale * 100, maxParticles, drawDistance, maxLights);
    return buf;
}

} // namespace Tolvane::Platform
