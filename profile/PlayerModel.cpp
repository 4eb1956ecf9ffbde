/*
 * Reads and writes the player's choices, settings, balances and install date through the stored
 * settings, giving a default for each absent value. Enumerations are stored as integers and pass
 * through storedEnum on the way back, so a number that is no member never reaches a caller from
 * the store. The menu car, diamonds and traffic scene are also cached in the object, and their
 * setters update cache and store together. Currency changes run through earnCurrency and
 * spendMoney, which check the amount before calling the private setters.
 */
#include "profile/PlayerModel.h"

#include <limits>

#include "platform/base/Log.h"
#include "platform/store/StoredSettings.h"

namespace Tolvane {

using Platform::Log;
using Platform::StoredSettings;

namespace {

// A stored enumeration value that is not a member reads as the default, with a log line.
template <class E>
E storedEnum(const char* key, E fallback) {
    // The fallback goes in as a number, so an absent key comes back as the fallback itself.
    int v = StoredSettings::getInt(key, Enums::value(fallback));
    E e = static_cast<E>(v);
    // An empty name marks a number outside the enumeration. The stored number is not corrected, so
    // the warning returns on the next read that reaches the store.
    if (Enums::enumName(e).empty()) {
        Log::warning("Stored setting \"" + std::string(key) + "\" holds " + std::to_string(v) + ", not a " +
                     "valid value; using " + std::string(Enums::enumName(fallback)));
        return fallback;
    }
    return e;
}

// The sum is formed in long long because int overflow is undefined. For example 2147483647 + 5
// stays at 2147483647 instead of wrapping to a negative balance.
int saturatingAdd(int a, int b) {
    long long sum = static_cast<long long>(a) + b;
    if (sum > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
    if (sum < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
    return static_cast<int>(sum);
}

} // namespace

// Created on the first call and never deleted, so the reference stays valid even while other
// static objects are destroyed at exit.
PlayerModel& PlayerModel::instance() {
    static PlayerModel* model = new PlayerModel();
    return *model;
}

std::string PlayerModel::character() const { return StoredSettings::getString(kCharacterKey, "Vadive"); }

Enums::Cars PlayerModel::selectedCar() const { return storedEnum(kSelectedCarKey, Enums::Cars::X5); }

void PlayerModel::selectedCar(Enums::Cars car) { StoredSettings::setInt(kSelectedCarKey, Enums::value(car)); }

Enums::Cars PlayerModel::selectedCarIndexInMenu() {
    // After this first read the cache answers, so a later change to the setting made without the
    // setter goes unnoticed.
    if (_selectedCarIndexInMenu == -1)
        _selectedCarIndexInMenu = Enums::value(storedEnum(kCarMenuIndexKey, Enums::Cars::X5));
    return static_cast<Enums::Cars>(_selectedCarIndexInMenu);
}

void PlayerModel::selectedCarIndexInMenu(Enums::Cars car) {
    _selectedCarIndexInMenu = Enums::value(car);
    StoredSettings::setInt(kCarMenuIndexKey, _selectedCarIndexInMenu);
}

// This read can also write: with a one-way best of 1200 and a stored high score of 900, 1200 is
// stored and returned. A one-way best below the high score changes nothing.
int PlayerModel::highScore() const {
    int best = StoredSettings::getInt(kBestScoreOneWayKey, 0);
    if (StoredSettings::getInt(kHighScoreKey, 0) < best) StoredSettings::setInt(kHighScoreKey, best);
    return StoredSettings::getInt(kHighScoreKey, 0);
}

std::string PlayerModel::playerName() const { return StoredSettings::getString(kPlayerNameKey, "Vudiz"); }

void PlayerModel::playerName(const std::string& name) { StoredSettings::setString(kPlayerNameKey, name); }

Enums::Quality PlayerModel::quality() const { return storedEnum(kQualityKey, Enums::Quality::Medium); }

void PlayerModel::quality(Enums::Quality quality) { StoredSettings::setInt(kQualityKey, Enums::value(quality)); }

Enums::ControlType PlayerModel::controlType() const { return storedEnum(kControlTypeKey, Enums::ControlType::LR); }

void PlayerModel::controlType(Enums::ControlType type) { StoredSettings::setInt(kControlTypeKey, Enums::value(type)); }

Enums::SpeedType PlayerModel::kmMile() const { return storedEnum(kKmMileKey, Enums::SpeedType::KMH); }

void PlayerModel::kmMile(Enums::SpeedType unit) { StoredSettings::setInt(kKmMileKey, Enums::value(unit)); }

int PlayerModel::lastChoosedSceneIndex() const { return StoredSettings::getInt(kSceneIndexKey, 0); }

void PlayerModel::lastChoosedSceneIndex(int index) { StoredSettings::setInt(kSceneIndexKey, index); }

float PlayerModel::soundVolume() const { return StoredSettings::getFloat(kSoundVolumeKey, 0.5f); }

void PlayerModel::soundVolume(float volume) { StoredSettings::setFloat(kSoundVolumeKey, volume); }

// Stored as an integer; the setter writes 0 or 1, and any nonzero number reads as off.
bool PlayerModel::soundOff() const { return StoredSettings::getInt(kSoundOffKey, 0) != 0; }

void PlayerModel::soundOff(bool off) { StoredSettings::setInt(kSoundOffKey, off ? 1 : 0); }

// The starting balance is only returned, not stored; the key is first written when the balance
// changes.
int PlayerModel::money() const { return StoredSettings::getInt(kMoneyKey, 75000); }

void PlayerModel::money(int value) { StoredSettings::setInt(kMoneyKey, value); }

int PlayerModel::diamond() {
    // -1 means not read yet, which is distinct from a real balance of 0.
    if (_diamond == -1) _diamond = StoredSettings::getInt(kDiamondKey, 50);
    return _diamond;
}

void PlayerModel::diamond(int value) {
    _diamond = value;
    StoredSettings::setInt(kDiamondKey, value);
}

Enums::TrafficSceneMode PlayerModel::lastChoosedTrafficScene() {
    if (_lastChoosedTrafficScene == -1)
        _lastChoosedTrafficScene = Enums::value(storedEnum(kTrafficSceneKey, Enums::TrafficSceneMode::NightTraffic));
    return static_cast<Enums::TrafficSceneMode>(_lastChoosedTrafficScene);
}

void PlayerModel::lastChoosedTrafficScene(Enums::TrafficSceneMode scene) {
    _lastChoosedTrafficScene = Enums::value(scene);
    StoredSettings::setInt(kTrafficSceneKey, _lastChoosedTrafficScene);
}

namespace {
// The function lives in a local static so that it is constructed before its first use, whatever
// the initialisation order of other source files.
std::function<Enums::GameWorlds()>& savedSceneDefaultRead() {
    static std::function<Enums::GameWorlds()> read;
    return read;
}
} // namespace

void PlayerModel::savedSceneDefault(std::function<Enums::GameWorlds()> read) { savedSceneDefaultRead() = std::move(read); }

// The default is computed before the store is consulted, so the given function runs on each call,
// even when a scene is stored. It must not call this getter itself, or the two would recurse
// without end.
Enums::GameWorlds PlayerModel::savedPositionSceneName() const {
    const auto& read = savedSceneDefaultRead();
    return storedEnum(kSavedSceneKey, read ? read() : Enums::GameWorlds{});
}

void PlayerModel::savedPositionSceneName(Enums::GameWorlds world) {
    StoredSettings::setInt(kSavedSceneKey, Enums::value(world));
}

void PlayerModel::earnCurrency(int value, Enums::Currency currency) {
    // Without this refusal a negative amount would lower the balance past the sufficiency check in
    // spendMoney.
    if (value < 0) {
        Log::warning("earnCurrency refused a negative amount " + std::to_string(value));
        return;
    }
    switch (currency) {
    case Enums::Currency::Diamond: diamond(saturatingAdd(diamond(), value)); break;
    case Enums::Currency::Money: money(saturatingAdd(money(), value)); break;
    default: break;
    }
}

bool PlayerModel::spendMoney(int value) {
    if (value < 0) {
        Log::warning("spendMoney refused a negative amount " + std::to_string(value));
        return false;
    }
    // The balance is read once, so the check and the subtraction use the same number. A price
    // equal to the balance is accepted: 500 minus 500 leaves 0. A price of 0 also succeeds.
    int balance = money();
    if (balance < value) return false;
    money(balance - value);
    return true;
}

// A stored date that parses is returned unchanged; otherwise the current time is written and
// returned. What formatDateTime writes must be readable by parseDateTime, or each call would
// record a new date.
DateTime PlayerModel::getInstallDate() {
    if (auto stored = parseDateTime(StoredSettings::getString(kInstallDateKey, ""))) return *stored;
    DateTime now = LocalClock::now();
    StoredSettings::setString(kInstallDateKey, formatDateTime(now));
    return now;
}

} // namespace Tolvane
