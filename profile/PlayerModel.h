#pragma once
// The player's profile: every value lives in the stored settings under a fixed key
// and is read from there with its default when absent. Three values are kept in
// memory after their first read (their caches hold -1 until then).
// Money and diamonds change only through earnCurrency and spendMoney.

#include <functional>
#include <string>

#include "shared/DateTime.h"
#include "shared/Enums.h"

namespace Tolvane {

class PlayerModel {
public:
    static constexpr const char* kCharacterKey = "character";
    static constexpr const char* kSelectedCarKey = "selectedCar";
    static constexpr const char* kCarMenuIndexKey = "carMenuIndex";
    static constexpr const char* kHighScoreKey = "highScore";
    static constexpr const char* kBestScoreOneWayKey = "bestScoreOneWay";
    static constexpr const char* kPlayerNameKey = "playerName";
    static constexpr const char* kQualityKey = "quality";
    static constexpr const char* kControlTypeKey = "controlType";
    static constexpr const char* kKmMileKey = "kmmile";
    static constexpr const char* kSceneIndexKey = "_scene_index";
    static constexpr const char* kSoundVolumeKey = "soundvolume";
    static constexpr const char* kSoundOffKey = "soundoff";
    static constexpr const char* kMoneyKey = "money";
    static constexpr const char* kDiamondKey = "diamond";
    static constexpr const char* kTrafficSceneKey = "traffic_scene_index";
    static constexpr const char* kSavedSceneKey = "saved_scene_name_1";
    static constexpr const char* kInstallDateKey = "first_installation_datetime_string";

    static PlayerModel& instance();

    int _selectedCarIndexInMenu = -1;
    int _diamond = -1;
    int _lastChoosedTrafficScene = -1;

    // "Vadive" by default; the character choice writes the key itself.
    std::string character() const;

    Enums::Cars selectedCar() const;
    void selectedCar(Enums::Cars car);
    Enums::Cars selectedCarIndexInMenu();
    void selectedCarIndexInMenu(Enums::Cars car);

    // The best traffic score, raised to the traffic kit's one-way best when that is higher.
    int highScore() const;

    std::string playerName() const;
    void playerName(const std::string& name);
    Enums::Quality quality() const;
    void quality(Enums::Quality quality);
    Enums::ControlType controlType() const;
    void controlType(Enums::ControlType type);
    Enums::SpeedType kmMile() const;
    void kmMile(Enums::SpeedType unit);
    int lastChoosedSceneIndex() const;
    void lastChoosedSceneIndex(int index);
    float soundVolume() const;
    void soundVolume(float volume);
    bool soundOff() const;
    void soundOff(bool off);

    int money() const;
    int diamond();

    Enums::TrafficSceneMode lastChoosedTrafficScene();
    void lastChoosedTrafficScene(Enums::TrafficSceneMode scene);
    // Default: the game manager's choosedSceneName, read at each access through the
    // function the start-up gives (savedSceneDefault); the first world before that.
    Enums::GameWorlds savedPositionSceneName() const;
    static void savedSceneDefault(std::function<Enums::GameWorlds()> read);
    void savedPositionSceneName(Enums::GameWorlds world);

    // Adds to the balance of that currency. A negative amount is refused with a
    // log line (spending goes through spendMoney); a balance stops at the largest int.
    void earnCurrency(int value, Enums::Currency currency);
    // Takes value from the money if it suffices; false and nothing changes
    // otherwise (also for a negative amount).
    bool spendMoney(int value);

    // The first-start date and time, recorded on the first call (and again when
    // the stored text is not a date and time in the stored form).
    DateTime getInstallDate();

private:
    PlayerModel() = default;
    void money(int value);
    void diamond(int value);
};

} // namespace Tolvane
