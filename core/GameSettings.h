#pragma once
// The settings asset with its two stored settings (resource "GameSettings").

#include "shared/SingletonDataAsset.h"

namespace Tolvane {

class GameSettings : public SingletonDataAsset<GameSettings> {
public:
    static constexpr const char* kVolumeStateKey = "volume_state";
    static constexpr const char* kVolumeKey = "volume";

    // Stored as an int, 1 for true; default true.
    bool volumeState() const;
    void volumeState(bool value);
    // Default 100.
    int volume() const;
    void volume(int value);
};

} // namespace Tolvane
