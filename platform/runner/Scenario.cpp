/*
 * Plays a script of commands, one per line, against the running engine and reports whether it
 * passed. Scenario::load reads the file and parse turns it into steps, looking each command up in
 * a process-wide registry and checking its arguments, so a mistake shows before the first step
 * runs. Scenario::tick, meant to be called once a frame, runs steps until one has to go on in the
 * next frame or fails. Progress within a step lives in the step state, which starts fresh for each
 * step. A command must be registered before a script that uses it is parsed.
 */
#include "platform/runner/Scenario.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <sstream>

#include "platform/app/Application.h"
#include "platform/base/Log.h"
#include "platform/engine/Engine.h"
#include "platform/engine/PointerEvents.h"
#include "platform/engine/World.h"
#include "platform/input/Input.h"
#include "platform/store/StoredSettings.h"

namespace Tolvane::Platform {

namespace {

// The two halves run at different times: `check` once per line while the script is parsed, `run`
// on each tick until it stops returning Continue. `check` may be empty, and then parse accepts any
// arguments, so `run` has to cope with them itself.
struct CommandEntry {
    Scenario::Command run;
    Scenario::Checker check;
};

// One registry serves the whole process, so what is added here holds for each scenario. Maps are
// used whose entries stay in place when others are added, so a running command may register
// further ones.
struct Registry {
    std::map<std::string, CommandEntry> commands;
    // Functions rather than stored texts: a value is worked out afresh each time it is read, which
    // is what lets wait-until see it change.
    std::map<std::string, Scenario::Value> values;
    // Keyed by the word before the colon; the function gets the rest of the name as its argument.
    std::map<std::string, Scenario::ValueFamily> families;
    Scenario::PointerHandler pointer;
};

Registry& reg();

// The whole text must be one finite number: "5s" fails because parsing stops before the end, and
// "inf" or "nan" fails at the last test. std::from_chars takes no leading plus sign, hence the
// skip, and it ignores the locale, so the decimal sign is a point on each machine.
bool parseNumber(const std::string& s, double& out) {
    if (s.empty()) return false;
    const char* b = s.data();
    const char* e = s.data() + s.size();
    if (*b == '+') ++b;
    auto r = std::from_chars(b, e, out);
    return r.ec == std::errc() && r.ptr == e && std::isfinite(out);
}

// Checks the number of arguments, both bounds included. As with the other checking helpers, an
// empty string means the arguments are fine and anything else is the error text.
std::string need(const Scenario::Step& s, std::size_t min, std::size_t max, const char* usage) {
    if (s.args.size() < min || s.args.size() > max) return std::string("usage: ") + usage;
    return {};
}

// The longest time a scenario may ask for (a wait, a hold, a time-out), the most
// frames it may wait and the largest time scale: beyond them a run has no useful end.
constexpr double kMaxSeconds = 3600;
constexpr double kMaxFrames = 1e6;
constexpr double kMaxTimeScale = 100;
// A wait in game time gives up when game time has stood still this long in real seconds.
constexpr double kStandstillSeconds = 60;
// No step runs longer than this in real seconds, whatever it waits for.
constexpr double kStepRealLimit = 2 * kMaxSeconds;

// Writes whole numbers without decimals, so a limit reads "3600" in a message. The bound of 1e15
// keeps the cast to long long in range; larger or fractional numbers get the shortest text that
// reads back as the same number, which fits in 32 characters.
std::string numberText(double d) {
    if (d == std::floor(d) && std::abs(d) < 1e15) return std::to_string(static_cast<long long>(d));
    char text[32];
    auto r = std::to_chars(text, text + sizeof text, d);
    return std::string(text, r.ptr);
}

// The argument (when given) must be a number from `lo` to `hi`.
std::string needNumber(const Scenario::Step& s, std::size_t i, const char* what,
                       double lo = -std::numeric_limits<double>::max(), double hi = std::numeric_limits<double>::max()) {
    double d;
    // A missing argument passes, because optional ones are checked here too. Whether it may be
    // missing is for need to decide, so checkers call need first.
    if (i >= s.args.size()) return {};
    if (!parseNumber(s.args[i], d)) return std::string(what) + " must be a number, not \"" + s.args[i] + "\"";
    if (d < lo || d > hi)
        return std::string(what) + " must be from " + numberText(lo) + " to " + numberText(hi) + ", not " + s.args[i];
    return {};
}

// Zero is allowed and means no waiting; negative times and times over an hour are refused at parse
// time.
std::string needSeconds(const Scenario::Step& s, std::size_t i, const char* what) {
    return needNumber(s, i, what, 0, kMaxSeconds);
}

// Supplies the defaults of optional arguments, such as the 30 seconds of a time-out. The fallback
// also covers a text that is no number, but the built-in checkers have refused those before a step
// runs.
double argNumber(const Scenario::Step& s, std::size_t i, double fallback) {
    double d;
    return (i < s.args.size() && parseNumber(s.args[i], d)) ? d : fallback;
}

// Flushed after each line, so that a program reading the output through a pipe sees it at once
// rather than when the buffer fills.
void say(const std::string& text) {
    std::fprintf(stdout, "[scenario] %s\n", text.c_str());
    std::fflush(stdout);
}

// An empty list becomes "none" so that a script has a word to compare with, as in `expect links ==
// none`.
std::string joinNames(const std::vector<std::string>& v) {
    std::string s;
    for (const auto& x : v) s += (s.empty() ? "" : ",") + x;
    return s.empty() ? "none" : s;
}

// Compares whole entries, not parts of them: "Shop" is found in "Main,Shop" but not in
// "Main,ShopMenu". Spaces around the commas are not trimmed.
bool listContains(const std::string& list, const std::string& item) {
    std::stringstream ss(list);
    std::string part;
    while (std::getline(ss, part, ','))
        if (part == item) return true;
    return false;
}

// A wait with a time-out in real seconds: condition, description for the failure.
Scenario::Result waitFor(Scenario::Context& c, bool met, double timeout, const std::string& what) {
    // The condition comes before the clock, so a condition that is met on the same tick as the
    // time-out still counts as met.
    if (met) return Scenario::Result::Done;
    if (c.realElapsed() > timeout) {
        c.failure = "timed out after " + std::to_string(static_cast<int>(timeout)) + " s waiting for " + what;
        return Scenario::Result::Fail;
    }
    return Scenario::Result::Continue;
}

// A wait of game seconds. Game time stops at time scale 0; a wait that sees it stand
// still for a minute of real time fails instead of waiting for ever.
Scenario::Result waitGame(Scenario::Context& c, double seconds) {
    // Elapsed time counts from the start of the step, not from the first call here, so commands
    // that do something first and then wait need no start time of their own. With 0 seconds this
    // is done at once.
    if (c.gameElapsed() >= seconds) return Scenario::Result::Done;
    const double game = c.gameElapsed(), real = c.realElapsed();
    // Each advance of game time restarts the standstill clock. If game time last moved 5 s of real
    // time into the step, the wait fails on the first tick after 65 s. Slow motion does not trip
    // it: at time scale 0.5 a wait of 2 s just takes 4 s of real time.
    if (game > c.state.lastGame) {
        c.state.lastGame = game;
        c.state.stillSince = real;
    } else if (real - c.state.stillSince > kStandstillSeconds) {
        c.failure = "game time has not advanced for " + numberText(kStandstillSeconds) +
                    " s of real time (time scale " + numberText(Engine::instance().timeScale()) + ")";
        return Scenario::Result::Fail;
    }
    return Scenario::Result::Continue;
}

// Gives the setting with its type word, for printing and failure messages; settingValue is the
// form to compare with.
std::string settingText(const std::string& key) {
    auto d = StoredSettings::describe(key);
    return d ? *d : "none";
}

// The value of a setting without its type word, for comparisons.
std::string settingValue(const std::string& key) {
    auto d = StoredSettings::describe(key);
    if (!d) return "none";
    // Only the first space is cut at, so a text setting that contains spaces keeps them. An
    // unknown key gives "none", which a script can test for.
    auto sp = d->find(' ');
    return sp == std::string::npos ? *d : d->substr(sp + 1);
}

// Fills the registry it is given and must not call reg() directly: it runs while reg() is still
// building its static object, and entering that initialization again is undefined. The lambdas may
// use Scenario::value and the like, since they run later.
void registerBuiltins(Registry& r) {
    using R = Scenario::Result;
    using C = Scenario::Context;
    using S = Scenario::Step;

    r.values["worlds"] = [] { return joinNames(Worlds::loadedNames()); };
    r.values["active-world"] = []() -> std::optional<std::string> {
        World* w = Worlds::active();
        return w ? w->name() : "none";
    };
    r.values["frame"] = [] { return std::to_string(Engine::instance().frameCount()); };
    // std::to_string writes six decimals, so reading the text back can be off by up to half a
    // millionth. The tolerance in compare is wide enough for that.
    r.values["time"] = [] { return std::to_string(Engine::instance().time()); };
    r.values["time-scale"] = [] { return std::to_string(Engine::instance().timeScale()); };
    r.values["paused"] = [] { return std::string(Application::isPaused() ? "true" : "false"); };
    r.values["quality"] = [] { return std::to_string(QualitySettings::level()); };
    r.values["links"] = [] { return joinNames(Application::openedURLs()); };
    r.values["settings"] = [] { return joinNames(StoredSettings::keys()); };

    auto wait = [](C& c) { return waitGame(c, argNumber(c.step, 0, 0)); };
    r.commands["wait"] = {wait, [](const S& s) {
                              auto e = need(s, 1, 1, "wait SECONDS");
                              return e.empty() ? needSeconds(s, 0, "SECONDS") : e;
                          }};
    // Counts from the frame in which the step starts: 0 finishes in that same tick, 1 on the next
    // frame. A fraction is cut off, so 2.7 waits for 2 frames.
    r.commands["wait-frames"] = {[](C& c) {
                                     return c.framesElapsed() >= static_cast<long long>(argNumber(c.step, 0, 0)) ? R::Done
                                                                                                                 : R::Continue;
                                 },
                                 [](const S& s) {
                                     auto e = need(s, 1, 1, "wait-frames N");
                                     return e.empty() ? needNumber(s, 0, "N", 0, kMaxFrames) : e;
                                 }};
    // The time-out of the wait commands runs in real seconds, 30 unless given, so it also ends a
    // wait while game time stands still.
    r.commands["wait-world"] = {[](C& c) {
                                    return waitFor(c, Worlds::isLoaded(c.step.args[0]), argNumber(c.step, 1, 30),
                                                   "world " + c.step.args[0]);
                                },
                                [](const S& s) {
                                    auto e = need(s, 1, 2, "wait-world NAME [TIMEOUT]");
                                    return e.empty() ? needSeconds(s, 1, "TIMEOUT") : e;
                                }};
    r.commands["wait-active"] = {[](C& c) {
                                     return waitFor(c, Worlds::find(c.step.args[0]) != nullptr, argNumber(c.step, 1, 30),
                                                    "object " + c.step.args[0] + " to be active");
                                 },
                                 [](const S& s) {
                                     auto e = need(s, 1, 2, "wait-active OBJECT [TIMEOUT]");
                                     return e.empty() ? needSeconds(s, 1, "TIMEOUT") : e;
                                 }};
    r.commands["wait-page"] = {[](C& c) {
                                   // When no value "pages" is registered this is nullopt, and an
                                   // active object of that name is then the only thing that ends
                                   // the wait.
                                   auto pages = Scenario::value("pages");
                                   bool met = (pages && listContains(*pages, c.step.args[0])) ||
                                              Worlds::find(c.step.args[0]) != nullptr;
                                   return waitFor(c, met, argNumber(c.step, 1, 30), "page or message " + c.step.args[0]);
                               },
                               [](const S& s) {
                                   auto e = need(s, 1, 2, "wait-page NAME [TIMEOUT]");
                                   return e.empty() ? needSeconds(s, 1, "TIMEOUT") : e;
                               }};
    r.commands["wait-log"] = {[](C& c) {
                                  bool met = false;
                                  // Searches the latest 1000 lines for the text anywhere in a
                                  // line. Lines logged before this step began count too, so a wait
                                  // for a message that has already appeared ends at once.
                                  for (const auto& l : Log::recent(1000))
                                      if (l.text.find(c.step.args[0]) != std::string::npos) met = true;
                                  return waitFor(c, met, argNumber(c.step, 1, 30), "log line \"" + c.step.args[0] + "\"");
                              },
                              [](const S& s) {
                                  auto e = need(s, 1, 2, "wait-log TEXT [TIMEOUT]");
                                  return e.empty() ? needSeconds(s, 1, "TIMEOUT") : e;
                              }};
    r.commands["wait-until"] = {[](C& c) {
                                    std::string error;
                                    auto v = Scenario::value(c.step.args[0], error);
                                    // An error ends the step at once, whereas a value that is
                                    // merely absent keeps it waiting. `wait-until position:Car
                                    // ...` can therefore start before the object exists.
                                    if (!error.empty()) {
                                        c.failure = error;
                                        return R::Fail;
                                    }
                                    bool met = v && Scenario::compare(*v, c.step.args[1], c.step.args[2]);
                                    // The description is rebuilt on each tick so that a time-out
                                    // reports the last value seen, which tells a value that was
                                    // nearly right from one that was absent.
                                    return waitFor(c, met, argNumber(c.step, 3, 30),
                                                   c.step.args[0] + " " + c.step.args[1] + " " + c.step.args[2] +
                                                       " (last: " + (v ? *v : "none") + ")");
                                },
                                [](const S& s) {
                                    auto e = need(s, 3, 4, "wait-until VALUE OP LITERAL [TIMEOUT]");
                                    if (!e.empty()) return e;
                                    if (!Scenario::isOperator(s.args[1])) return "unknown operator \"" + s.args[1] + "\"";
                                    return needSeconds(s, 3, "TIMEOUT");
                                }};
    r.commands["press"] = {[](C& c) {
                               // Down now, up after the next frame: scripts that poll a
                               // pressed button every frame see the press once.
                               if (c.state.phase == 0) {
                                   if (!Scenario::pointer(c.step.args[0], true)) {
                                       c.failure = "no active object named " + c.step.args[0] + " to press";
                                       return R::Fail;
                                   }
                                   // The phase survives until the next tick, while the step is
                                   // still current; returning Continue is what puts a frame
                                   // between down and up.
                                   c.state.phase = 1;
                                   return R::Continue;
                               }
                               // The result is ignored on purpose of the flow: the press may have
                               // removed or deactivated its object, and the step is still done.
                               Scenario::pointer(c.step.args[0], false);
                               return R::Done;
                           },
                           [](const S& s) { return need(s, 1, 1, "press OBJECT"); }};
    // Goes straight from the press into the wait, so with 0 seconds down and up fall in the same
    // tick, unlike press, which leaves a frame between them. If the wait fails, the step ends
    // without the release being sent.
    r.commands["hold"] = {[](C& c) {
                              if (c.state.phase == 0) {
                                  if (!Scenario::pointer(c.step.args[0], true)) {
                                      c.failure = "no active object named " + c.step.args[0] + " to hold";
                                      return R::Fail;
                                  }
                                  c.state.phase = 1;
                              }
                              // Both Continue and Fail are passed on as they are; waitGame has
                              // already set the failure text.
                              if (auto w = waitGame(c, argNumber(c.step, 1, 0)); w != R::Done) return w;
                              Scenario::pointer(c.step.args[0], false);
                              return R::Done;
                          },
                          [](const S& s) {
                              auto e = need(s, 2, 2, "hold OBJECT SECONDS");
                              return e.empty() ? needSeconds(s, 1, "SECONDS") : e;
                          }};
    r.commands["axis"] = {[](C& c) {
                              const std::string& name = c.step.args[0];
                              if (c.state.phase == 0) {
                                  // The input system keeps the value from here on, so it need not
                                  // be set again on each tick.
                                  Input::holdAxis(name, static_cast<float>(argNumber(c.step, 1, 0)));
                                  c.state.phase = 1;
                                  // With two arguments the step ends here and the axis stays held
                                  // through the following steps, until release-axis or another
                                  // axis command for it. That is how a script steers while it
                                  // waits for something else.
                                  if (c.step.args.size() < 3) return R::Done; // held until changed
                              }
                              if (auto w = waitGame(c, argNumber(c.step, 2, 0)); w != R::Done) return w;
                              Input::clearHeldAxis(name);
                              return R::Done;
                          },
                          [](const S& s) {
                              auto e = need(s, 2, 3, "axis NAME VALUE [SECONDS]");
                              if (e.empty()) e = needNumber(s, 1, "VALUE", -1e6, 1e6);
                              return e.empty() ? needSeconds(s, 2, "SECONDS") : e;
                          }};
    r.commands["release-axis"] = {[](C& c) {
                                      Input::clearHeldAxis(c.step.args[0]);
                                      return R::Done;
                                  },
                                  [](const S& s) { return need(s, 1, 1, "release-axis NAME"); }};
    r.commands["key"] = {[](C& c) {
                             KeyCode k = keyFromName(c.step.args[0]);
                             if (c.state.phase == 0) {
                                 Input::keyEvent(k, true);
                                 c.state.phase = 1;
                                 // Continue comes even when no seconds are given, because
                                 // otherwise the wait of 0 s would release the key in the tick
                                 // that pressed it. The time counts from the press, so this frame
                                 // is part of the seconds given.
                                 return R::Continue;
                             }
                             // Down for at least one frame, or for the seconds given.
                             if (auto w = waitGame(c, argNumber(c.step, 1, 0)); w != R::Done) return w;
                             Input::keyEvent(k, false);
                             return R::Done;
                         },
                         [](const S& s) {
                             auto e = need(s, 1, 2, "key NAME [SECONDS]");
                             if (!e.empty()) return e;
                             // Caught while parsing, so the running command can rely on having a
                             // real key.
                             if (keyFromName(s.args[0]) == KeyCode::None) return "unknown key \"" + s.args[0] + "\"";
                             return needSeconds(s, 1, "SECONDS");
                         }};
    r.commands["pause"] = {[](C& c) {
                               // The checker lets only "on" and "off" through, so comparing with
                               // one of them is enough here and in reachability.
                               Application::pause(c.step.args[0] == "on");
                               return R::Done;
                           },
                           [](const S& s) {
                               auto e = need(s, 1, 1, "pause on|off");
                               if (e.empty() && s.args[0] != "on" && s.args[0] != "off") e = "usage: pause on|off";
                               return e;
                           }};
    r.commands["time-scale"] = {[](C& c) {
                                    // A scale of 0 stops game time, and a later `wait` then fails
                                    // after a minute of real time. wait-frames and the real-time
                                    // time-outs still work in that state.
                                    Engine::instance().timeScale(static_cast<float>(argNumber(c.step, 0, 1)));
                                    return R::Done;
                                },
                                [](const S& s) {
                                    auto e = need(s, 1, 1, "time-scale VALUE");
                                    return e.empty() ? needNumber(s, 0, "VALUE", 0, kMaxTimeScale) : e;
                                }};
    r.commands["reachability"] = {[](C& c) {
                                      Application::internetReachability(c.step.args[0] == "on"
                                                                            ? NetworkReachability::ReachableViaLocalAreaNetwork
                                                                            : NetworkReachability::NotReachable);
                                      return R::Done;
                                  },
                                  [](const S& s) {
                                      auto e = need(s, 1, 1, "reachability on|off");
                                      if (e.empty() && s.args[0] != "on" && s.args[0] != "off") e = "usage: reachability on|off";
                                      return e;
                                  }};
    // Stores the setting under the type named in the script. The casts to int and float are within
    // range because the checker has already refused values that do not fit the type.
    r.commands["set"] = {[](C& c) {
                             const auto& a = c.step.args;
                             if (a[1] == "int")
                                 StoredSettings::setInt(a[0], static_cast<int>(argNumber(c.step, 2, 0)));
                             else if (a[1] == "float")
                                 StoredSettings::setFloat(a[0], static_cast<float>(argNumber(c.step, 2, 0)));
                             else
                                 StoredSettings::setString(a[0], a[2]);
                             return R::Done;
                         },
                         [](const S& s) {
                             auto e = need(s, 3, 3, "set KEY int|float|string VALUE");
                             if (!e.empty()) return e;
                             if (s.args[1] != "int" && s.args[1] != "float" && s.args[1] != "string")
                                 return std::string("type must be int, float or string");
                             if (s.args[1] == "int") {
                                 auto e = needNumber(s, 2, "VALUE", INT_MIN, INT_MAX);
                                 double d = 0;
                                 // Looks at the number and not its spelling: "1e3" is accepted as
                                 // 1000, while "1.5" is refused instead of being cut to 1.
                                 if (e.empty() && parseNumber(s.args[2], d) && d != std::floor(d))
                                     e = "VALUE must be a whole number, not " + s.args[2];
                                 return e;
                             }
                             // The bounds matter for the cast from double, which is undefined for
                             // a value beyond the range of float.
                             if (s.args[1] == "float")
                                 return needNumber(s, 2, "VALUE", -std::numeric_limits<float>::max(),
                                                   std::numeric_limits<float>::max());
                             return std::string();
                         }};
    r.commands["load-world"] = {[](C& c) {
                                    bool additive = c.step.args.size() > 1 && c.step.args[1] == "additive";
                                    // Only asks for the load and finishes at once, so the next
                                    // step may run before the world is there. Follow it with
                                    // wait-world where that matters.
                                    Worlds::loadAsync(c.step.args[0], additive ? LoadMode::Additive : LoadMode::Single);
                                    return R::Done;
                                },
                                [](const S& s) { return need(s, 1, 2, "load-world NAME [additive]"); }};
    r.commands["print"] = {[](C& c) {
                               const auto& a = c.step.args;
                               // "setting" and "log" are taken as keywords first, so a registered
                               // value with one of these names cannot be printed.
                               if (a[0] == "setting") {
                                   say("setting " + a[1] + " = " + settingText(a[1]));
                               } else if (a[0] == "log") {
                                   int n = static_cast<int>(argNumber(c.step, 1, 10));
                                   for (const auto& l : Log::recent(static_cast<std::size_t>(std::max(0, n))))
                                       say("log: " + l.text);
                               } else {
                                   std::string error;
                                   auto v = Scenario::value(a[0], error);
                                   if (!error.empty()) {
                                       c.failure = error;
                                       return R::Fail;
                                   }
                                   // An absent value prints "none" and the step passes; only an
                                   // error from the lookup fails it. Use expect where absence
                                   // should fail the run.
                                   say(a[0] + " = " + (v ? *v : std::string("none")));
                               }
                               return R::Done;
                           },
                           [](const S& s) {
                               if (s.args.empty()) return std::string("usage: print VALUE | print setting KEY | print log [N]");
                               if (s.args[0] == "setting") return need(s, 2, 2, "print setting KEY");
                               if (s.args[0] == "log") {
                                   auto e = need(s, 1, 2, "print log [N]");
                                   return e.empty() ? needNumber(s, 1, "N", 0, 1000) : e;
                               }
                               return need(s, 1, 1, "print VALUE");
                           }};
    // Judges the state at this very moment and does not wait. For something that takes a few
    // frames, put the matching wait command in front of it.
    r.commands["expect"] = {[](C& c) {
                                const auto& a = c.step.args;
                                if (a[0] == "loaded") {
                                    if (Worlds::isLoaded(a[1])) return R::Done;
                                    c.failure = "world " + a[1] + " is not loaded (loaded: " + joinNames(Worlds::loadedNames()) + ")";
                                    return R::Fail;
                                }
                                if (a[0] == "active" || a[0] == "inactive") {
                                    bool active = Worlds::find(a[1]) != nullptr;
                                    // Passes when what was found agrees with what was asked. For
                                    // "inactive" it is enough that find returns nothing, so a
                                    // misspelt name passes as well.
                                    if (active == (a[0] == "active")) return R::Done;
                                    c.failure = "object " + a[1] + (active ? " is active" : " is not active");
                                    return R::Fail;
                                }
                                if (a[0] == "log") {
                                    for (const auto& l : Log::recent(1000))
                                        if (l.text.find(a[1]) != std::string::npos) return R::Done;
                                    c.failure = "no log line contains \"" + a[1] + "\"";
                                    return R::Fail;
                                }
                                if (a[0] == "setting") {
                                    // Compares without the type word: a setting described as "int
                                    // 5" satisfies `expect setting KEY == 5`. The failure message
                                    // uses the full text, so the type shows there.
                                    std::string v = settingValue(a[1]);
                                    if (Scenario::compare(v, a[2], a[3])) return R::Done;
                                    c.failure = "setting " + a[1] + " is " + settingText(a[1]) + ", expected " + a[2] + " " + a[3];
                                    return R::Fail;
                                }
                                std::string error;
                                auto v = Scenario::value(a[0], error);
                                if (!error.empty()) {
                                    c.failure = error;
                                    return R::Fail;
                                }
                                // An absent value fails whatever the operator is, "!=" included.
                                if (v && Scenario::compare(*v, a[1], a[2])) return R::Done;
                                c.failure = a[0] + " is " + (v ? *v : std::string("none")) + ", expected " + a[1] + " " + a[2];
                                return R::Fail;
                            },
                            [](const S& s) {
                                if (s.args.empty()) return std::string("usage: expect ...");
                                const auto& k = s.args[0];
                                if (k == "loaded" || k == "active" || k == "inactive" || k == "log")
                                    return need(s, 2, 2, "expect loaded|active|inactive|log ARG");
                                if (k == "setting") {
                                    auto e = need(s, 4, 4, "expect setting KEY OP VALUE");
                                    if (e.empty() && !Scenario::isOperator(s.args[2])) e = "unknown operator \"" + s.args[2] + "\"";
                                    return e;
                                }
                                auto e = need(s, 3, 3, "expect VALUE OP LITERAL");
                                if (e.empty() && !Scenario::isOperator(s.args[1])) e = "unknown operator \"" + s.args[1] + "\"";
                                return e;
                            }};
    r.commands["quit"] = {[](C&) {
                              // The step is done as soon as quitting has been asked for. As the
                              // last line of a script it lets tick reach Passed within the same
                              // call.
                              Application::quit();
                              return R::Done;
                          },
                          [](const S& s) { return need(s, 0, 0, "quit"); }};

    // The default way to press an object: it delivers events straight to the named object without
    // any screen position. A release sends up and then click, so handlers see the usual order.
    // False means that find had no object of that name.
    r.pointer = [](const std::string& name, bool down) {
        GameObject* o = Worlds::find(name);
        if (!o) return false;
        PointerEventData e;
        e.pressed = o;
        if (down) {
            sendPointerEvent<IPointerDownHandler>(*o, [&](IPointerDownHandler& h) { h.onPointerDown(e); });
        } else {
            sendPointerEvent<IPointerUpHandler>(*o, [&](IPointerUpHandler& h) { h.onPointerUp(e); });
            sendPointerEvent<IPointerClickHandler>(*o, [&](IPointerClickHandler& h) { h.onPointerClick(e); });
        }
        return true;
    };
}

Registry& reg() {
    // Built on first use, so start-up code may add commands in any order and finds the built-ins
    // already there to replace. The object is never deleted, which keeps it usable by code that
    // runs while static objects are being destroyed.
    static Registry* r = [] {
        auto* x = new Registry();
        registerBuiltins(*x);
        return x;
    }();
    return *r;
}

// Splits a line at spaces and tabs. On an error the list is empty too, so callers must look at
// `error` first to tell a bad line from a blank one.
std::vector<std::string> tokenize(const std::string& line, std::string& error) {
    std::vector<std::string> out;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
        // A "#" starts a comment only where a token would start: `a#b` is one token and `"#1"` is
        // a quoted one.
        if (i >= line.size() || line[i] == '#') break;
        std::string tok;
        // Quotes count only at the start of a token, so `a"b c"` splits into `a"b` and `c"`. An
        // empty pair of quotes gives an empty argument, the way to pass an empty text.
        if (line[i] == '"') {
            ++i;
            bool closed = false;
            while (i < line.size()) {
                // Inside quotes a backslash takes the next character as it is, so `\"` gives a
                // quote and `\n` gives the letter n, not a line break.
                if (line[i] == '\\' && i + 1 < line.size()) {
                    tok += line[i + 1];
                    i += 2;
                    continue;
                }
                if (line[i] == '"') {
                    closed = true;
                    ++i;
                    break;
                }
                tok += line[i++];
            }
            if (!closed) {
                error = "unterminated quote";
                return {};
            }
        } else {
            while (i < line.size() && line[i] != ' ' && line[i] != '\t') tok += line[i++];
        }
        out.push_back(tok);
    }
    return out;
}

} // namespace

