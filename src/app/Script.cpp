#include "app/Script.h"

#include <cmath>
#include <fstream>
#include <iostream>
#include <sstream>

#include "core/GameManager.h"
#include "gameplay/Damage.h"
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

// Runs parsed scripts (ScriptParser.cpp turns the text into commands).
// Index
//   Driving         the bus a script drives and measures
//   Conditions      evaluating until/expect
//   Commands        running them

namespace {

// Frames a wait sits at time scale 0 before it gives up: a minute of 1/60 s frames, longer than any
// countdown or tween the game runs on unscaled time before it unpauses.
constexpr int kFrozenWaitFrames = 3600;

using engine::Engine;
using script::Command;
using script::Condition;
using script::ConditionKind;
using script::Verb;

engine::Scene* ActiveScene()
{
    Engine* e = Engine::Instance();
    return e && e->HasScene() ? &e->ActiveScene() : nullptr;
}

// The script's own pointer: a window's mouse may be held at the same time.
constexpr int kScriptPointer = -2;

// A press and release at a canvas point, through the same pointer path as a mouse.
void Tap(engine::Scene& scene, const engine::Vector2& canvas)
{
    engine::PointerEvents& pointer = Engine::Instance()->pointers();
    if (pointer.Press(scene, kScriptPointer, canvas)) pointer.Release(scene, kScriptPointer, canvas);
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

// --- Conditions ---

// Evaluates; fills actual with what was seen, for messages.
bool Holds(const Condition& c, ScriptHost& host, std::string& actual)
{
    engine::Scene* scene = ActiveScene();
    if (c.kind == ConditionKind::Active || c.kind == ConditionKind::Inactive) {
        engine::SceneObject* o = scene ? scene->Find(c.path) : nullptr;
        if (!o) {
            actual = "no object at " + c.path;
            return false;
        }
        actual = o->activeInHierarchy() ? "active" : "inactive";
        return o->activeInHierarchy() == (c.kind == ConditionKind::Active);
    }
    if (c.kind == ConditionKind::Text) {
        engine::SceneObject* o = scene ? scene->Find(c.path) : nullptr;
        engine::Text* t = o ? o->GetComponent<engine::Text>() : nullptr;
        if (!t && o)
            if (engine::Transform* child = o->transform.Find("Text")) t = child->object().GetComponent<engine::Text>();
        if (!t) {
            actual = o ? "no Text on " + c.path : "no object at " + c.path;
            return false;
        }
        actual = "\"" + t->text + "\"";
        return script::Compare(t->text, c.op, c.expected);
    }
    if (c.kind == ConditionKind::Pref) {
        if (!engine::Preferences::HasKey(c.path)) {
            actual = "absent";
            return script::Compare("absent", c.op, c.expected);
        }
        const std::string s = engine::Preferences::GetString(c.path, "\x02");
        if (s != "\x02") {
            actual = s;
        } else {
            const float f = engine::Preferences::GetFloat(c.path, std::nanf(""));
            actual = std::isnan(f) ? std::to_string(engine::Preferences::GetInt(c.path)) : std::to_string(f);
        }
        return script::Compare(actual, c.op, c.expected);
    }
    if (c.kind == ConditionKind::Field) {
        actual = GameManager::Instance().FieldText(c.path).value_or("?");
        return script::Compare(actual, c.op, c.expected);
    }
    if (c.kind == ConditionKind::Status) {
        actual = std::string(ToString(GameManager::Instance().gameStatus));
        return script::Compare(actual, c.op, c.expected);
    }
    if (c.kind == ConditionKind::Screen) {
        UIManager* ui = GameManager::UI.Get();
        actual = ui ? std::string(ToString(ui->CurrentScreen)) : "no screen manager";
        return script::Compare(actual, c.op, c.expected);
    }
    if (c.kind == ConditionKind::Scene) {
        actual = scene ? scene->name() : "none";
        return script::Compare(actual, c.op, c.expected);
    }
    if (c.kind == ConditionKind::TimeScale) {
        std::ostringstream s;
        s << engine::Time::scale;
        actual = s.str();
        return script::Compare(actual, c.op, c.expected);
    }
    if (c.kind == ConditionKind::Log) {
        actual = "not logged";
        return ScriptLog::Watch().Seen(c.expected);
    }
    if (c.kind == ConditionKind::Near || c.kind == ConditionKind::Speed) {
        engine::SceneObject* o = scene ? scene->Find(c.path) : nullptr;
        if (!o) {
            actual = "no object at " + c.path;
            return false;
        }
        if (c.kind == ConditionKind::Near) {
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
        return script::Compare(std::to_string(*v), c.op, c.expected);
    }
    if (c.kind == ConditionKind::Fill) {
        engine::SceneObject* o = scene ? scene->Find(c.path) : nullptr;
        const engine::Image* image = o ? o->GetComponent<engine::Image>() : nullptr;
        if (!image) {
            actual = "no image at " + c.path;
            return false;
        }
        actual = "fill " + std::to_string(image->fillAmount());
        return script::Compare(std::to_string(image->fillAmount()), c.op, c.expected);
    }
    if (c.kind == ConditionKind::Value) {
        // What the object's components describe, as the dump shows it: text unquoted, anything
        // else (numbers, true/false, lists) in its JSON form.
        engine::SceneObject* o = scene ? scene->Find(c.path) : nullptr;
        if (!o) {
            actual = "no object at " + c.path;
            return false;
        }
        nlohmann::ordered_json values = nlohmann::ordered_json::object();
        for (const auto& component : o->Components()) component->Describe(values);
        const auto it = values.find(c.key);
        if (it == values.end()) {
            actual = "no value '" + c.key + "' on " + c.path;
            return false;
        }
        actual = it->is_string() ? it->get<std::string>() : it->dump();
        return script::Compare(actual, c.op, c.expected);
    }
    if (c.kind == ConditionKind::Position || c.kind == ConditionKind::Heading) {
        engine::SceneObject* o = scene ? scene->Find(c.path) : nullptr;
        if (!o) {
            actual = "no object at " + c.path;
            return false;
        }
        double v = 0;
        if (c.kind == ConditionKind::Position) {
            const engine::Vector3 p = o->transform.position();
            v = c.key == "x" ? p.x : c.key == "y" ? p.y : p.z;
        } else {
            // Which way the object faces over the ground: 0 along +z, 90 along +x, -90 along -x.
            // Read within half a turn of the value it is compared with, so a bus facing about
            // south compares as 179 with 170 and as -181 with -170, never flipping at the seam.
            const engine::Vector3 f = o->transform.forward();
            v = std::atan2(f.x, f.z) * 180.0 / 3.14159265358979323846;
            const double around = script::ParseNumber(c.expected).value_or(0.0);
            while (v > around + 180.0) v -= 360.0;
            while (v <= around - 180.0) v += 360.0;
        }
        actual = std::to_string(v) + (c.kind == ConditionKind::Position ? " m" : " degrees");
        return script::Compare(std::to_string(v), c.op, c.expected);
    }
    actual = "unknown condition";
    return false;
}


}  // namespace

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
    auto commands = script::Parse(text, file, error);
    if (!commands) return std::nullopt;
    Script s;
    s.fileName = file;
    s.commands = std::move(*commands);
    // From here on the run remembers, for each text the script can ask about, whether it was logged.
    for (const Command& c : s.commands)
        if (c.condition && c.condition->kind == ConditionKind::Log) ScriptLog::Watch().Track(c.condition->expected);
    return s;
}

int Script::Run(ScriptHost& host)
{
    // One line per failure, with the script's own text made printable and cut to a sane length.
    auto fail = [&](const Command& c, const std::string& what) {
        std::cerr << script::Printable(fileName + ":" + std::to_string(c.line) + ": " + what) << "\n";
        return 1;
    };
    for (const Command& c : commands) {
        engine::Scene* scene = ActiveScene();
        switch (c.verb) {
        case Verb::Click: {
            engine::SceneObject* o = scene ? scene->Find(c.path) : nullptr;
            engine::Button* b = o ? o->GetComponent<engine::Button>() : nullptr;
            auto* rect = o ? o->GetComponent<engine::UiRect>() : nullptr;
            if (!b || !rect) {
                return fail(c, "click: no button at " + c.path);
            }
            if (!b->interactable || !b->isActiveAndEnabled()) {
                return fail(c, "click: " + c.path + " is " + (b->interactable ? "not active" : "not interactable"));
            }
            const engine::Vector2 centre = rect->CanvasRect().Center();
            if (engine::PointerEvents::WidgetAt(*scene, centre) != b) {
                engine::SceneObject* top = engine::PointerEvents::TopmostAt(*scene, centre);
                return fail(c, "click: " + c.path + " is covered at its centre by " +
                                   (top ? top->Path() : std::string("nothing that takes a press")));
            }
            Tap(*scene, centre);
            host.step();
            break;
        }
        case Verb::Tap:
            if (scene) Tap(*scene, {static_cast<float>(c.a), static_cast<float>(c.b)});
            host.step();
            break;
        case Verb::Type:
            // Into the field a click or tap focused, as a keyboard would type.
            if (!Engine::Instance()->pointers().TypeText(c.path)) return fail(c, "type: no text field has the focus");
            host.step();
            break;
        case Verb::Key:
            if (c.keyAction == Command::KeyAction::Press) {
                engine::Input::SetKey(c.key, true);
                host.step();
                engine::Input::SetKey(c.key, false);
            } else {
                engine::Input::SetKey(c.key, c.keyAction == Command::KeyAction::Down);
            }
            host.step();
            break;
        case Verb::Swipe:
            if (!host.swipe) {
                return fail(c, "swipe: no touch input in this run");
            }
            host.swipe(static_cast<float>(c.a), static_cast<float>(c.b));
            break;
        case Verb::Drive: {
            const float throttle = static_cast<float>(c.a), steer = static_cast<float>(c.b);
            if (host.setDrive ? !host.setDrive(throttle, steer) : !DefaultDrive(throttle, steer)) {
                return fail(c, "drive: no vehicle to drive");
            }
            const double until = engine::Time::unscaledNow + c.c;
            while (engine::Time::unscaledNow + 1e-9 < until) host.step();
            if (host.clearDrive) host.clearDrive();
            else DefaultClearDrive();
            break;
        }
        case Verb::Knock: {
            // As if the driven bus had run into the object: its damage bar counts it by its rule.
            Player* player = GameManager::player.Get();
            Damage* damage = player ? player->object().GetComponent<Damage>() : nullptr;
            engine::SceneObject* target = ActiveScene() ? ActiveScene()->Find(c.path) : nullptr;
            if (!damage || !target) {
                return fail(c, "knock: " + (damage ? "no object at " + c.path : std::string("no driven bus")));
            }
            for (int k = 0; k < static_cast<int>(c.a); ++k) damage->Contact(*target);
            break;
        }
        case Verb::Autopilot:
            if (!host.setAutopilot || !host.setAutopilot(c.on)) {
                return fail(c, "autopilot: not available in this scene");
            }
            break;
        case Verb::Wait: {
            const double until = engine::Time::now + c.a;
            // Game time frozen (time scale 0) with nothing in the run unfreezing it would never get
            // there: after kFrozenWaitFrames frames in a row at scale 0, the wait fails and says why.
            int frozen = 0;
            while (engine::Time::now + 1e-9 < until) {
                host.step();
                frozen = engine::Time::scale == 0.0f ? frozen + 1 : 0;
                if (frozen >= kFrozenWaitFrames)
                    return fail(c, "wait: game time is frozen (time scale 0) and nothing changed that in " +
                                       std::to_string(kFrozenWaitFrames) + " frames; unpause first (e.g. click the resume button)");
            }
            break;
        }
        case Verb::Frames:
            for (long i = 0; i < static_cast<long>(c.a); ++i) host.step();
            break;
        case Verb::Until: {
            const double deadline = engine::Time::unscaledNow + c.timeoutSeconds;
            std::string actual;
            while (!Holds(*c.condition, host, actual)) {
                if (engine::Time::unscaledNow >= deadline) {
                    std::ostringstream what;
                    what << "until " << c.condition->text << ": not reached within " << c.timeoutSeconds
                         << " s; actual: " << actual;
                    return fail(c, what.str());
                }
                host.step();
            }
            break;
        }
        case Verb::Expect: {
            std::string actual;
            if (!Holds(*c.condition, host, actual)) {
                return fail(c, "expect " + c.condition->text + ": actual " + actual);
            }
            break;
        }
        case Verb::Dump:
            if (scene) std::cout << DumpScene(*scene, c.path).dump(2) << "\n";
            break;
        case Verb::Screenshot:
            if (!host.screenshot || !host.screenshot(c.path)) {
                return fail(c, "screenshot: no window to take it from (run without --headless)");
            }
            break;
        }
    }
    return 0;
}
