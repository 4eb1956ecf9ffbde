// The vehicle scripts on real clients through a room server on a free loopback
// port: the owner's record reaches the other client, the death rules count kills,
// and the car's player properties go out in their order.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

#include "platform/net/Network.h"
#include "platform/net/RoomServer.h"
#include "profile/CarData.h"
#include "session/ui/CountDownTimerScript.h"
#include "session/ui/GameMenuManager.h"
#include "vehicles_fixture.h"

namespace Tolvane::Testing {
namespace {

// Keeps each property update with the number of the player it concerns, in order of arrival, so a
// test can check how changes were grouped and not only their final values.
struct Updates : Net::ClientListener {
    std::vector<std::pair<int, Net::PropertyTable>> updates;
    void onPlayerPropertiesUpdate(const Net::Player& target, const Net::PropertyTable& changed) override {
        updates.emplace_back(target.actorNumber, changed);
    }
};

// Runs a room server and two clients in one process and on one thread. Client a is the
// process-wide one, b belongs to the fixture, and both sides' cars share one scene. Nothing
// travels between them unless pumpUntil is running, so every check of the far side has to wait
// through it.
class VehiclesNetTest : public VehiclesTest {
protected:
    void SetUp() override {
        VehiclesTest::SetUp();
        Net::ServerConfig cfg;
        // Port 0 lets the system pick a free port, so the real number can be read only after the
        // server has started.
        cfg.port = 0;
        std::string error;
        ASSERT_TRUE(server.start(cfg, &error)) << error;
        Net::ClientSettings s;
        s.host = "127.0.0.1";
        s.port = server.port();
        s.serializationRate = 50;
        s.nickname = "owner";
        // The listeners are added before connecting, so no update can arrive unrecorded.
        a().addListener(&aUpdates);
        ASSERT_TRUE(a().connect(s));
        s.nickname = "other";
        b = std::make_unique<Net::MultiplayerClient>(s);
        b->addListener(&bUpdates);
        ASSERT_TRUE(b->connect());
        ASSERT_TRUE(pumpUntil([&] { return a().isConnectedAndReady() && b->isConnectedAndReady(); }));
        // The order matters: a creates the room and becomes player 1 and master, b joins
        // afterwards as player 2. The tests use these numbers directly.
        ASSERT_TRUE(a().createRoom("Race", {}));
        ASSERT_TRUE(pumpUntil([&] { return a().inRoom(); }));
        ASSERT_TRUE(b->joinRoom("Race"));
        ASSERT_TRUE(pumpUntil([&] { return b->inRoom() && a().room()->playerCount() == 2; }));
    }
    void TearDown() override {
        // Client a is reached through a static call and does not belong to the fixture, while the
        // listener is a member of it, so the listener has to be taken off first.
        a().removeListener(&aUpdates);
        // The cars go first: their scripts let go of both clients when destroyed.
        VehiclesTest::TearDown();
        // Both clients are closed before the server they talk to is stopped.
        b.reset();
        Net::Network::shutdown();
        server.stop();
    }
    static Net::MultiplayerClient& a() { return Net::Network::client(); }

    // One round serves the server, then both clients, then one engine frame, and only then asks
    // the condition. Each round moves the scene 0.02 s, but the timeout counts real time. On
    // timeout it returns false and leaves it to the caller to assert.
    bool pumpUntil(const std::function<bool()>& done, int timeoutMs = 5000) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (std::chrono::steady_clock::now() < end) {
            server.service(1);
            a().service();
            b->service();
            if (engine) engine->frame(0.02f);
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }

    // The owner's car on a, its copy on b, both observing view 1001.
    void carOnBothSides(const char* model = "Vehicles/BMW3") {
        // The helper expects to make a's first view, whose number the tests rely on, so call it
        // before creating other views. A failed assertion in here ends only the helper, not the
        // test that called it.
        ASSERT_EQ(a().instantiate("ResponsibleCard", {}, Quaternion::identity()), 1001);
        ownerCar = spawnCar(model, {0, 0.2f, 0});
        local = networkObject<LocalVehicle>(1001);
        local->Init(ownerCar, false);
        a().addObserved(1001, local);
        // The view must have reached b before a remote vehicle can be attached to it there.
        ASSERT_TRUE(pumpUntil([&] { return b->view(1001) != nullptr; }));
        // The copy starts 30 m to the side, clear of the owner's car in the shared scene, so that
        // it can be seen being pulled across.
        copyCar = spawnCar(model, {30, 0.2f, 0});
        remote = networkObject<RemoteVehicle>(1001, b.get());
        remote->Init(copyCar, false);
        b->addObserved(1001, remote);
    }