// Real and game time are both measured from the step's start, so they differ once the time scale
// is not 1 or the game is held up.
double Scenario::Context::realElapsed() const { return Engine::instance().realTime() - state.startReal; }
double Scenario::Context::gameElapsed() const { return Engine::instance().time() - state.startGame; }
long long Scenario::Context::framesElapsed() const { return Engine::instance().frameCount() - state.startFrame; }

std::optional<Scenario> Scenario::parse(const std::string& text, const std::string& label, std::string& error) {
    Scenario sc;
    sc.label_ = label;
    std::stringstream in(text);
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        // Files are read as bytes, so a line ending of CR and LF leaves the CR behind; it would
        // otherwise become part of the last argument.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::string tokError;
        auto tokens = tokenize(line, tokError);
        auto where = label + ":" + std::to_string(number) + ": ";
        if (!tokError.empty()) {
            error = where + tokError;
            return std::nullopt;
        }
        // Blank lines and comment lines give no step but have been counted, so the numbers in
        // messages match the file.
        if (tokens.empty()) continue;
        Step s;
        s.line = number;
        s.command = tokens[0];
        s.args.assign(tokens.begin() + 1, tokens.end());
        auto it = reg().commands.find(s.command);
        if (it == reg().commands.end()) {
            error = where + "unknown command \"" + s.command + "\"";
            return std::nullopt;
        }
        // An empty checker must be skipped, since calling an empty std::function throws.
        if (it->second.check) {
            std::string e = it->second.check(s);
            if (!e.empty()) {
                error = where + e;
                return std::nullopt;
            }
        }
        sc.steps_.push_back(std::move(s));
    }
    return sc;
}

