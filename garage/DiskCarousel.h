#pragma once
// The disk and the tyre carousel of the wheels page: every catalogue entry as an icon
// in a column, one selected and centred, shown large with its number; the up and down
// buttons step round the list (after the last comes the first), mount the new disk or
// tyre on the shown car and store the choice.

#include <memory>
#include <vector>

#include "shared/Enums.h"
#include "platform/base/Math.h"
#include "platform/engine/Component.h"
#include "platform/engine/Object.h"
#include "profile/Wheels.h"

namespace Tolvane::Platform {
class GameObject;
class Image;
class RectTransform;
class Template;
class Text;
class FieldVisitor;
} // namespace Tolvane::Platform

namespace Tolvane {

// A circular, doubly linked list of the carousel's items.
class MyLinkedList {
public:
    struct CustomDataHolder {
        Platform::Ref<Platform::GameObject> currentTransform;
        Wheel currentDiskTyreInfo;
    };
    struct Node {
        Node* next = nullptr;
        Node* prev = nullptr;
        CustomDataHolder data;
    };

    // Item tints of a step (8-bit RGBA): the new selection, and the one it left.
    static constexpr Platform::Color kSelected{163 / 255.0f, 187 / 255.0f, 211 / 255.0f, 1.0f};
    static constexpr Platform::Color kLeft{163 / 255.0f, 187 / 255.0f, 211 / 255.0f, 50 / 255.0f};

    Node* head = nullptr;
    Node* globalCurrent = nullptr;
    Node* current = nullptr;

    CustomDataHolder* Head() { return head ? &head->data : nullptr; }
    std::size_t size() const { return nodes_.size(); }

    void AddLast(CustomDataHolder data);
    CustomDataHolder* moveNext();
    CustomDataHolder* movePrevious();
    // The entry at that position, which becomes the selected one. Any index is taken
    // round the ring (modulo its length, negative ones too); none for an empty list.
    CustomDataHolder* getLastChoosedData(int siblingIndex);
    void changeCurrentObject(CustomDataHolder& data);
    void changePreviousObject();

private:
    std::vector<std::unique_ptr<Node>> nodes_;
};

class ChooseDisksAndTyres : public Platform::Component {
public:
    using DiskOrTyre = Enums::DiskOrTyre;

    // --- editor ---
    DiskOrTyre diskOrTyre = DiskOrTyre::Disk;
    Platform::Ref<Platform::GameObject> center;
    int momentum = 10;
    Platform::Ref<Platform::Template> wheelsExample;
    Platform::Ref<Platform::Text> indexText;
    Platform::Ref<Platform::Image> wheelIcon;

    // --- run time ---
    MyLinkedList list;
    Platform::Ref<Platform::GameObject> currentTransform;
    Platform::Color disksUiColor{160 / 255.0f, 160 / 255.0f, 160 / 255.0f, 1.0f};
    Platform::Ref<Platform::RectTransform> selectedItemContainer;
    float selectedItemContainerStartPos = 0;
    float selectedItemContainerAnimPos = 0;
    float selectedItemContainerAnimDir = 1;
    float selectedItemContainerAnimDur = 0.5f;

    void initDisksorTyre();
    void onUp();
    void onDown();
    void initBlock(const MyLinkedList::CustomDataHolder& dataHolder);
    void setAndSaveTransform(const MyLinkedList::CustomDataHolder& dataHolder);
    void setData(const MyLinkedList::CustomDataHolder& dataHolder);
    void animateSelectedContainer();

    void awake() override;
    void onEnable() override;
    void update() override;
    void visitFields(Platform::FieldVisitor& v) override;

private:
    void step(MyLinkedList::CustomDataHolder* d);
    bool built_ = false;
};

} // namespace Tolvane
