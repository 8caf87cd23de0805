#include "app/Script.h"

#include <cmath>
#include <fstream>
#include <iostream>
#include <sstream>

#include "core/GameManager.h"
#include "gameplay/Player.h"
#include "platform/Engine.h"
#include "platform/Input.h"
#include "platform/Log.h"
#include "platform/Preferences.h"
#include "platform/SceneObject.h"
#include "platform/Time.h"
#include "platform/Physics.h"
#include "platform/Ui.h"
#include "platform/Vehicle.h"
#include "ui/UIManager.h"

#include "app/SceneDump.h"
#include "app/ScriptLog.h"

// Index
//   Tokens          splitting a line, with "quoted text"
//   Conditions      parsing and evaluating
//   Commands        parsing and running

namespace {

using engine::Engine;

// --- Tokens ---

struct Tokens {
    std::vector<std::string> words;
    bool ok = true;
    std::string error;
};

Tokens Split(const std::string& line)
{
    Tokens t;
    size_t i = 0;
    while (i < line.size()) {
        if (std::isspace(static_cast<unsigned char>(line[i]))) {
            ++i;
            continue;
        }
        if (line[i] == '#') break;
        if (line[i] == '"') {
            std::string word;
            ++i;
            bool closed = false;
            while (i < line.size()) {
                if (line[i] == '\\' && i + 1 < line.size()) {
                    word += line[i + 1];
                    i += 2;
                    continue;
                }
                if (line[i] == '"') {
                    closed = true;
                    ++i;
                    break;
                }
                word += line[i++];
            }
            if (!closed) {
                t.ok = false;
                t.error = "a closing quote";
            }
            t.words.push_back("\x01" + word);  // marks quoted text
            continue;
        }
        size_t j = i;
        while (j < line.size() && !std::isspace(static_cast<unsigned char>(line[j]))) ++j;
        t.words.push_back(line.substr(i, j - i));
        i = j;
    }
    return t;
}

bool IsQuoted(const std::string& w) { return !w.empty() && w[0] == '\x01'; }
std::string Unquote(const std::string& w) { return IsQuoted(w) ? w.substr(1) : w; }

std::optional<double> Number(const std::string& w)
{
    if (IsQuoted(w) || w.empty()) return std::nullopt;
    try {
        size_t used = 0;
        const double v = std::stod(w, &used);
        if (used != w.size() || !std::isfinite(v)) return std::nullopt;
        return v;
    } catch (...) {
        return std::nullopt;
    }
}

enum class Op { Eq, Ne, Lt, Le, Gt, Ge };
std::optional<Op> ParseOp(const std::string& w)
{
    if (w == "==") return Op::Eq;
    if (w == "!=") return Op::Ne;
    if (w == "<") return Op::Lt;
    if (w == "<=") return Op::Le;
    if (w == ">") return Op::Gt;
    if (w == ">=") return Op::Ge;
    return std::nullopt;
}
const char* OpText(Op op)
{
    switch (op) {
    case Op::Eq: return "==";
    case Op::Ne: return "!=";
    case Op::Lt: return "<";
    case Op::Le: return "<=";
    case Op::Gt: return ">";
    case Op::Ge: return ">=";
    }
    return "?";
}

bool Compare(const std::string& actual, Op op, const std::string& expected)
{
    const auto a = Number(actual), e = Number(expected);
    if (a && e) {
        constexpr double eps = 1e-6;
        switch (op) {
        case Op::Eq: return std::abs(*a - *e) <= eps;
        case Op::Ne: return std::abs(*a - *e) > eps;
        case Op::Lt: return *a < *e;
        case Op::Le: return *a <= *e + eps;
        case Op::Gt: return *a > *e;
        case Op::Ge: return *a + eps >= *e;
        }
    }
    switch (op) {
    case Op::Eq: return actual == expected;
    case Op::Ne: return actual != expected;
    default: return false;  // ordering needs numbers
    }
}

// --- Conditions ---

struct Condition {
    std::string kind;
    std::string path;
    Op op = Op::Eq;
    std::string expected;
    double x = 0, y = 0, z = 0, radius = 0;
    std::string text;  // for messages
};

engine::Scene* ActiveScene()
{
    Engine* e = Engine::Instance();
    return e && e->HasScene() ? &e->ActiveScene() : nullptr;
}

// --- Driving ---

// The bus being driven: the mission's player, else the first active vehicle of the scene.
engine::VehicleController* DrivenVehicle()
{
    if (Player* player = GameManager::player.Get(); player && player->object().activeInHierarchy())
        if (engine::VehicleController* c = player->object().GetComponent<engine::VehicleController>()) return c;
    engine::Scene* scene = ActiveScene();
    return scene ? scene->FindFirst<engine::VehicleController>() : nullptr;
}

bool DefaultDrive(float throttle, float steer)
{
    engine::VehicleController* controller = DrivenVehicle();
    if (!controller) return false;
    engine::VehicleInput input;
    input.throttle = throttle;
    input.steer = steer;
    controller->SetProgrammaticInput(input);
    return true;
}

void DefaultClearDrive()
{
    if (engine::VehicleController* controller = DrivenVehicle()) controller->ClearProgrammaticInput();
}

// km/h of the object at path: its vehicle controller's (signed, along the bus), else its body's
// (or its nearest ancestor's) speed over the ground.
std::optional<double> DefaultMeasure(const std::string& what, const std::string& path)
{
    engine::Scene* scene = ActiveScene();
    engine::SceneObject* o = scene ? scene->Find(path) : nullptr;
    if (what != "speed" || !o) return std::nullopt;
    for (engine::Transform* t = &o->transform; t; t = t->parent()) {
        if (auto* c = t->object().GetComponent<engine::VehicleController>(); c && c->attached()) return c->speedKmh();
        if (auto* b = t->object().GetComponent<engine::RigidBody>(); b && b->inWorld())
            return b->velocity().Magnitude() * 3.6;
    }
    return 0.0;  // nothing moves it: it stands
}

std::optional<Condition> ParseCondition(const std::vector<std::string>& w, size_t from, size_t to, std::string& error)
{
    Condition c;
    const size_t n = to - from;
    if (n == 0) {
        error = "a condition (active, inactive, text, pref, status, screen, scene, timescale, log, field, near, speed)";
        return std::nullopt;
    }
    auto at = [&](size_t k) -> const std::string& { return w[from + k]; };
    c.kind = at(0);
    for (size_t k = 0; k < n; ++k) c.text += (k ? " " : "") + (IsQuoted(at(k)) ? "\"" + Unquote(at(k)) + "\"" : at(k));
    auto needOp = [&](size_t opIndex, size_t count, const char* what) -> bool {
        if (n != count) {
            error = std::string("'") + c.kind + " " + what + "'";
            return false;
        }
        auto op = ParseOp(at(opIndex));
        if (!op) {
            error = "a comparison (== != < <= > >=) after '" + at(opIndex - 1) + "'";
            return false;
        }
        c.op = *op;
        c.expected = Unquote(at(opIndex + 1));
        return true;
    };
    if (c.kind == "active" || c.kind == "inactive") {
        if (n != 2) {
            error = "'" + c.kind + " PATH'";
            return std::nullopt;
        }
        c.path = at(1);
        return c;
    }
    if (c.kind == "text" || c.kind == "pref" || c.kind == "field") {
        if (!needOp(2, 4, "PATH_OR_NAME OP VALUE")) return std::nullopt;
        c.path = Unquote(at(1));
        if (c.kind == "field") {
            if (c.path.rfind("GameManager.", 0) != 0) {
                error = "'field GameManager.NAME OP VALUE'";
                return std::nullopt;
            }
            c.path = c.path.substr(12);
            if (!GameManager().FieldText(c.path)) {
                error = "a field of GameManager, not '" + c.path + "'";
                return std::nullopt;
            }
        }
        return c;
    }
    if (c.kind == "status" || c.kind == "screen" || c.kind == "scene" || c.kind == "timescale") {
        if (!needOp(1, 3, "OP VALUE")) return std::nullopt;
        if (c.kind == "status" && !GameStatusFromName(c.expected)) {
            error = "a GAME_STATUS name, not '" + c.expected + "'";
            return std::nullopt;
        }
        if (c.kind == "screen" && !ScreenNameFromName(c.expected)) {
            error = "a SCREEN_NAME name, not '" + c.expected + "'";
            return std::nullopt;
        }
        if (c.kind == "timescale" && !Number(c.expected)) {
            error = "a number after 'timescale " + std::string(OpText(c.op)) + "'";
            return std::nullopt;
        }
        return c;
    }
    if (c.kind == "log") {
        if (n != 3 || at(1) != "contains" || !IsQuoted(at(2))) {
            error = "'log contains \"TEXT\"'";
            return std::nullopt;
        }
        c.expected = Unquote(at(2));
        ScriptLog::Watch().Track(c.expected);  // from here on the run remembers whether it was logged
        return c;
    }
    if (c.kind == "near") {
        if (n != 6) {
            error = "'near PATH X Y Z RADIUS'";
            return std::nullopt;
        }
        c.path = at(1);
        const auto x = Number(at(2)), y = Number(at(3)), z = Number(at(4)), r = Number(at(5));
        if (!x || !y || !z || !r || *r < 0) {
            error = "numbers X Y Z and a radius >= 0 in 'near PATH X Y Z RADIUS'";
            return std::nullopt;
        }
        c.x = *x, c.y = *y, c.z = *z, c.radius = *r;
        return c;
    }
    if (c.kind == "speed") {
        if (!needOp(2, 4, "PATH OP KMH")) return std::nullopt;
        c.path = at(1);
        if (!Number(c.expected)) {
            error = "a speed in km/h after the comparison";
            return std::nullopt;
        }
        return c;
    }
    error = "a condition (active, inactive, text, pref, status, screen, scene, timescale, log, field, near, speed), not '" +
            c.kind + "'";
    return std::nullopt;
}

// Evaluates; fills actual with what was seen, for messages.
bool Holds(const Condition& c, ScriptHost& host, std::string& actual)
{
    engine::Scene* scene = ActiveScene();
    if (c.kind == "active" || c.kind == "inactive") {
        engine::SceneObject* o = scene ? scene->Find(c.path) : nullptr;
        if (!o) {
            actual = "no object at " + c.path;
            return false;
        }
        actual = o->activeInHierarchy() ? "active" : "inactive";
        return o->activeInHierarchy() == (c.kind == "active");
    }
    if (c.kind == "text") {
        engine::SceneObject* o = scene ? scene->Find(c.path) : nullptr;
        engine::Text* t = o ? o->GetComponent<engine::Text>() : nullptr;
        if (!t && o)
            if (engine::Transform* child = o->transform.Find("Text")) t = child->object().GetComponent<engine::Text>();
        if (!t) {
            actual = o ? "no Text on " + c.path : "no object at " + c.path;
            return false;
        }
        actual = "\"" + t->text + "\"";
        return Compare(t->text, c.op, c.expected);
    }
    if (c.kind == "pref") {
        if (!engine::Preferences::HasKey(c.path)) {
            actual = "absent";
            return Compare("absent", c.op, c.expected);
        }
        const std::string s = engine::Preferences::GetString(c.path, "\x02");
        if (s != "\x02") {
            actual = s;
        } else {
            const float f = engine::Preferences::GetFloat(c.path, std::nanf(""));
            actual = std::isnan(f) ? std::to_string(engine::Preferences::GetInt(c.path)) : std::to_string(f);
        }
        return Compare(actual, c.op, c.expected);
    }
    if (c.kind == "field") {
        actual = GameManager::Instance().FieldText(c.path).value_or("?");
        return Compare(actual, c.op, c.expected);
    }
    if (c.kind == "status") {
        actual = std::string(ToString(GameManager::Instance().gameStatus));
        return Compare(actual, c.op, c.expected);
    }
    if (c.kind == "screen") {
        UIManager* ui = GameManager::UI.Get();
        actual = ui ? std::string(ToString(ui->CurrentScreen)) : "no screen manager";
        return Compare(actual, c.op, c.expected);
    }
    if (c.kind == "scene") {
        actual = scene ? scene->name() : "none";
        return Compare(actual, c.op, c.expected);
    }
    if (c.kind == "timescale") {
        std::ostringstream s;
        s << engine::Time::scale;
        actual = s.str();
        return Compare(actual, c.op, c.expected);
    }
    if (c.kind == "log") {
        actual = "not logged";
        return ScriptLog::Watch().Seen(c.expected);
    }
    if (c.kind == "near" || c.kind == "speed") {
        engine::SceneObject* o = scene ? scene->Find(c.path) : nullptr;
        if (!o) {
            actual = "no object at " + c.path;
            return false;
        }
        if (c.kind == "near") {
            const engine::Vector3 p = o->transform.position();
            const double d = std::sqrt((p.x - c.x) * (p.x - c.x) + (p.y - c.y) * (p.y - c.y) + (p.z - c.z) * (p.z - c.z));
            std::ostringstream s;
            s << "at (" << p.x << ", " << p.y << ", " << p.z << "), " << d << " m away";
            actual = s.str();
            return d <= c.radius;
        }
        const auto v = host.measure ? host.measure("speed", c.path) : DefaultMeasure("speed", c.path);
        if (!v) {
            actual = "no speed for " + c.path;
            return false;
        }
        actual = std::to_string(*v) + " km/h";
        return Compare(std::to_string(*v), c.op, c.expected);
    }
    actual = "unknown condition";
    return false;
}

}  // namespace

