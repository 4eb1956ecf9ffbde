/*
 * Keeps the best pursuit results in the stored settings and writes them into a results panel.
 * get() and set() both build their name with key(), which includes the game manager's pursuit
 * type, so the same call reaches another record once the difficulty changes. registerRecords()
 * compares a finished run with get() and stores improvements with set(), while initRecordsPopUp()
 * only reads. The record type decides between int and float, and get() returns that alternative
 * even for its defaults; the panel's std::get calls depend on this.
 */
#include "modes/pursuit/RecordsScript.h"

#include <cmath>
#include <cstdio>

#include "core/GameManager.h"
#include "shared/UnitConverter.h"
#include "modes/pursuit/PolicePursuitManager.h"
#include "platform/base/Log.h"
#include "platform/engine/Fields.h"
#include "platform/engine/Registry.h"
#include "platform/store/StoredSettings.h"
#include "platform/ui/Graphic.h"
#include "profile/PlayerModel.h"

namespace Tolvane {

using Platform::StoredSettings;

void Records::visitFields(Platform::FieldVisitor& v) {
    v.field("level", level);
    v.field("passedTime", passedTime);
    v.field("policeCarsCount", policeCarsCount);
    v.field("passedDistance", passedDistance);
    v.field("earnedMoney", earnedMoney);
}

// The object is created on first use and never deleted, so it stays usable while other statics are
// being destroyed at exit.
RecordsScript& RecordsScript::Instance() {
    static RecordsScript* records = new RecordsScript();
    return *records;
}

namespace {

// These texts are part of the stored names: changing one makes the results saved under the old
// name unreachable. The level record of a car X is stored as X_Max_Passed_Level_ followed by the
// pursuit type's name.
const char* suffix(RecordsScript::RecordType type) {
    using R = RecordsScript::RecordType;
    switch (type) {
    case R::passedTime: return "_Max_Passed_Time_";
    case R::level: return "_Max_Passed_Level_";
    case R::policeCarsCount: return "_Max_Police_Cars_Count_";
    case R::passedDistance: return "_Max_Passed_Distance_";
    case R::money: return "_Max_Earned_Money_";
    }
    return "_";
}

// The one place that decides how a record is stored; defaults, reading and writing all ask it. A
// new record with fractions has to be added here, or set() would cut it to an int.
bool isFloat(RecordsScript::RecordType type) {
    return type == RecordsScript::RecordType::passedTime || type == RecordsScript::RecordType::passedDistance;
}

RecordsScript::Value defaultOf(RecordsScript::RecordType type) {
    if (isFloat(type)) return 0.0f;
    // The default is also the mark to beat: on Hard a first run with 4 police cars stores nothing,
    // one with 5 does.
    if (type == RecordsScript::RecordType::policeCarsCount)
        return GameManager::instance().pursuitType == Enums::PursuitType::Hard ? 4 : 1;
    return 0;
}

// Brings both alternatives to one type, so that registerRecords() can compare any record with the
// same expression.
float asFloat(const RecordsScript::Value& v) { return std::holds_alternative<int>(v) ? static_cast<float>(std::get<int>(v)) : std::get<float>(v); }

} // namespace

std::string RecordsScript::key(RecordType type, std::string_view carName) {
    return std::string(carName) + suffix(type) + std::string(Enums::enumName(GameManager::instance().pursuitType));
}

RecordsScript::Value RecordsScript::get(RecordType type, std::string_view carName) const {
    const std::string k = key(type, carName);
    const Value fallback = defaultOf(type);
    if (!StoredSettings::hasKey(k)) return fallback;
    // A value stored with another type reads as the default.
    if (auto kind = StoredSettings::describe(k); kind && kind->rfind(isFloat(type) ? "float" : "int", 0) != 0) {
        Platform::Log::warning("RecordsScript: stored " + k + " is not a" + (isFloat(type) ? " float" : "n int") + "; reading the default");
        return fallback;
    }
    if (isFloat(type)) return StoredSettings::getFloat(k, std::get<float>(fallback));
    return StoredSettings::getInt(k, std::get<int>(fallback));
}

// The value is converted to the record's own type, so that get() later finds the kind it expects:
// 3.7f offered as a level is stored as 3, and an int 3 offered as a distance as 3.0f.
void RecordsScript::set(RecordType type, std::string_view carName, Value value) {
    const std::string k = key(type, carName);
    if (isFloat(type)) StoredSettings::setFloat(k, asFloat(value));
    else StoredSettings::setInt(k, std::holds_alternative<int>(value) ? std::get<int>(value) : static_cast<int>(std::get<float>(value)));
}

void RecordsScript::registerRecords(float passedTime, int level, int policeCars, float passedDistance, int money) {
    const std::string& car = PolicePursuitManager::Instance().currentCarName;
    // Each record competes on its own, so the stored set can mix runs: after one run of 300 s at
    // level 2 and one of 200 s at level 3, it holds 300 s and level 3.
    auto offer = [&](RecordType type, Value value) {
        if (asFloat(value) > asFloat(get(type, car))) set(type, car, value);
    };
    offer(RecordType::passedTime, passedTime);
    offer(RecordType::level, level);
    offer(RecordType::policeCarsCount, policeCars);
    offer(RecordType::passedDistance, passedDistance);
    offer(RecordType::money, money);
}

void RecordsScript::initRecordsPopUp(Records* records) const {
    if (!records) return;
    // The car comes from the player's selection here but from the pursuit manager's currentCarName
    // when storing; a record shows up only if both spell the name alike.
    const std::string car(Enums::enumName(PlayerModel::instance().selectedCar()));
    if (records->level) records->level->text(std::to_string(std::get<int>(get(RecordType::level, car))));
    if (records->earnedMoney) records->earnedMoney->text(std::to_string(std::get<int>(get(RecordType::money, car))));
    // The time is kept in seconds and divided by 60 for the formatter, so 90 s is passed as 1.5.
    if (records->passedTime) records->passedTime->text(formatTime(std::get<float>(get(RecordType::passedTime, car)) / 60.0f));
    if (records->policeCarsCount)
        records->policeCarsCount->text(std::to_string(std::get<int>(get(RecordType::policeCarsCount, car))));
    if (records->passedDistance) records->passedDistance->text(formatDistance(std::get<float>(get(RecordType::passedDistance, car))));
}

std::string RecordsScript::formatTime(float t) { return PolicePursuitManager::formatTime(t); }

std::string RecordsScript::formatDistance(float kilometres) {
    const bool mile = PlayerModel::instance().kmMile() == Enums::SpeedType::MILE;
    // The store keeps kilometres; the mile display converts them first.
    const float shown = mile ? UnitConverter::distanceToMile(kilometres * UnitConverter::KM_PARAM) : kilometres;
    char buf[48];
    // 48 characters hold even the largest float: 39 digits, the point, one decimal and the unit
    // still leave room for a sign and the terminator.
    std::snprintf(buf, sizeof buf, "%.1f%s", static_cast<double>(shown), mile ? " mi" : " km");
    return buf;
}

} // namespace Tolvane

TOLVANE_COMPONENT(Tolvane::Records, "Records")
