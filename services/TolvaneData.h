#pragma once
// The maker's other games (resource "TolvaneData"), shown by the cross-promotion
// page and in our house adverts.

#include <string>
#include <vector>

#include "shared/SingletonDataAsset.h"

namespace Tolvane::Platform {
class Sprite;
class FieldVisitor;
} // namespace Tolvane::Platform

namespace Tolvane {

struct OtherGame {
    std::string name;
    std::string androidProductName;
    std::string iosProductName;

    // The logo at "OtherGameLogos/" + androidProductName; none when it is missing.
    Platform::Sprite* logo() const;
    void visitFields(Platform::FieldVisitor& v);
};

class TolvaneData : public SingletonDataAsset<TolvaneData> {
public:
    std::vector<OtherGame> otherGames;

    // Up to `count` games in a random order.
    std::vector<OtherGame> getGames(int count) const;
    // Opens the Android store's details page of the game.
    static void openAnotherGame(const OtherGame& data);
    // "market://details?id=<product>"
    static std::string storeLink(const std::string& androidProductName);

    void visitFields(Platform::FieldVisitor& v) override;
};

} // namespace Tolvane
