#pragma once
// The touch registry. Pressed buttons do not call their handlers in most screens:
// a pressable item announces itself under its object's name on pointer down (and
// takes the entry away on pointer up), and the screen scripts poll the registry by
// name every frame. getTouchBool sees a button as held while the finger is down;
// getSingleTouchBool reports a press once and consumes it.
//
// All state is class-wide and lives across world changes; the component itself only
// clears the pause and front-lights flags when it starts.

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "platform/base/Math.h"
#include "platform/engine/Component.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Object.h"
#include "platform/input/Input.h"

class InputManager : public Tolvane::Platform::Component {
public:
    // How a pressable item behaves; copied into its click record.
    enum class Type { SingleClick = 0, Switchable = 1, Holdable = 2 };

    // One record per pressable item. Records are shared: the registry holds the
    // item's own record, so updates by the item (its finger position) show in both.
    struct ClickInfo {
        Tolvane::Platform::Vector2 position;      // current finger position, screen pixels
        Tolvane::Platform::Vector2 pressPosition; // where the finger went down
        int pointerId = 0;
        Tolvane::Platform::Ref<Tolvane::Platform::GameObject> pressedObject;
        std::string objectName; // the registry key
        Tolvane::Platform::Touch touch;
        Type type = Type::SingleClick;

        ClickInfo() = default;
        explicit ClickInfo(std::string name) : objectName(std::move(name)) {}
    };
    using ClickInfoRef = std::shared_ptr<ClickInfo>;

    // Transparent hashing: lookups by string_view do not allocate.
    struct NameHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
    };
    using Registry = std::unordered_map<std::string, ClickInfoRef, NameHash, std::equal_to<>>;

    // The registry.
    static Registry touches;

    // Driving flags; pause and frontLights are cleared when the registry object starts.
    static bool gasPedal, reversePedal, leftButton, rightButton, handBrake, horn, switchCamera, pause, refresh,
        frontLights, roll;

    // The last pressed item's name and record (set by the pressable items).
    static std::string lastClickedObjectName;
    static ClickInfoRef lastClickInfo;

    void start() override;

    // A record with that name; nothing for an empty name.
    static void registerTouch(const std::string& name);
    // Stores the record under its objectName, replacing an entry of the same name.
    static void registerTouch(const ClickInfoRef& info);
    static void registerTouch(const ClickInfo& info);
    // Stores the record under the key `startsWith`, replacing an entry of that key.
    static void registerTouch(const std::string& startsWith, const ClickInfoRef& info);
    // Removes the entry; true if there was one.
    static bool unRegisterTouch(std::string_view objectName);
    // True if an entry exists; it stays.
    static bool getTouchBool(std::string_view name);
    // False for an empty name; otherwise unRegisterTouch: a press is reported once.
    static bool getSingleTouchBool(std::string_view name);
    // The entry (none when absent); it stays.
    static ClickInfoRef getTouchData(std::string_view name);
    // The entry, removed from the registry.
    static ClickInfoRef getSingleTouchData(std::string_view name);
    static float getGyroRoll() { return 1.0f; }
};
