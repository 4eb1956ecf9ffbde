#pragma once
// Scenarios: plain-text scripts that drive the game like a player would and check
// what happens. One command per line; '#' starts a comment; arguments are separated
// by spaces, and "quoted text" is one argument. The commands are listed in
// docs/scenarios.md. A scenario is polled once per frame by the runner.

#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace Tolvane::Platform {

class Scenario {
public:
    struct Step {
        int line = 0;
        std::string command;
        std::vector<std::string> args;
    };
    enum class Status { Running, Passed, Failed };

    // The state a command keeps while it runs over several frames.
    struct StepState {
        bool first = true;
        double startReal = 0;
        double startGame = 0;
        long long startFrame = 0;
        int phase = 0;
        double lastGame = 0;   // game seconds a game-time wait last saw pass
        double stillSince = 0; // real seconds at which game time last moved
    };
    enum class Result { Continue, Done, Fail };
    struct Context {
        const Step& step;
        StepState& state;
        std::string& failure; // set with Result::Fail
        double realElapsed() const;
        double gameElapsed() const;
        long long framesElapsed() const;
    };
    using Command = std::function<Result(Context&)>;
    // A checker for the arguments at parse time: an error message, or empty.
    using Checker = std::function<std::string(const Step&)>;
    using Value = std::function<std::optional<std::string>()>;

    static std::optional<Scenario> parse(const std::string& text, const std::string& label, std::string& error);
    // Reads a scenario file: a regular file (not a folder, device or pipe) of at most
    // kMaxFileBytes holding at least one command.
    static std::optional<Scenario> load(const std::string& file, std::string& error);
    static constexpr std::size_t kMaxFileBytes = 1 << 20;

    // Runs as many steps as can finish in this frame. Call after every frame.
    Status tick();
    Status status() const { return status_; }
    const std::string& failure() const { return failure_; }
    const std::string& label() const { return label_; }
    std::size_t stepCount() const { return steps_.size(); }

    // --- extension points (for the game's layers) ---
    static void addCommand(const std::string& name, Command command, Checker checker = nullptr);
    static bool hasCommand(const std::string& name);
    // Named values for print, expect and wait-until ("car.speed", "pages" ...).
    static void addValue(const std::string& name, Value value);
    // Values with an argument, "NAME:ARG" ("car.value:_suspension"): the family named
    // NAME answers for ARG. A family that cannot answer sets error (print, expect and
    // wait-until then fail with it) or answers none.
    using ValueFamily = std::function<std::optional<std::string>(const std::string& arg, std::string& error)>;
    static void addValueFamily(const std::string& name, ValueFamily family);
    static std::optional<std::string> value(const std::string& name);
    static std::optional<std::string> value(const std::string& name, std::string& error);
    static std::vector<std::string> valueNames();
    // How press and hold reach an on-screen object: down (true) or up (false) on the
    // object named; false when there is no such object. The default sends pointer
    // events straight to the named active object.
    using PointerHandler = std::function<bool(const std::string& objectName, bool down)>;
    static void pointerHandler(PointerHandler handler);
    static bool pointer(const std::string& objectName, bool down);

    // For the checkers and commands of the areas: the argument `index` must be a
    // finite number from lo to hi; empty when it is (or is absent), else the line
    // naming `what` and the fault. numberArg reads it (fallback when absent or bad).
    static std::string checkNumber(const Step& step, std::size_t index, const char* what,
                                   double lo = -std::numeric_limits<double>::max(),
                                   double hi = std::numeric_limits<double>::max());
    static double numberArg(const Step& step, std::size_t index, double fallback = 0);

    // Compares a value with an expected literal: numbers as numbers, otherwise
    // text (==, !=, contains).
    static bool compare(const std::string& actual, const std::string& op, const std::string& expected);
    static bool isOperator(const std::string& op);

private:
    std::string label_;
    std::vector<Step> steps_;
    std::size_t current_ = 0;
    StepState state_;
    Status status_ = Status::Running;
    std::string failure_;
};

} // namespace Tolvane::Platform