    Net::RoomServer server;
    std::unique_ptr<Net::MultiplayerClient> b;
    Updates aUpdates, bUpdates;
    // Plain pointers that do not notice when their object is destroyed; tests that expect a car to
    // vanish watch it through a Ref.
    GameObject* ownerCar = nullptr;
    GameObject* copyCar = nullptr;
    LocalVehicle* local = nullptr;
    RemoteVehicle* remote = nullptr;
};

TEST_F(VehiclesNetTest, OwnersRecordReachesTheOtherClientAndDrivesTheCopy) {
    carOnBothSides();
    auto& cc = *local->carController;
    cc.lowBeamHeadLightsOn = true;
    cc.indicatorsOn = IndicatorsOn::Left;
    cc.maxspeed = 199;
    cc.ABS = false;
    ownerCar->getComponentsInChildren<VehicleWheelCollider>()[3]->camber = -3.0f;
    // All the changes above are made without pumping in between, so they leave in the same record.
    // The speed of 199 serves as the marker: once it has arrived, the other values must have
    // arrived too.
    ASSERT_TRUE(pumpUntil([&] { return remote->updateTime > 0 && remote->maxspeed == 199.0f; }));
    EXPECT_TRUE(remote->lowBeamHeadLightsOn);
    EXPECT_EQ(remote->indicatorsOn, static_cast<int>(IndicatorsOn::Left));
    EXPECT_FALSE(remote->ABS);
    EXPECT_FLOAT_EQ(remote->cambers[3], -3.0f);
    // Up to 1 m of slack, since the owner's car may have moved since the record was sent.
    EXPECT_LT((remote->correctPlayerPos - ownerCar->position()).magnitude(), 1.0f);
    // The copy is pulled from 30 m away towards the owner's car and takes its values.
    ASSERT_TRUE(pumpUntil([&] { return (copyCar->position() - ownerCar->position()).magnitude() < 2.0f; }));
    EXPECT_TRUE(remote->carController->lowBeamHeadLightsOn);
    EXPECT_EQ(remote->carController->indicatorsOn, IndicatorsOn::Left);
    EXPECT_FLOAT_EQ(remote->wheelColliders[3]->camber, -3.0f);
}

TEST_F(VehiclesNetTest, ArenaDeathOfAPlayersCarCreditsTheStriker) {
    GameManager::instance().gameType = Enums::GameType::Arena;
    // The striker's number as sent in the damage call, the player whose counter should go up, and
    // the name of that counter.
    struct Case { int striker; int creditedActor; const char* counter; };
    // Player 2 strikes: its "Kills"; the robot strikes (0): the master's "robot_kills".
    for (const Case c : {Case{2, 2, "Kills"}, Case{0, 1, "robot_kills"}}) {
        SCOPED_TRACE(c.counter);
        // Second round only: the cars are gone by now, but the network objects of the first round
        // still exist. They are removed on both sides, and the view is awaited as gone on b,
        // before a new car is created.
        if (local) {
            GameObject::destroy(&local->gameObject());
            GameObject::destroy(&remote->gameObject());
            a().destroy(1001);
            pumpUntil([&] { return b->view(1001) == nullptr; });
            a().destroyLocalViews();
        }
        // A counter never set reads as 0, and the check below is for one more than this, whatever
        // the room already holds.
        const int before = a().room()->player(c.creditedActor)->property(c.counter).asInt(0);
        // The manager outlives the round, and the first death has set this flag, so without the
        // reset the second round could pass on an old value.
        GameManager::instance().gameFinished = false;
        const int view = a().instantiate("ResponsibleCard", {}, Quaternion::identity());
        ASSERT_GT(view, 1000);
        ownerCar = spawnCar("Vehicles/BMW3", {0, 0.2f, 0});
        auto* owner = networkObject<DefenceVehicle>(view);
        owner->carDefence = 50;
        local = owner;
        local->Init(ownerCar, false);
        ASSERT_TRUE(pumpUntil([&] { return b->view(view) != nullptr; }));
        copyCar = spawnCar("Vehicles/BMW3", {30, 0.2f, 0});
        remote = networkObject<RemoteVehicle>(view, b.get());
        remote->Init(copyCar, false);
        // A Ref turns false when its object is destroyed, which makes the removal of the cars
        // visible without touching a dead pointer.
        Ref<GameObject> ownerRef(ownerCar), copyRef(copyCar);
        EXPECT_FLOAT_EQ(local->health, 100.0f);

        LogCapture log;
        // Half of 200 taken: health exactly 0 counts as dead.
        b->rpc(view, "receiveDamageRPC", Net::RpcTarget::All, {200.0f, std::int32_t{c.striker}});
        ASSERT_TRUE(pumpUntil([&] { return remote->isDestroyed && !copyRef; }));
        EXPECT_TRUE(local->isDestroyed);
        EXPECT_FALSE(ownerRef) << "cleared from the owner's scene too";
        EXPECT_TRUE(GameManager::instance().gameFinished);
        EXPECT_TRUE(log.contains("Remote player is dead, stop car, etc."));
        // A second wait, because the counters are player properties and reach b separately from
        // the damage call that killed the car.
        ASSERT_TRUE(pumpUntil([&] {
            return b->room()->player(c.creditedActor)->property(c.counter).asInt(0) == before + 1 &&
                   b->room()->player(1)->property("destroyed").asBool(false);
        }));
        // This depends on the order of the cases. The robot's case leaves "robot_kills" on player
        // 1, which the case of striker 2 requires to be absent, so the robot has to come last.
        EXPECT_FALSE(b->room()->player(1)->hasProperty(c.striker ? "robot_kills" : "Kills"))
            << "only the striker's counter moves";
    }
}

TEST_F(VehiclesNetTest, ArenaRobotStreamsItsDriverAndItsDeathCreditsThePlayer) {
    GameManager::instance().gameFinished = false; // the game manager lives for the whole process
    GameManager::instance().gameType = Enums::GameType::Arena;
    const int view = a().instantiateRoomObject("ResponsibleBotCard", {}, Quaternion::identity());
    ASSERT_GT(view, 0);
    GameObject* botCar = spawnCar("Vehicles/bot", {0, 0.2f, 0});
    // A marker value: when the copy shows 33, the AI part of the record has come through.
    botCar->getComponent<AICarController>()->wideRayLength = 33;
    auto* bot = networkObject<DefenceVehicle>(view);
    bot->carDefence = 50;
    bot->Init(botCar, true);
    EXPECT_TRUE(bot->playerScript->isBot);
    EXPECT_TRUE(bot->carController->externalController) << "until its first frame";
    a().addObserved(view, bot);
    ASSERT_TRUE(pumpUntil([&] { return b->view(view) != nullptr; }));
    GameObject* copyBot = spawnCar("Vehicles/bot", {30, 0.2f, 0});
    auto* copy = networkObject<RemoteVehicle>(view, b.get());
    copy->Init(copyBot, true);
    b->addObserved(view, copy);
    // Taken before any damage, because a robot's death removes its network object along with the
    // car, unlike the player's, which can still be read afterwards.
    Ref<GameObject> botObject(&bot->gameObject()), copyRef(copyBot);

    // The arena robot's record carries health and the AI driver's state.
    ASSERT_TRUE(pumpUntil([&] { return copy->wideRayLength == 33; }));
    EXPECT_EQ(copy->targetTag, "Player");
    EXPECT_FLOAT_EQ(copy->health, 100.0f);
    EXPECT_EQ(copyBot->getComponent<AICarController>()->wideRayLength, 33) << "the copy's AI driver follows";

    // With a defence of 50 half the damage counts: 40 takes 20 off, leaving 80.
    b->rpc(view, "receiveDamageRPC", Net::RpcTarget::All, {40.0f, std::int32_t{2}});
    ASSERT_TRUE(pumpUntil([&] { return copy->health == 80.0f; })) << "the owner's health is mirrored";
    // Half of 160 is 80, exactly what is left, so the robot dies at 0. Two hits from player 2 must
    // still count as one kill.
    b->rpc(view, "receiveDamageRPC", Net::RpcTarget::All, {160.0f, std::int32_t{2}});
    ASSERT_TRUE(pumpUntil([&] {
        return !botObject && !copyRef && b->room()->player(2)->property("Kills").asInt(0) == 1 &&
               b->room()->player(1)->property("robot_destroyed").asBool(false);
    }));
    EXPECT_FALSE(GameManager::instance().gameFinished) << "a robot's death does not end the owner's game";
    // The robot's end is published under its own key on the master; the key for the master's own
    // car must stay unset.
    EXPECT_FALSE(b->room()->player(1)->hasProperty("destroyed"));
}

TEST_F(VehiclesNetTest, CarPropertiesArePublishedInTheirOrder) {
    CarData* data = Resources::load<CarData>("CarsData/X5");
    ASSERT_NE(data, nullptr);
    // The static calls below publish from this shared car, so it is set first and cleared at the
    // end of the test.
    LocalVehicle::car = data;
    LocalVehicle::setFrontHeightAndRearHeight();
    LocalVehicle::setCarPath();
    LocalVehicle::setCarColors();
    LocalVehicle::setCarWheels();
    LocalVehicle::setRobotsProperties(); // a is master
    LocalVehicle::deleteCarRepairPosition();
    // Thirteen updates: two heights, the path, four colours, one for all the wheels, four for the
    // robot and one for the repair position.
    ASSERT_TRUE(pumpUntil([&] { return bUpdates.updates.size() >= 13; }));
    std::vector<std::string> firstKeys;
    for (const auto& [actor, table] : bUpdates.updates) {
        EXPECT_EQ(actor, 1);
        // The first key is enough to recognise an update, since the keys inside one keep their
        // order.
        firstKeys.push_back(table.entries().front().first);
    }
    const std::vector<std::string> expected = {"front_hight", "rear_hight", "car_path", "car_color_r", "car_glass_r",
                                               "car_caliper_r", "car_disk_r", "car_disk_path", "robot_icon_path",
                                               "robot_destroyed", "robot_kills", "robot_name", "car_position"};
    EXPECT_EQ(firstKeys, expected);
    EXPECT_EQ(bUpdates.updates[3].second.size(), 4u) << "one colour, four keys, one update";
    EXPECT_EQ(bUpdates.updates[7].second.size(), 5u) << "the wheels in one update";
    const Net::Player* owner = b->room()->player(1);
    EXPECT_EQ(owner->property("car_path").asString(), "Vehicles/X5");
    EXPECT_EQ(owner->property("robot_icon_path").asString(), "Vehicles/Icons/BMW3");
    EXPECT_TRUE(owner->property("car_tyre_index").is(Net::ValueType::Int));
    // Removing a property is sent as an update of its own, the last in the list above, and
    // afterwards the key no longer exists.
    EXPECT_FALSE(owner->hasProperty("car_position"));
    LocalVehicle::car = nullptr;
}

TEST_F(VehiclesNetTest, StartTimerLocksTheControlsOnEveryClient) {
    carOnBothSides();
    GameObject* messages = GameObject::create("Messages");
    GameObject* countdown = GameObject::create("CountDown");
    countdown->setParent(messages);
    countdown->setActive(false);
    auto* timer = countdown->addComponent<UI::GameUI::CountDownTimerScript>();
    // This local hides the fixture's engine inside the test; pumpUntil still runs the fixture's
    // one.
    auto* engine = messages->addComponent<UI::MessageEngineScript>();
    GameObject::create("Menu")->addComponent<UI::GameUI::GameMenuManager>()->messageEngine = engine;
    local->runTimer(2);
    EXPECT_TRUE(VehicleKit::controlsLocked());
    // Both clients share this scene and therefore this one timer, so it counts a showing for each
    // client the call reaches: 1 from the sender at once, 2 when b has received it.
    EXPECT_EQ(timer->timesShown, 1) << "the call to all runs on the sender at once";
    ASSERT_TRUE(pumpUntil([&] { return timer->timesShown == 2; })) << "and on the copy's client";
    EXPECT_TRUE(countdown->activeSelf());
}

} // namespace
} // namespace Tolvane::Testing