// --- Commands ---

struct ScriptCommand {
    int line = 0;
    std::string verb;
    std::vector<std::string> args;
    std::optional<Condition> condition;
    double number = 0, number2 = 0, number3 = 0;
    double timeout = 30;
};

Script::Script() = default;
Script::~Script() = default;
Script::Script(Script&&) noexcept = default;
Script& Script::operator=(Script&&) noexcept = default;
size_t Script::size() const { return commands.size(); }

std::optional<Script> Script::Load(const std::string& path, std::string& error)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = path + ": cannot be read";
        return std::nullopt;
    }
    std::ostringstream text;
    text << in.rdbuf();
    return Parse(text.str(), path, error);
}

std::optional<Script> Script::Parse(const std::string& text, const std::string& file, std::string& error)
{
    Script script;
    script.fileName = file;
    std::istringstream in(text);
    std::string line;
    int number = 0;
    auto fail = [&](const std::string& expected) {
        error = file + ":" + std::to_string(number) + ": expected " + expected;
        return std::nullopt;
    };
    while (std::getline(in, line)) {
        ++number;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        Tokens t = Split(line);
        if (!t.ok) return fail(t.error);
        if (t.words.empty()) continue;
        auto cmd = std::make_unique<ScriptCommand>();
        cmd->line = number;
        cmd->verb = t.words[0];
        const auto& w = t.words;
        const size_t n = w.size();
        const std::string& v = cmd->verb;
        if (v == "click") {
            if (n != 2) return fail("'click PATH'");
            cmd->args = {w[1]};
        } else if (v == "key") {
            if (n < 2 || n > 3 || !engine::Input::KeyFromName(w[1]) || (n == 3 && w[2] != "down" && w[2] != "up"))
                return fail("'key NAME [down|up]' with a key name such as Up, Down, Left, Right, Space, C, Back");
            cmd->args = {w.begin() + 1, w.end()};
        } else if (v == "swipe") {
            if (n != 3 || !Number(w[1]) || !Number(w[2])) return fail("'swipe DX DY' with two numbers");
            cmd->number = *Number(w[1]);
            cmd->number2 = *Number(w[2]);
        } else if (v == "drive") {
            if (n != 4 || !Number(w[1]) || !Number(w[2]) || !Number(w[3]) || std::abs(*Number(w[1])) > 1 ||
                std::abs(*Number(w[2])) > 1 || *Number(w[3]) < 0)
                return fail("'drive THROTTLE STEER SECONDS' with throttle and steer in -1..1 and seconds >= 0");
            cmd->number = *Number(w[1]);
            cmd->number2 = *Number(w[2]);
            cmd->number3 = *Number(w[3]);
        } else if (v == "autopilot") {
            if (n != 2 || (w[1] != "on" && w[1] != "off")) return fail("'autopilot on|off'");
            cmd->args = {w[1]};
        } else if (v == "wait") {
            if (n != 2 || !Number(w[1]) || *Number(w[1]) < 0) return fail("'wait SECONDS' with seconds >= 0");
            cmd->number = *Number(w[1]);
        } else if (v == "frames") {
            const auto f = n == 2 ? Number(w[1]) : std::nullopt;
            if (!f || *f < 0 || std::floor(*f) != *f) return fail("'frames N' with a whole number N >= 0");
            cmd->number = *f;
        } else if (v == "until" || v == "expect") {
            size_t end = n;
            if (v == "until" && n >= 3 && w[n - 2] == "timeout") {
                const auto s = Number(w[n - 1]);
                if (!s || *s <= 0) return fail("'timeout SECONDS' with seconds > 0");
                cmd->timeout = *s;
                end = n - 2;
            }
            std::string why;
            auto c = ParseCondition(w, 1, end, why);
            if (!c) return fail(why);
            cmd->condition = std::move(c);
        } else if (v == "dump") {
            if (n > 2) return fail("'dump [PATH]'");
            if (n == 2) cmd->args = {w[1]};
        } else if (v == "screenshot") {
            if (n != 2) return fail("'screenshot FILE'");
            cmd->args = {Unquote(w[1])};
        } else {
            return fail("a command (click, key, swipe, drive, autopilot, wait, frames, until, expect, dump, screenshot), not '" +
                        v + "'");
        }
        script.commands.push_back(std::move(cmd));
    }
    return script;
}

