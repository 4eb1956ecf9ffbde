#include <gtest/gtest.h>

#include <string>

#include "shared/Enums.h"

namespace Tolvane::Enums {
namespace {

// Names and values are stored keys, world names and analytics events: a few pinned
// members of each shape (first, last, a list that does not start at zero).
TEST(Enums, PinnedNamesAndValues) {
    struct Case {
        std::string_view name;
        int value;
        std::string_view actual;
    };
    const Case cases[] = {
        {"Game", 0, enumName(MainWorlds::Game)},
        {"ChooseCharacter", 3, enumName(MainWorlds::ChooseCharacter)},
        {"Online", 5, enumName(GameWorlds::Online)},
        {"Pursuit", 3, enumName(GameType::Pursuit)},
        {"Camber", 16, enumName(Sliders::Camber)},
        {"TC", 7, enumName(Sliders::TC)},
        {"X5", 6, enumName(Cars::X5)},
        {"Low", 1, enumName(Quality::Low)},
        {"High", 3, enumName(Quality::High)},
        {"Tyre", 1, enumName(DiskOrTyre::Tyre)},
    };
    for (const Case& c : cases) EXPECT_EQ(c.actual, c.name);
    EXPECT_EQ(value(MainWorlds::ChooseCharacter), 3);
    EXPECT_EQ(value(GameWorlds::Online), 5);
    EXPECT_EQ(value(Sliders::Camber), 16);
    EXPECT_EQ(value(Cars::X5), 6);
    EXPECT_EQ(value(Quality::Low), 1);
    EXPECT_EQ(value(Quality::High), 3);
}

// Every member's name parses back to the member; values outside the list have no name.
template <class E>
void expectRoundTrip() {
    for (const auto& m : enumMembers(E{})) {
        ASSERT_FALSE(m.name.empty());
        EXPECT_EQ(enumName(m.value), m.name);
        EXPECT_EQ(enumFromName<E>(m.name), m.value) << m.name;
    }
    EXPECT_EQ(enumName(static_cast<E>(-1)), "");
    EXPECT_EQ(enumName(static_cast<E>(99)), "");
}

TEST(Enums, NamesParseBackAndNonMembersHaveNone) {
    expectRoundTrip<MainWorlds>();
    expectRoundTrip<TrafficSceneMode>();
    expectRoundTrip<GameWorlds>();
    expectRoundTrip<GameType>();
    expectRoundTrip<Colors>();
    expectRoundTrip<Currency>();
    expectRoundTrip<SpeedType>();
    expectRoundTrip<GarageCameraState>();
    expectRoundTrip<PursuitType>();
    expectRoundTrip<Sliders>();
    expectRoundTrip<Cars>();
    expectRoundTrip<Quality>();
    expectRoundTrip<ControlType>();
    expectRoundTrip<DiskOrTyre>();
    EXPECT_EQ(enumName(static_cast<Quality>(0)), "") << "Quality starts at 1";
    EXPECT_FALSE(enumFromName<Cars>("bmw3")) << "names are matched exactly";
    EXPECT_FALSE(enumFromName<Cars>(""));
}

static_assert(enumFromName<PursuitType>("Hard") == PursuitType::Hard, "parsing works at compile time");

} // namespace
} // namespace Tolvane::Enums
