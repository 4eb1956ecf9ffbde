/*
 * Passes both settings straight through to the stored integers and keeps no copy; any nonzero
 * state reads as true, and the volume is neither clamped nor checked.
 */
#include "core/GameSettings.h"

#include "platform/store/StoredSettings.h"

namespace Tolvane {

using Platform::StoredSettings;

bool GameSettings::volumeState() const { return StoredSettings::getInt(kVolumeStateKey, 1) != 0; }

void GameSettings::volumeState(bool value) { StoredSettings::setInt(kVolumeStateKey, value ? 1 : 0); }

int GameSettings::volume() const { return StoredSettings::getInt(kVolumeKey, 100); }

void GameSettings::volume(int value) { StoredSettings::setInt(kVolumeKey, value); }

} // namespace Tolvane

TOLVANE_DATA_ASSET(Tolvane::GameSettings, "GameSettings")