std::optional<Scenario> Scenario::load(const std::string& file, std::string& error) {
    // Looked at before it is opened: opening a pipe would wait for a writer.
    std::error_code ec;
    // The error code form does not throw. If the status cannot be found out, the file counts as
    // not existing and the message below covers both cases. Links are followed, so a link to a
    // regular file is accepted.
    const auto status = std::filesystem::status(file, ec);
    if (!std::filesystem::exists(status)) {
        error = file + ": cannot be read";
        return std::nullopt;
    }
    if (!std::filesystem::is_regular_file(status)) {
        error = file + ": is " + (std::filesystem::is_directory(status) ? "a folder" : "not a regular file") +
                ", not a scenario";
        return std::nullopt;
    }
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        error = file + ": cannot be read";
        return std::nullopt;
    }
    // Read one byte past the limit, so that a file growing while it is read is caught too.
    std::string text(kMaxFileBytes + 1, '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    // A file shorter than the buffer makes the read end in a failed stream state, which is the
    // normal case here; gcount says how many bytes did arrive. A file of exactly kMaxFileBytes is
    // still accepted.
    text.resize(static_cast<std::size_t>(in.gcount()));
    if (text.size() > kMaxFileBytes) {
        error = file + ": is larger than " + std::to_string(kMaxFileBytes / 1024) + " KiB, not a scenario";
        return std::nullopt;
    }
    auto scenario = parse(text, file, error);
    // A script without steps would pass on its first tick without having tested anything, so a
    // file like that is refused. parse itself accepts such a text.
    if (scenario && scenario->steps_.empty()) {
        error = file + ": has no commands";
        return std::nullopt;
    }
    return scenario;
}

