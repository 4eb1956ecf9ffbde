// Scenario values of sound, so that a scenario sees what was played:
//   sounds        the clips played, oldest first (the last 50), by file name
//   sound-paused  true while all output is paused
//   sound-volume  the master volume
// Values are registered at start-up.

#include "platform/audio/AudioScenario.h"

#include <optional>
#include <string>

#include "platform/audio/Audio.h"
#include "platform/audio/AudioSource.h"
#include "platform/runner/Scenario.h"

namespace Tolvane::Platform {

void registerAudioScenario() {
    Scenario::addValue("sounds", [] {
        std::string out;
        const auto& p = Audio::played();
        for (std::size_t i = p.size() > 50 ? p.size() - 50 : 0; i < p.size(); ++i) {
            if (!out.empty()) out += ",";
            out += p[i].clip.substr(p[i].clip.find_last_of('/') + 1);
        }
        return std::optional<std::string>(out);
    });
    Scenario::addValue("sound-paused", [] { return std::optional<std::string>(AudioListener::pause() ? "true" : "false"); });
    Scenario::addValue("sound-volume", [] { return std::optional<std::string>(std::to_string(AudioListener::volume())); });
}

} // namespace Tolvane::Platform
