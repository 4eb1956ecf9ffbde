/*
 * Builds a column of wheel icons from the catalogue and lets the player step through it.
 * MyLinkedList owns the entries and tracks the selected one in globalCurrent; ChooseDisksAndTyres
 * turns a selection into a picture, a number, a stored index and a mounted part. The column must
 * be built before anything is selected, so both awake() and onEnable() call the builder, which
 * runs once. A button press moves the ring and sets currentTransform, and update() then scrolls
 * the column over the next frames until that item is centred.
 */
#include "garage/DiskCarousel.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/GameData.h"
#include "customization/VehicleCustomizerData.h"
#include "customization/VehicleWheelsCustomizer.h"
#include "platform/base/Log.h"
#include "platform/engine/Fields.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Registry.h"
#include "platform/engine/Resources.h"
#include "platform/engine/Template.h"
#include "platform/engine/Time.h"
#include "platform/store/StoredSettings.h"
#include "platform/tween/Tween.h"
#include "platform/ui/Actions.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Sprite.h"
#include "profile/CarData.h"
#include "services/SoundEffects.h"

namespace Tolvane {

using Platform::Color;
using Platform::GameObject;
using Platform::Vector3;

namespace {

// The scale is absolute, not multiplied onto the old one, so repeated calls do not shrink an item.
// An item without an image is still scaled.
void tint(const Platform::Ref<GameObject>& item, Color c, float scale) {
    if (!item) return;
    if (auto* image = item->getComponent<Platform::Image>()) image->color(c);
    item->localScale(Vector3{1, 1, 1} * scale);
}

} // namespace

// ---------------------------------------------------------------- the ring

void MyLinkedList::AddLast(CustomDataHolder data) {
    // Nodes are allocated one by one, so the raw next, prev and head pointers stay valid when the
    // vector grows.
    nodes_.push_back(std::make_unique<Node>());
    Node* added = nodes_.back().get();
    added->data = std::move(data);
    // A lone node keeps null links and is not tied to itself; moveNext() and movePrevious() rely
    // on that to stay put.
    if (!head) {
        head = current = globalCurrent = added;
        return;
    }
    while (current->next && current->next != head) current = current->next;
    // After the walk, current is the last node, and the new one is put between it and head. With A
    // and B in the ring, adding C gives B->next = C, C->next = A and A->prev = C. The selection
    // goes back to head after every such addition.
    current->next = added;
    added->prev = current;
    added->next = head;
    head->prev = added;
    globalCurrent = head;
}

void MyLinkedList::changePreviousObject() {
    if (globalCurrent) tint(globalCurrent->data.currentTransform, kLeft, 0.8f);
}

void MyLinkedList::changeCurrentObject(CustomDataHolder& data) { tint(data.currentTransform, kSelected, 1.0f); }

// The old item is dimmed before globalCurrent moves, because changePreviousObject() works on
// whatever globalCurrent points to. With a single entry the same data is returned and no tint
// changes; an empty list gives null.
MyLinkedList::CustomDataHolder* MyLinkedList::moveNext() {
    if (!globalCurrent || !globalCurrent->next) return globalCurrent ? &globalCurrent->data : nullptr;
    changePreviousObject();
    globalCurrent = globalCurrent->next;
    changeCurrentObject(globalCurrent->data);
    return &globalCurrent->data;
}

MyLinkedList::CustomDataHolder* MyLinkedList::movePrevious() {
    if (!globalCurrent || !globalCurrent->prev) return globalCurrent ? &globalCurrent->data : nullptr;
    changePreviousObject();
    globalCurrent = globalCurrent->prev;
    changeCurrentObject(globalCurrent->data);
    return &globalCurrent->data;
}

MyLinkedList::CustomDataHolder* MyLinkedList::getLastChoosedData(int siblingIndex) {
    if (!head) return nullptr;
    const long long n = static_cast<long long>(nodes_.size());
    // The added n lifts a negative remainder into range. With 12 entries, -1 becomes 11, the last
    // one, and 14 becomes 2. The 64-bit type keeps the addition from overflowing.
    const long long steps = ((static_cast<long long>(siblingIndex) % n) + n) % n; // no walk of billions of steps
    Node* at = head;
    for (long long i = 0; i < steps && at->next; ++i) at = at->next;
    globalCurrent = at;
    return &at->data;
}

// ---------------------------------------------------------------- the carousel

void ChooseDisksAndTyres::awake() {
    // The box around the number is the part that slides at a step. Its rest position is read once
    // here, before any animation, so an interrupted slide still returns to the right place. With a
    // start of 40, a width of 200 and direction 1, it slides out to 90.
    if (indexText && indexText->gameObject().parent()) {
        selectedItemContainer = indexText->gameObject().parent()->getComponent<Platform::RectTransform>();
        if (selectedItemContainer) {
            selectedItemContainerStartPos = selectedItemContainer->anchoredPosition().x;
            selectedItemContainerAnimPos =
                selectedItemContainerStartPos + selectedItemContainerAnimDir * (selectedItemContainer->size().x * 0.25f);
        }
    }
    initDisksorTyre();
}

void ChooseDisksAndTyres::initDisksorTyre() {
    if (built_) return;
    // Set before the work, so a failed build is not tried again and its errors are logged once.
    built_ = true;
    auto entries = Wheels::Instance().getDiskorWheel(diskOrTyre);
    if (!entries) {
        Platform::Log::error("ChooseDisksAndTyres on \"" + gameObject().name() + "\": not a disk or tyre carousel");
        return;
    }
    const float n = static_cast<float>(entries->size());
    // Each entry takes 75 units plus a gap of 10, so 12 entries make a column 1020 high.
    if (auto* r = gameObject().getComponent<Platform::RectTransform>()) r->sizeDelta({100, n * 75 + n * 10});
    list = MyLinkedList();
    for (const auto& [name, wheel] : *entries) {
        GameObject* item = wheelsExample ? wheelsExample->instantiate(&gameObject()) : nullptr;
        if (!item) {
            Platform::Log::error("ChooseDisksAndTyres on \"" + gameObject().name() + "\": no item template; no items");
            break;
        }
        item->name(name);
        item->localScale(Vector3{1, 1, 1} * 0.7f);
        if (auto* image = item->getComponent<Platform::Image>()) {
            image->sprite = Platform::Resources::load<Platform::Sprite>(wheel.iconPath);
            image->color(disksUiColor);
        }
        // Entries join in catalogue order. The stored choice is a wheelIndex, yet onEnable() uses
        // it as a position in this list, so wheelIndex has to match the entry's place in the
        // catalogue.
        list.AddLast({item, wheel});
    }
    if (!GameData::instance().getCurrentCarData()) Platform::Log::error("currentCustomizableCarDataHolder is Null");
}

// Restores the stored choice on display without storing or mounting anything. It also sets the
// ring's selection, so the next button press steps from there.
void ChooseDisksAndTyres::onEnable() {
    initDisksorTyre();
    CarData* car = GameData::instance().getCurrentCarData();
    if (!car) return;
    MyLinkedList::CustomDataHolder* d = list.getLastChoosedData(car->getAlreadySelectedCarDiskTyreSiblingIndex(diskOrTyre));
    if (!d) return;
    // The old item is reset before the new one is raised; when both are the same item, it must end
    // at full scale.
    if (currentTransform) tint(currentTransform, disksUiColor, 0.8f);
    currentTransform = d->currentTransform;
    initBlock(*d);
    tint(currentTransform, disksUiColor, 1.0f);
}

void ChooseDisksAndTyres::initBlock(const MyLinkedList::CustomDataHolder& dataHolder) {
    if (wheelIcon) {
        auto* image = dataHolder.currentTransform ? dataHolder.currentTransform->getComponent<Platform::Image>() : nullptr;
        wheelIcon->sprite = image ? image->sprite.get() : nullptr;
        wheelIcon->color(disksUiColor);
    }
    if (indexText) {
        char number[16];
        // The index counts from 0 and the label from 1: index 0 shows "01" and index 11 shows
        // "12".
        std::snprintf(number, sizeof number, "%02d", dataHolder.currentDiskTyreInfo.wheelIndex + 1);
        indexText->text(number);
    }
}

// The click sounds even when the list is empty; the null check after it stops everything else.
void ChooseDisksAndTyres::step(MyLinkedList::CustomDataHolder* d) {
    if (SoundEffects::instance) SoundEffects::playSound(SoundEffects::instance->nfsClick.get());
    if (!d) return;
    Platform::StoredSettings::Batch batch; // the index and the model path: one commit
    setAndSaveTransform(*d);
    setData(*d);
    animateSelectedContainer();
}

void ChooseDisksAndTyres::onUp() { step(list.movePrevious()); }

void ChooseDisksAndTyres::onDown() { step(list.moveNext()); }

void ChooseDisksAndTyres::setAndSaveTransform(const MyLinkedList::CustomDataHolder& dataHolder) {
    initBlock(dataHolder);
    // This assignment is what starts the scrolling, as update() follows currentTransform. It
    // happens even without a current car, when no index is stored.
    currentTransform = dataHolder.currentTransform;
    if (CarData* car = GameData::instance().getCurrentCarData())
        car->setAlreadySelectedCarDiskTyreSiblingIndex(dataHolder.currentDiskTyreInfo.wheelIndex, diskOrTyre);
}

void ChooseDisksAndTyres::setData(const MyLinkedList::CustomDataHolder& dataHolder) {
    VehicleWheelsCustomizer* wheels = VehicleCustomizerData::instance().currentVehicleWheelsCustomizer.get();
    if (!wheels) return;
    // Tyres need the whole catalogue entry, disks only the model path.
    if (diskOrTyre == DiskOrTyre::Tyre)
        wheels->setTyres(dataHolder.currentDiskTyreInfo, true);
    else
        wheels->setDisks(dataHolder.currentDiskTyreInfo.wheelObjectPath, true);
}

void ChooseDisksAndTyres::animateSelectedContainer() {
    Platform::RectTransform* box = selectedItemContainer.get();
    if (!box) return;
    // Running tweens are cancelled first so that quick presses do not pull the box two ways. With
    // the default duration of 0.5 it slides out in 0.25 s and back in 0.5 s. The callback holds a
    // Ref and tests it, because the box may be gone by then.
    Platform::Tween::cancelAll(&box->gameObject());
    const float back = selectedItemContainerStartPos, dur = selectedItemContainerAnimDur;
    Platform::Ref<Platform::RectTransform> keep = box;
    Platform::Tween::anchoredPositionX(box, selectedItemContainerAnimPos, dur * 0.5f).snapping(true).onComplete([keep, back, dur] {
        if (keep) Platform::Tween::anchoredPositionX(keep.get(), back, dur).snapping(true);
    });
}

void ChooseDisksAndTyres::update() {
    if (!currentTransform || !center) return;
    // A positive gap means the item lies above the centre, so the column moves down by a share of
    // it. At 0.016 s per frame and momentum 10 the share is 0.16: a gap of 100 shrinks by 16. The
    // clamp to 1 keeps a long frame from overshooting, and below a gap of 3 the column rests,
    // which prevents endless tiny moves.
    const float a = currentTransform->position().y - center->position().y;
    if (std::fabs(a) < 3.0f) return;
    const float t = std::clamp(Platform::Time::deltaTime() * static_cast<float>(momentum), 0.0f, 1.0f);
    if (auto* r = gameObject().getComponent<Platform::RectTransform>()) {
        const Platform::Vector2 p = r->anchoredPosition();
        r->anchoredPosition({p.x, p.y - a * t});
        return;
    }
    const Vector3 p = gameObject().localPosition();
    gameObject().localPosition({p.x, p.y - a * t, 0});
}

// Only the editor values are visited; the list, the selection and the slide positions are rebuilt
// at run time.
void ChooseDisksAndTyres::visitFields(Platform::FieldVisitor& v) {
    v.field("diskOrTyre", diskOrTyre);
    v.field("center", center);
    v.field("momentum", momentum);
    v.field("wheelsExample", wheelsExample);
    v.field("indexText", indexText);
    v.field("wheelIcon", wheelIcon);
}

} // namespace Tolvane

// onUp and onDown are registered as the actions buttons can call; the other methods run from these
// two or from the component's own callbacks.
TOLVANE_COMPONENT(Tolvane::ChooseDisksAndTyres, "ChooseDisksAndTyres")
TOLVANE_UI_ACTION(Tolvane::ChooseDisksAndTyres, onUp)
TOLVANE_UI_ACTION(Tolvane::ChooseDisksAndTyres, onDown)