// Steps that finish at once run one after another in the same call, so a row of set and expect
// lines costs one frame. Once the status is Passed or Failed, further calls just return it.
Scenario::Status Scenario::tick() {
    Engine& e = Engine::instance();
    while (status_ == Status::Running) {
        if (current_ >= steps_.size()) {
            status_ = Status::Passed;
            break;
        }
        const Step& s = steps_[current_];
        // The start times are taken when the step first runs, not when the script starts. They
        // must be set before the command is called, since its waits measure from them.
        if (state_.first) {
            state_ = StepState{};
            state_.first = false;
            state_.startReal = e.realTime();
            state_.startGame = e.time();
            state_.startFrame = e.frameCount();
        }
        // Looked up without a test, because parse admitted only registered commands and the
        // registry has no way to remove one. A command replaced meanwhile takes effect from the
        // next tick.
        auto it = reg().commands.find(s.command);
        std::string failure;
        // The context refers to the stored step state, so what a command writes there lasts into
        // the next frame. The failure text is local and has to be copied into failure_ before this
        // round ends.
        Context c{s, state_, failure};
        Result r = it->second.run(c);
        if (r == Result::Fail) {
            failure_ = label_ + ":" + std::to_string(s.line) + ": " + s.command + ": " + failure;
            status_ = Status::Failed;
            break;
        }
        if (r == Result::Continue) {
            // Applies only to a step that wants to go on; one that finishes late still counts as
            // done. A `wait 3600` at time scale 0.25 would need 14400 s of real time and is
            // stopped here after 7200, although game time keeps moving.
            if (c.realElapsed() > kStepRealLimit) {
                failure_ = label_ + ":" + std::to_string(s.line) + ": " + s.command + ": did not finish within " +
                           numberText(kStepRealLimit) + " s of real time";
                status_ = Status::Failed;
            }
            break; // goes on next frame
        }
        ++current_;
        // Sets `first` again for the next step and clears its phase, so that a press after a press
        // starts with the button going down.
        state_ = StepState{};
    }
    return status_;
}

