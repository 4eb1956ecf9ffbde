// The disk and tyre catalogue.
#include <gtest/gtest.h>

#include "profile/Wheels.h"

namespace Tolvane::Testing {
namespace {

// The list sizes and sample entries pin the catalogue's order, because callers reach entries by
// position as well as by name.
TEST(WheelsTest, TheCatalogueHoldsFortyFourDisksAndSixTyresInOrder) {
    Wheels& w = Wheels::Instance();
    // One catalogue for the process, built once: a change to it is there on the next call.
    w.tyreNames.push_back("Probe");
    EXPECT_EQ(Wheels::Instance().tyreNames.back(), "Probe");
    // Wheels is shared by the whole process, so the probe is taken out again before anything else
    // counts the names.
    w.tyreNames.pop_back();
    EXPECT_EQ(w.disks.size(), 44u);
    EXPECT_EQ(w.tyres.size(), 6u);
    auto disks = w.getDiskorWheel(Enums::DiskOrTyre::Disk);
    ASSERT_TRUE(disks);
    // Positions start at 0, so at(10) is the eleventh disk, and its name, index and both path
    // numbers all have to say 10.
    const auto& [name, disk] = disks->at(10);
    EXPECT_EQ(name, "10");
    EXPECT_EQ(disk.Name, "10");
    EXPECT_EQ(disk.wheelIndex, 10);
    EXPECT_EQ(disk.iconPath, "Wheels/Sprites/Disk10");
    EXPECT_EQ(disk.wheelObjectPath, "Wheels/Prefabs/Disk_10");
    // A missing, doubled or swapped disk breaks the match between position and wheelIndex from
    // that entry on, and the failure prints its name.
    int i = 0;
    for (const auto& [n, entry] : *disks) EXPECT_EQ(entry.wheelIndex, i++) << n;

    auto tyres = w.getDiskorWheel(Enums::DiskOrTyre::Tyre);
    ASSERT_TRUE(tyres);
    const Wheel* michelin = tyres->find("Michelin");
    ASSERT_NE(michelin, nullptr);
    EXPECT_EQ(michelin->wheelIndex, 2);
    EXPECT_EQ(michelin->wheelObjectPath, "Wheels/Prefabs/Tyre_2");
    EXPECT_EQ(michelin->iconPath, "Wheels/Sprites/Tyre2");
    EXPECT_EQ(tyres->at(5).first, "noname1");
    // A value that names neither list gives an empty result, not one of the two lists.
    EXPECT_FALSE(w.getDiskorWheel(static_cast<Enums::DiskOrTyre>(2)));
}

TEST(WheelsTest, ChangingACopyLeavesTheCatalogueAlone) {
    auto tyres = *Wheels::Instance().getDiskorWheel(Enums::DiskOrTyre::Tyre);
    tyres.erase("Race");
    tyres.find("Michelin")->wheelObjectPath = "elsewhere";
    tyres.add("Slick", Wheel{"Slick", "", "", 6});
    // One tyre is erased and one added, so 6 - 1 + 1 is 6 in the copy. The size alone would not
    // reveal a shared catalogue, which is why the names are looked up below.
    EXPECT_EQ(tyres.size(), 6u);
    EXPECT_EQ(Wheels::Instance().tyres.size(), 6u);
    EXPECT_NE(Wheels::Instance().tyres.find("Race"), nullptr);
    EXPECT_EQ(Wheels::Instance().tyres.find("Slick"), nullptr);
    EXPECT_EQ(Wheels::Instance().tyres.find("Michelin")->wheelObjectPath, "Wheels/Prefabs/Tyre_2");
}

} // namespace
} // namespace Tolvane::Testing