int Script::Run(ScriptHost& host)
{
    auto where = [&](const ScriptCommand& c) { return fileName + ":" + std::to_string(c.line) + ": "; };
    for (const auto& cmdPtr : commands) {
        const ScriptCommand& c = *cmdPtr;
        engine::Scene* scene = ActiveScene();
        if (c.verb == "click") {
            engine::SceneObject* o = scene ? scene->Find(c.args[0]) : nullptr;
            engine::Button* b = o ? o->GetComponent<engine::Button>() : nullptr;
            if (!b) {
                std::cerr << where(c) << "click: no button at " << c.args[0] << "\n";
                return 1;
            }
            if (!b->Click()) {
                std::cerr << where(c) << "click: " << c.args[0] << " is "
                          << (b->interactable ? "not active" : "not interactable") << "\n";
                return 1;
            }
            host.step();
        } else if (c.verb == "key") {
            const engine::Key key = *engine::Input::KeyFromName(c.args[0]);
            if (c.args.size() == 2) {
                engine::Input::SetKey(key, c.args[1] == "down");
            } else {
                engine::Input::SetKey(key, true);
                host.step();
                engine::Input::SetKey(key, false);
            }
            host.step();
        } else if (c.verb == "swipe") {
            if (!host.swipe) {
                std::cerr << where(c) << "swipe: no touch input in this run\n";
                return 1;
            }
            host.swipe(static_cast<float>(c.number), static_cast<float>(c.number2));
        } else if (c.verb == "drive") {
            const float throttle = static_cast<float>(c.number), steer = static_cast<float>(c.number2);
            if (host.setDrive ? !host.setDrive(throttle, steer) : !DefaultDrive(throttle, steer)) {
                std::cerr << where(c) << "drive: no vehicle to drive\n";
                return 1;
            }
            const double until = engine::Time::unscaledNow + c.number3;
            while (engine::Time::unscaledNow + 1e-9 < until) host.step();
            if (host.clearDrive) host.clearDrive();
            else DefaultClearDrive();
        } else if (c.verb == "autopilot") {
            if (!host.setAutopilot || !host.setAutopilot(c.args[0] == "on")) {
                std::cerr << where(c) << "autopilot: not available in this scene\n";
                return 1;
            }
        } else if (c.verb == "wait") {
            const double until = engine::Time::now + c.number;
            // Frozen game time would never get there: give up after an hour of frames.
            long guard = 0;
            while (engine::Time::now + 1e-9 < until) {
                host.step();
                if (++guard > 216000) {
                    std::cerr << where(c) << "wait: game time is not moving (time scale " << engine::Time::scale
                              << ")\n";
                    return 1;
                }
            }
        } else if (c.verb == "frames") {
            for (long i = 0; i < static_cast<long>(c.number); ++i) host.step();
        } else if (c.verb == "until") {
            const double deadline = engine::Time::unscaledNow + c.timeout;
            std::string actual;
            while (!Holds(*c.condition, host, actual)) {
                if (engine::Time::unscaledNow >= deadline) {
                    std::cerr << where(c) << "until " << c.condition->text << ": not reached within " << c.timeout
                              << " s; actual: " << actual << "\n";
                    return 1;
                }
                host.step();
            }
        } else if (c.verb == "expect") {
            std::string actual;
            if (!Holds(*c.condition, host, actual)) {
                std::cerr << where(c) << "expect " << c.condition->text << ": actual " << actual << "\n";
                return 1;
            }
        } else if (c.verb == "dump") {
            if (!scene) continue;
            std::cout << DumpScene(*scene, c.args.empty() ? std::string() : c.args[0]).dump(2) << "\n";
        } else if (c.verb == "screenshot") {
            if (!host.screenshot || !host.screenshot(c.args[0])) {
                std::cerr << where(c) << "screenshot: no window to take it from (run without --headless)\n";
                return 1;
            }
        }
    }
    return 0;
}