// A name that exists already is replaced, built-ins included. Register before parsing: parse
// refuses a script that uses an unknown command.
void Scenario::addCommand(const std::string& name, Command command, Checker checker) {
    reg().commands[name] = CommandEntry{std::move(command), std::move(checker)};
}

bool Scenario::hasCommand(const std::string& name) { return reg().commands.count(name) > 0; }

void Scenario::addValue(const std::string& name, Value value) { reg().values[name] = std::move(value); }

// For the checkers of added commands; like the built-in check it lets a missing argument pass, so
// the number of arguments needs its own test.
std::string Scenario::checkNumber(const Step& step, std::size_t index, const char* what, double lo, double hi) {
    return needNumber(step, index, what, lo, hi);
}

double Scenario::numberArg(const Step& step, std::size_t index, double fallback) {
    return argNumber(step, index, fallback);
}

void Scenario::addValueFamily(const std::string& name, ValueFamily family) {
    reg().families[name] = std::move(family);
}

// For callers to whom an error and an absent value are the same; both come back as nullopt or
// whatever the family returned with its error.
std::optional<std::string> Scenario::value(const std::string& name) {
    std::string ignored;
    return value(name, ignored);
}

std::optional<std::string> Scenario::value(const std::string& name, std::string& error) {
    // Values of a named object or setting: "position:Car", "euler:Car", "active:Car", "setting:money".
    if (auto colon = name.find(':'); colon != std::string::npos) {
        std::string kind = name.substr(0, colon), arg = name.substr(colon + 1);
        if (kind == "setting") return settingValue(arg);
        // Answers "false" both for an object that is inactive and for one that does not exist, so
        // this form always has a value.
        if (kind == "active") return std::string(Worlds::find(arg) ? "true" : "false");
        if (kind == "position" || kind == "euler") {
            // Inactive objects are included, so a script can read where a hidden object stands.
            // Without any such object the value is absent, which wait-until waits through and
            // expect fails on.
            GameObject* o = Worlds::findIncludingInactive(arg);
            if (!o) return std::nullopt;
            return toString(kind == "position" ? o->position() : o->eulerAngles());
        }
        // Families come after the built-in kinds, so one registered as "setting" or "position" is
        // not reached. A kind that matches nothing falls through to the plain values, whose names
        // may therefore contain a colon.
        if (auto f = reg().families.find(kind); f != reg().families.end()) return f->second(arg, error);
    }
    auto it = reg().values.find(name);
    if (it == reg().values.end()) return std::nullopt;
    return it->second();
}

