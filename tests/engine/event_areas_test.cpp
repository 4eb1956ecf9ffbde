// The areas' class-wide events reach the scripts that answer them while those live,
// and only then.
#include <gtest/gtest.h>

#include <vector>

#include "engine_fixture.h"
#include "modes/arena/ArenaDashboardUI.h"
#include "modes/arena/ArenaEvents.h"
#include "modes/arena/ArenaManager.h"

namespace Tolvane::Testing {
namespace {

TEST_F(EngineTest, ArenaEventsReachTheManagerAndTheBoardWhileTheyAreActive) {
    GameObject* arena = GameObject::create("Arena");
    auto* manager = arena->addComponent<ArenaManager>();
    auto* board = arena->addComponent<ArenaDashboardUI>();
    std::vector<Platform::Net::Player> players(3);
    for (int i = 0; i < 3; ++i) players[static_cast<std::size_t>(i)].actorNumber = i + 1;
    players[1].isInactive = true;

    ArenaEvents::playerDied().invoke();
    ArenaEvents::scoresChanged().invoke(players);
    EXPECT_EQ(manager->losses, 1);
    EXPECT_EQ(board->refreshes, 1);
    EXPECT_EQ(board->shownPlayers, (std::vector<int>{1, 3}));

    arena->setActive(false); // an inactive arena takes no part
    ArenaEvents::playerDied().invoke();
    ArenaEvents::scoresChanged().invoke(players);
    EXPECT_EQ(manager->losses, 1);
    EXPECT_EQ(board->refreshes, 1);

    arena->setActive(true);
    ArenaEvents::playerDied().invoke();
    EXPECT_EQ(manager->losses, 2);

    GameObject::destroy(arena);
    frames(1);
    EXPECT_TRUE(ArenaEvents::playerDied().empty()) << "a destroyed arena leaves nothing subscribed";
    EXPECT_TRUE(ArenaEvents::scoresChanged().empty());
    ArenaEvents::playerDied().invoke(); // nobody to answer: nothing happens
}

} // namespace
} // namespace Tolvane::Testing
