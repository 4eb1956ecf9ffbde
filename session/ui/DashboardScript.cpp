/*
 * Drives three separate scripts: a speed display with a needle, a health bar and an object that
 * turns with the camera. DashboardScript prepares the needle's curve and the speed unit in
 * onEnable, and update then reads both while it writes the speed and places the needle from the
 * engine's RPM ratio. HealthSlider changes when setValue is called, while LookAtCamera finds its
 * camera in start and uses it in update.
 */
#include "session/ui/DashboardScript.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/GameManager.h"
#include "platform/engine/Core.h"
#include "platform/engine/Time.h"
#include "platform/engine/World.h"
#include "platform/vehicle/CarController.h"
#include "platform/vehicle/VehicleKit.h"
#include "profile/PlayerModel.h"

namespace Tolvane::UI::GameUI {

using Platform::Vector3;

void DashboardScript::visitFields(Platform::FieldVisitor& v) {
    v.field("speedometer", speedometer);
    v.field("kmOrMiPerhour", kmOrMiPerhour);
    v.field("point0", point0);
    v.field("point1", point1);
    v.field("point2", point2);
    v.field("arrow", arrow);
    // The visitor works on a vector copy of the fixed array. Up to two values are copied back, so
    // a shorter list leaves the remaining entry as it was.
    std::vector<float> range(arrowRotationRange.begin(), arrowRotationRange.end());
    v.field("arrowRotationRange", range);
    for (std::size_t i = 0; i < 2 && i < range.size(); ++i) arrowRotationRange[i] = range[i];
}

void DashboardScript::onEnable() {
    const Vector3 p0 = point0 ? point0->localPosition() : Vector3{};
    const Vector3 p1 = point1 ? point1->localPosition() : Vector3{};
    const Vector3 p2 = point2 ? point2->localPosition() : Vector3{};
    const std::size_t n = positions.size();
    // Samples a quadratic Bezier curve with p1 as its control point. t runs from 1/50 to 1, so the
    // last slot holds p2 and p0 itself is not stored; at i = 25 the weights are 0.25, 0.5 and
    // 0.25.
    for (std::size_t i = 1; i <= n; ++i) {
        const float t = static_cast<float>(i) / static_cast<float>(n);
        const float u = 1.0f - t;
        positions[i - 1] = p0 * (u * u) + p1 * (2.0f * u * t) + p2 * (t * t);
    }
    switch (PlayerModel::instance().kmMile()) {
    case Enums::SpeedType::KMH:
        if (kmOrMiPerhour) kmOrMiPerhour->text("Km/h");
        speedMultiplayer = 1.0f;
        break;
    case Enums::SpeedType::MILE:
        if (kmOrMiPerhour) kmOrMiPerhour->text("Ml/h");
        speedMultiplayer = 0.621371f;
        break;
    }
    // Forgets the last number shown, so a change of unit rewrites the text even at an unchanged
    // speed.
    shownSpeed_ = -1;
}

void DashboardScript::update() {
    GameManager& gm = GameManager::instance();
    if (Platform::CarController* car = gm.carController.get()) {
        Platform::CarController* shown = car;
        if (gm.gameType == Enums::GameType::Online && gm.localVehicle)
            if (auto* local = gm.localVehicle->getComponent<Platform::CarController>()) shown = local;
        // Rounds to the nearest whole number: a speed of 100 with the mile factor gives 62.1371
        // and shows 62.
        const int value = static_cast<int>(std::lround(shown->speed * speedMultiplayer));
        if (value != shownSpeed_ && speedometer) {
            // A short number fits the string's own buffer: no allocation per frame.
            char buf[16];
            std::snprintf(buf, sizeof buf, "%d", value);
            speedometer->text(buf);
            shownSpeed_ = value;
        }
    }
    Platform::CarController* player = Platform::VehicleKit::activePlayerVehicle();
    if (!player) return;
    // Uses the ratio stored by the previous update, since it is refreshed further down. The clamp
    // keeps the index within 0 to 49: a ratio of 0.5 gives 24.5, cut to 24.
    arrayIndex = static_cast<int>(std::clamp(std::fabs(currentVehicleSpeedValue), 0.0f, 1.0f) * 49.0f);
    if (arrow) {
        // Covers a share of the remaining distance, 0.1 for a 0.02 s frame. The cap at 1 stops a
        // long frame from overshooting the target.
        const float f = std::min(1.0f, Platform::Time::deltaTime() * 5.0f);
        const Vector3 from = arrow->localPosition();
        arrow->localPosition(from + (positions[static_cast<std::size_t>(arrayIndex)] - from) * f);
    }
    // Despite its name this holds engine RPM over maximum RPM; the test avoids a division by zero.
    currentVehicleSpeedValue = player->maxEngineRPM > 0 ? player->engineRPM / player->maxEngineRPM : 0.0f;
    if (arrow) {
        const float a0 = arrowRotationRange[0], a1 = arrowRotationRange[1];
        // Interpolates between the two angles: with 3.5 and -6, a ratio of 0.5 gives -1.25
        // degrees.
        arrow->localEulerAngles({0, 0, a0 + currentVehicleSpeedValue * (a1 - a0)});
    }
}

} // namespace Tolvane::UI::GameUI

void HealthSlider::visitFields(Tolvane::Platform::FieldVisitor& v) {
    v.field("slider", slider);
    v.field("healthText", healthText);
    v.field("redColorValue", redColorValue);
    v.field("fillImage", fillImage);
    v.field("greenSprite", greenSprite);
    v.field("redSprite", redSprite);
}

void HealthSlider::setValue(float value) {
    // With a slider, an unchanged value skips the text and sprite work too; without one, both are
    // rewritten on each call.
    if (slider && slider->value() == value) return;
    if (slider) slider->setValueWithoutNotify(value);
    if (healthText) {
        char buf[16];
        // The cast drops the fraction and the format pads to two digits, so 7.9 reads "07%".
        std::snprintf(buf, sizeof buf, "%02d%%", static_cast<int>(value));
        healthText->text(buf);
    }
    // The comparison is strict, so a value equal to the threshold already gets the red sprite.
    if (fillImage) fillImage->sprite = value > redColorValue ? greenSprite : redSprite;
}

void LookAtCamera::start() { camera = Tolvane::Platform::Worlds::findWithTag("MainCamera"); }

void LookAtCamera::update() {
    if (!camera) return;
    const Tolvane::Platform::Vector3 dir = gameObject().position() - camera->position();
    // A direction of almost zero length defines no rotation, so the object keeps its last one.
    if (dir.magnitude() > 1e-6f) gameObject().rotation(Tolvane::Platform::Quaternion::lookRotation(dir, {0, 1, 0}));
}

TOLVANE_COMPONENT(Tolvane::UI::GameUI::DashboardScript, "DashboardScript")
TOLVANE_COMPONENT(HealthSlider, "HealthSlider")
TOLVANE_COMPONENT(LookAtCamera, "LookAtCamera")