// Sorted by name, as the map keeps them. The forms with a colon are not listed, since their names
// depend on the object or key asked for.
std::vector<std::string> Scenario::valueNames() {
    std::vector<std::string> out;
    for (auto& [k, v] : reg().values) out.push_back(k);
    return out;
}

// Replaces the built-in handler entirely. With an empty one, pointer reports false, and press and
// hold then fail as if there were no such object.
void Scenario::pointerHandler(PointerHandler handler) { reg().pointer = std::move(handler); }

bool Scenario::pointer(const std::string& objectName, bool down) { return reg().pointer && reg().pointer(objectName, down); }

// Must list the same operators as compare: checkers use this list, and an operator that compare
// does not know would only ever give false.
bool Scenario::isOperator(const std::string& op) {
    static const char* ops[] = {"==", "!=", "<", "<=", ">", ">=", "contains"};
    return std::any_of(std::begin(ops), std::end(ops), [&](const char* o) { return op == o; });
}

bool Scenario::compare(const std::string& actual, const std::string& op, const std::string& expected) {
    // Tested before numbers, so it works on the text: "12" is contained in "3120". On a list of
    // names it also matches part of an entry, as "Shop" does in "Main,ShopMenu".
    if (op == "contains") return actual.find(expected) != std::string::npos || listContains(actual, expected);
    double a, b;
    // Numbers are compared only when both sides are numbers, so "1.0" equals "1". If either side
    // is a word such as "none", the texts are compared instead.
    if (parseNumber(actual, a) && parseNumber(expected, b)) {
        // The tolerance grows with the expected value: 0.000001 up to 1, and 0.001 for an expected
        // 1000. It absorbs the rounding of printed values, such as 0.016667 for a sixtieth.
        const double eps = 1e-6 * std::max(1.0, std::abs(b));
        if (op == "==") return std::abs(a - b) <= eps;
        if (op == "!=") return std::abs(a - b) > eps;
        // The strict operators have no tolerance, while "<=" and ">=" stretch by it. With 5
        // expected, 5.000001 therefore satisfies both ">" and "<=".
        if (op == "<") return a < b;
        if (op == "<=") return a <= b + eps;
        if (op == ">") return a > b;
        if (op == ">=") return a >= b - eps;
        return false;
    }
    if (op == "==") return actual == expected;
    if (op == "!=") return actual != expected;
    // Texts have no order here, so "<" and its kin are false until the value becomes a number; a
    // wait-until simply goes on waiting.
    return false;
}

} // namespace Tolvane::Platform
