// The return to the garage over a real multiplayer connection: the arena kill
// payout, the guard around payout and disconnect, and the end of online play.
#include "spine_fixture.h"

#include <chrono>
#include <thread>
#include <unistd.h>

#include "core/ArenaPayout.h"
#include "core/GameManager.h"
#include "core/WorldManager.h"
#include "platform/net/Network.h"
#include "profile/PlayerModel.h"
#include "services/PlayServiceUtilScript.h"
#include "vehicles/AbstractBehaviourScript.h"
#include "vehicles/NetworkView.h"

namespace Tolvane::Testing {
namespace {

namespace Net = Platform::Net;

class BackToGarageTest : public SpineTest {
protected:
    void SetUp() override {
        SpineTest::SetUp();
        engine->addSystem(&network);
        Worlds::createEmpty("Arena");
    }
    void TearDown() override {
        // The cars go before the client: their scripts let go of it as they die.
        engine->removeSystem(&network);
        SpineTest::TearDown();
        Net::Network::shutdown();
    }
    // Frames with a little real time between them, for the network to answer.
    bool until(const std::function<bool()>& condition) {
        for (int i = 0; i < 600; ++i) {
            engine->frame(1.0f / 60.0f);
            if (condition()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }
    // Connected, in a room, with "Kills" published for the local player.
    void joinWithKills(int kills) {
        Net::ClientSettings settings;
        settings.host = "127.0.0.1";
        settings.port = static_cast<std::uint16_t>(48000 + (::getpid() % 1000)); // a port of this test's own
        Net::EmbeddedOptions embedded;
        embedded.defaultPort = settings.port;
        ASSERT_TRUE(Net::Network::connect(settings, embedded));
        ASSERT_TRUE(until([&] { return client().isConnectedAndReady(); }));
        Net::RoomOptions options;
        options.maxPlayers = 6;
        ASSERT_TRUE(client().createRoom("", options));
        ASSERT_TRUE(until([&] { return client().inRoom(); }));
        client().setLocalPlayerProperties(Net::PropertyTable{{"Kills", Net::Value(kills)}});
        ASSERT_TRUE(until([&] { return client().localPlayer()->property("Kills") == Net::Value(kills); }));
    }
    static Net::MultiplayerClient& client() { return Net::Network::client(); }

    Net::NetworkSystem network;
    GameManager& gm = GameManager::instance();
};

TEST_F(BackToGarageTest, ThreeKillsPayThreeThousandOnceAndEmptyTheLocalTable) {
    joinWithKills(3);
    EXPECT_TRUE(payKillsOf(client(), client().localActor(), gm.moneyPerKill));
    EXPECT_EQ(PlayerModel::instance().money(), 78000);
    EXPECT_TRUE(client().localPlayer()->customProperties.empty());
    // A second return pays nothing: the table this client held is empty.
    EXPECT_FALSE(payKillsOf(client(), client().localActor(), gm.moneyPerKill));
    EXPECT_EQ(PlayerModel::instance().money(), 78000);
    // A player who is not in the room is no one to pay.
    EXPECT_FALSE(payKillsOf(client(), 99, gm.moneyPerKill));
}

TEST_F(BackToGarageTest, ReturningFromTheArenaPaysTheKillsOfTheLocalCarsOwnerAndDisconnects) {
    joinWithKills(3);
    // The player's card: a network object whose view this client owns, with its vehicle script.
    int viewId = client().instantiate("ResponsibleCard", {}, {});
    ASSERT_NE(viewId, 0);
    GameObject* card = GameObject::create("ResponsibleCard");
    card->addComponent<NetworkView>()->viewId = viewId;
    gm.playerRefference = card->addComponent<AbstractBehaviourScript>();
    ASSERT_EQ(gm.playerRefference->networkView->ownerActorNr(), client().localActor());
    gm.gameType = Enums::GameType::Arena;
    PlayerModel::instance().earnCurrency(500, Enums::Currency::Money); // what the arena's own result paid
    gm.backToGarage();
    EXPECT_EQ(PlayerModel::instance().money(), 75000 + 500 + 3000);
    EXPECT_TRUE(client().localPlayer() == nullptr || client().localPlayer()->customProperties.empty());
    EXPECT_EQ(card->getComponent<NetworkView>(), nullptr) << "the view component is destroyed";
    EXPECT_TRUE(card->alive()) << "its object stays";
    EXPECT_TRUE(until([&] { return !client().isConnected(); }));
    EXPECT_EQ(gm.gameType, Enums::GameType::Arena);
}

TEST_F(BackToGarageTest, AKillsPropertyOfAnotherTypePaysNothing) {
    joinWithKills(0);
    client().setLocalPlayerProperties(Net::PropertyTable{{"Kills", Net::Value("three")}});
    ASSERT_TRUE(until([&] { return client().localPlayer()->property("Kills").is(Net::ValueType::String); }));
    EXPECT_FALSE(payKillsOf(client(), client().localActor(), gm.moneyPerKill));
    EXPECT_EQ(PlayerModel::instance().money(), 75000);
}

TEST_F(BackToGarageTest, AFailedArenaPayoutSkipsTheDisconnectButNotTheWorldChange) {
    joinWithKills(3);
    gm.gameType = Enums::GameType::Arena; // no local vehicle was recorded
    Time::timeScale(0);
    gm.backToGarage();
    EXPECT_EQ(PlayerModel::instance().money(), 75000);
    EXPECT_TRUE(client().inRoom()) << "the disconnect comes after the failed payout";
    EXPECT_FLOAT_EQ(Time::timeScale(), 1.0f);
    EXPECT_EQ(WorldManager::instance().nextWorld, Enums::MainWorlds::Garage);
    EXPECT_EQ(WorldManager::instance().currentMainWorld(), Enums::MainWorlds::PreLoader);
    EXPECT_EQ(gm.gameType, Enums::GameType::Arena);
}

TEST_F(BackToGarageTest, LeavingAnyOtherGameDisconnectsAndRemovesThePlatformServices) {
    joinWithKills(3);
    GameObject::create("PlayServiceUtilScript")->addComponent<PlayServiceUtilScript>();
    ASSERT_NE(Worlds::find("PlayServiceUtilScript"), nullptr);
    client().instantiate("ResponsibleCard", {}, {});
    ASSERT_FALSE(client().views().empty());
    gm.gameType = Enums::GameType::Online;
    gm.backToGarage();
    EXPECT_TRUE(client().views().empty()) << "every networked view is dropped";
    EXPECT_EQ(Worlds::find("PlayServiceUtilScript"), nullptr);
    EXPECT_EQ(PlayerModel::instance().money(), 75000) << "only the arena pays kills";
    EXPECT_TRUE(until([&] { return !client().isConnected(); }));
}

} // namespace
} // namespace Tolvane::Testing
