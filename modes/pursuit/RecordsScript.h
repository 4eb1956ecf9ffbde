#pragma once
// The best results of pursuit runs, one set per car and difficulty, in the stored
// settings; and the panel of five texts that shows a set of results.

#include <string>
#include <string_view>
#include <variant>

#include "platform/engine/Component.h"
#include "platform/engine/Object.h"

namespace Tolvane::Platform {
class Text;
}

namespace Tolvane {

// A results panel: five texts wired in the world.
class Records : public Platform::Component {
public:
    Platform::Ref<Platform::Text> level;
    Platform::Ref<Platform::Text> passedTime;
    Platform::Ref<Platform::Text> policeCarsCount;
    Platform::Ref<Platform::Text> passedDistance;
    Platform::Ref<Platform::Text> earnedMoney;
    void visitFields(Platform::FieldVisitor& v) override;
};

class RecordsScript {
public:
    enum class RecordType { passedTime = 0, level = 1, policeCarsCount = 2, passedDistance = 3, money = 4 };
    using Value = std::variant<int, float>;

    static RecordsScript& Instance();

    // The stored key of a record of that car at the game manager's difficulty.
    static std::string key(RecordType type, std::string_view carName);
    // The stored value (int or float by record), its default when missing or stored
    // with another type.
    Value get(RecordType type, std::string_view carName) const;
    void set(RecordType type, std::string_view carName, Value value);
    Value operator()(RecordType type, std::string_view carName) const { return get(type, carName); }

    // Each value is stored when it is strictly greater than the stored one (the car
    // is the pursuit manager's current car).
    void registerRecords(float passedTime, int level, int policeCars, float passedDistance, int money);
    // The selected car's bests into a panel (nothing without one).
    void initRecordsPopUp(Records* records) const;

    static std::string formatTime(float time);
    // The stored kilometres in the player's unit: " km", or converted to miles and " mi".
    static std::string formatDistance(float kilometres);

private:
    RecordsScript() = default;
};

} // namespace Tolvane
