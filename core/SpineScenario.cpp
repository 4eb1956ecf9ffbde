// Scenario commands and values of the game flow, the profile and the analytics
// events (listed in docs/scenarios.md, "Game flow"). Commands are registered at
// start-up, before any scenario is read.
//   game OPERATION [ARG]   a GameManager operation: loadFreeMode, loadPoliceMode,
//                          loadTrafficMode, loadArenaMode true|false,
//                          loadOnlineMode true|false, backToGarage,
//                          setQuality 1|2|3, pursuitType Easy|Normal|Hard
//   preloader WORLD        WorldManager.loadPreloader with a main world
//   reload-world           WorldManager.reloadCurrentWorld

#include "core/SpineScenario.h"

#include <optional>
#include <string>

#include "core/AdditiveSceneManager.h"
#include "shared/Enums.h"
#include "core/GameManager.h"
#include "core/WorldManager.h"
#include "platform/analytics/Analytics.h"
#include "platform/runner/Scenario.h"
#include "profile/PlayerModel.h"

namespace Tolvane {

namespace {

using Platform::Scenario;
using R = Scenario::Result;
using C = Scenario::Context;
using S = Scenario::Step;

// One row of the "game" command's table. check returns an error text, empty when the argument is
// fine, and may be null; run is called without a null test, so each row must set it.
struct Operation {
    const char* name;
    const char* argument; // usage of the argument, or null for none
    std::string (*check)(const std::string& arg);
    void (*run)(const std::string& arg);
};

// Lets only the two exact words through, so the rows that compare the argument with "true" can
// take anything else as false.
std::string checkBool(const std::string& a) {
    return a == "true" || a == "false" ? std::string() : "needs true or false, not \"" + a + "\"";
}

// Accepts just these three one-digit texts, so std::stoi in the setQuality row can neither throw
// nor give a number outside 1 to 3.
std::string checkQuality(const std::string& a) {
    return a == "1" || a == "2" || a == "3" ? std::string() : "needs a quality 1, 2 or 3, not \"" + a + "\"";
}

// Makes the same lookup as the pursuitType row, so a name accepted here is sure to give that row a
// value to dereference.
std::string checkPursuit(const std::string& a) {
    return Enums::enumFromName<Enums::PursuitType>(a) ? std::string() : "needs Easy, Normal or Hard, not \"" + a + "\"";
}

// The lambdas capture nothing and so convert to plain function pointers. The order of the rows is
// the order in the usage text, and a new row appears there by itself. The pursuitType row only
// stores the choice; the others call a GameManager operation.
const Operation kOperations[] = {
    {"loadFreeMode", nullptr, nullptr, [](const std::string&) { GameManager::instance().loadFreeMode(); }},
    {"loadPoliceMode", nullptr, nullptr, [](const std::string&) { GameManager::instance().loadPoliceMode(); }},
    {"loadTrafficMode", nullptr, nullptr, [](const std::string&) { GameManager::instance().loadTrafficMode(); }},
    {"loadArenaMode", "true|false", checkBool,
     [](const std::string& a) { GameManager::instance().loadArenaMode(a == "true"); }},
    {"loadOnlineMode", "true|false", checkBool,
     [](const std::string& a) { GameManager::instance().loadOnlineMode(a == "true"); }},
    {"backToGarage", nullptr, nullptr, [](const std::string&) { GameManager::instance().backToGarage(); }},
    {"setQuality", "1|2|3", checkQuality,
     [](const std::string& a) { GameManager::instance().setQuality(static_cast<Enums::Quality>(std::stoi(a))); }},
    {"pursuitType", "Easy|Normal|Hard", checkPursuit,
     [](const std::string& a) { GameManager::instance().pursuitType = *Enums::enumFromName<Enums::PursuitType>(a); }},
};

// Exact, case-sensitive match. The result points into the constant table, so it stays valid; it is
// null for an unknown name.
const Operation* findOperation(const std::string& name) {
    for (const auto& op : kOperations)
        if (name == op.name) return &op;
    return nullptr;
}

std::string gameUsage() {
    std::string u = "usage: game OPERATION [ARG] with OPERATION one of";
    for (const auto& op : kOperations) u += std::string(" ") + op.name + (op.argument ? std::string(" ") + op.argument : "") + ",";
    // Each operation was added with a trailing comma; this drops the last one.
    u.pop_back();
    return u;
}

// Turns an enumerator's name into a scenario value. An empty name, which a value without an
// enumerator gives, becomes "none"; the text is copied, so it does not depend on the view's
// storage.
std::optional<std::string> name(std::string_view n) { return std::string(n.empty() ? "none" : n); }

} // namespace

// Each command is a pair: the first function runs a step, the second checks it and returns an
// error text or an empty string. The running functions index the arguments and dereference lookups
// without testing them, so a step must have passed its check first. The value functions read the
// singletons when asked, not at registration.
void registerSpineScenario() {
    Scenario::addCommand(
        "game",
        [](C& c) {
            const Operation* op = findOperation(c.step.args[0]);
            // An operation without an argument gets an empty string, which its lambda ignores.
            op->run(c.step.args.size() > 1 ? c.step.args[1] : std::string());
            return R::Done;
        },
        [](const S& s) -> std::string {
            if (s.args.empty() || s.args.size() > 2) return gameUsage();
            const Operation* op = findOperation(s.args[0]);
            if (!op) return "unknown game operation \"" + s.args[0] + "\"; " + gameUsage();
            // Compares "takes an argument" with "was given one". Both loadArenaMode alone (true
            // against false) and backToGarage with an extra word (false against true) end in that
            // operation's own usage line.
            if ((op->argument != nullptr) != (s.args.size() == 2))
                return std::string("usage: game ") + op->name + (op->argument ? std::string(" ") + op->argument : "");
            // args[1] exists here: each row with a check also names an argument, and the test
            // above has then required two entries.
            return op->check ? op->check(s.args[1]) : std::string();
        });
    Scenario::addCommand(
        "preloader",
        [](C& c) {
            WorldManager::instance().loadPreloader(*Enums::enumFromName<Enums::MainWorlds>(c.step.args[0]));
            return R::Done;
        },
        [](const S& s) -> std::string {
            if (s.args.size() != 1) return "usage: preloader Game|Garage|PreLoader|ChooseCharacter";
            return Enums::enumFromName<Enums::MainWorlds>(s.args[0]) ? std::string()
                                                                     : "\"" + s.args[0] + "\" is not a main world";
        });
    Scenario::addCommand(
        "reload-world",
        [](C&) {
            WorldManager::instance().reloadCurrentWorld();
            return R::Done;
        },
        [](const S& s) -> std::string { return s.args.empty() ? std::string() : "usage: reload-world"; });

    Scenario::addValue("game.type", [] { return name(Enums::enumName(GameManager::instance().gameType)); });
    Scenario::addValue("game.world", [] { return name(Enums::enumName(GameManager::instance().choosedSceneName)); });
    // Given as a number, the form in which the setQuality operation takes it, and not as a name.
    Scenario::addValue("game.quality", [] {
        return std::optional<std::string>(std::to_string(Enums::value(GameManager::instance().gameQuality)));
    });
    Scenario::addValue("game.pursuitType", [] { return name(Enums::enumName(GameManager::instance().pursuitType)); });
    Scenario::addValue("game.canStart", [] {
        // additiveSceneManager can be unset; the value is then "false".
        auto& scenes = GameManager::instance().additiveSceneManager;
        return std::optional<std::string>(scenes && scenes->canStart ? "true" : "false");
    });
    Scenario::addValue("world.current", [] {
        auto w = WorldManager::instance().currentMainWorld();
        // A world without a name is shown by its number and not as "none", so the kNoMainWorld
        // mark can be read as 100.
        std::string_view n = Enums::enumName(w);
        return std::optional<std::string>(n.empty() ? std::to_string(Enums::value(w)) : std::string(n));
    });
    // nextWorld is not cleared by the load, so this keeps showing the last target asked for, and
    // Game before the first request.
    Scenario::addValue("world.next", [] { return name(Enums::enumName(WorldManager::instance().nextWorld)); });
    Scenario::addValue("profile.money", [] { return std::optional<std::string>(std::to_string(PlayerModel::instance().money())); });
    Scenario::addValue("profile.diamond",
                       [] { return std::optional<std::string>(std::to_string(PlayerModel::instance().diamond())); });
    Scenario::addValue("profile.selectedCar", [] { return name(Enums::enumName(PlayerModel::instance().selectedCar())); });
    Scenario::addValue("analytics.last", [] {
        auto events = Platform::Analytics::sentEvents();
        return std::optional<std::string>(events.empty() ? "none" : events.back());
    });
    Scenario::addValue("analytics.events", [] {
        std::string list;
        // Joined by commas without spaces; the separator is left out while the list is still
        // empty, so two events give "a,b".
        for (const auto& e : Platform::Analytics::sentEvents()) list += (list.empty() ? "" : ",") + e;
        return std::optional<std::string>(list.empty() ? "none" : list);
    });
}

} // namespace Tolvane
