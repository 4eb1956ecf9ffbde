/*
 * Keeps a class-wide map from names to shared click records, in which the mere presence of an
 * entry means "pressed". The registerTouch overloads build or accept a record and store it, so a
 * repeated name swaps the record instead of adding a second one. Readers either look at an entry
 * and leave it, or take it out. Once one reader has taken it, another one polling the same name
 * finds nothing until the name is registered again.
 */
#include "input/InputManager.h"

#include <algorithm>
#include <optional>

#include "platform/engine/Registry.h"

InputManager::Registry InputManager::touches;
bool InputManager::gasPedal = false;
bool InputManager::reversePedal = false;
bool InputManager::leftButton = false;
bool InputManager::rightButton = false;
bool InputManager::handBrake = false;
bool InputManager::horn = false;
bool InputManager::switchCamera = false;
bool InputManager::pause = false;
bool InputManager::refresh = false;
bool InputManager::frontLights = false;
bool InputManager::roll = false;
std::string InputManager::lastClickedObjectName;
InputManager::ClickInfoRef InputManager::lastClickInfo;

void InputManager::start() {
    pause = false;
    frontLights = false;
}

void InputManager::registerTouch(const std::string& name) {
    if (name.empty()) return;
    registerTouch(std::make_shared<ClickInfo>(name));
}

void InputManager::registerTouch(const ClickInfoRef& info) {
    if (!info) return;
    touches.insert_or_assign(info->objectName, info);
}

// Stores a copy, so later changes to the caller's own object do not reach the registry.
void InputManager::registerTouch(const ClickInfo& info) { registerTouch(std::make_shared<ClickInfo>(info)); }

// The key may differ from info->objectName; lookups and removal must then use the key given here.
void InputManager::registerTouch(const std::string& startsWith, const ClickInfoRef& info) {
    if (!info) return;
    touches.insert_or_assign(startsWith, info);
}

bool InputManager::unRegisterTouch(std::string_view objectName) {
    auto it = touches.find(objectName);
    if (it == touches.end()) return false;
    touches.erase(it);
    return true;
}

bool InputManager::getTouchBool(std::string_view name) { return touches.find(name) != touches.end(); }

bool InputManager::getSingleTouchBool(std::string_view name) {
    if (name.empty()) return false;
    return unRegisterTouch(name);
}

InputManager::ClickInfoRef InputManager::getTouchData(std::string_view name) {
    auto it = touches.find(name);
    return it == touches.end() ? nullptr : it->second;
}

InputManager::ClickInfoRef InputManager::getSingleTouchData(std::string_view name) {
    auto it = touches.find(name);
    if (it == touches.end()) return nullptr;
    // The pointer is moved out first because erase destroys the map's element and invalidates the
    // iterator.
    ClickInfoRef info = std::move(it->second);
    touches.erase(it);
    return info;
}

TOLVANE_COMPONENT(InputManager, "InputManager")
