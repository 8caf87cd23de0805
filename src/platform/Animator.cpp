/*
 * Keeps named bools, floats and triggers in one map whose entries carry a fixed kind. The setters
 * go through Slot, which creates a missing entry or refuses a kind clash; the getters go through
 * Find, which neither creates nor logs. ConsumeTrigger looks its entry up itself, since it must
 * change it without creating one.
 */
#include "platform/Animator.h"

#include "platform/Log.h"
#include "platform/SceneObject.h"

namespace engine {

namespace {
const char* KindName(Animator::ParameterKind kind)
{
    switch (kind) {
    case Animator::ParameterKind::Bool: return "bool";
    case Animator::ParameterKind::Float: return "float";
    case Animator::ParameterKind::Trigger: return "trigger";
    }
    return "?";
}
}  // namespace

// The returned pointer stays good while other parameters are added, because map nodes do not move.
// The call argument is only the setter's name for the error text.
Animator::Parameter* Animator::Slot(std::string_view name, ParameterKind kind, const char* call)
{
    auto it = parameters.find(name);
    if (it == parameters.end()) return &parameters.emplace(std::string(name), Parameter{kind}).first->second;
    Parameter& p = it->second;
    if (p.kind == kind) return &p;
    if (!p.mismatchLogged) {
        p.mismatchLogged = true;
        Log::Error("Animator on " + object().Path() + ": " + call + "(\"" + std::string(name) + "\") but \"" +
                   std::string(name) + "\" is a " + KindName(p.kind) + " parameter; the call is ignored");
    }
    return nullptr;
}

// A name held under another kind reads as absent: GetFloat on a bool gives 0, and GetBool on a
// trigger gives false even while it is set.
const Animator::Parameter* Animator::Find(std::string_view name, ParameterKind kind) const
{
    auto it = parameters.find(name);
    return it != parameters.end() && it->second.kind == kind ? &it->second : nullptr;
}

void Animator::SetBool(std::string_view name, bool value)
{
    if (Parameter* p = Slot(name, ParameterKind::Bool, "SetBool")) p->on = value;
}

bool Animator::GetBool(std::string_view name) const
{
    const Parameter* p = Find(name, ParameterKind::Bool);
    return p && p->on;
}

void Animator::SetFloat(std::string_view name, float value)
{
    if (Parameter* p = Slot(name, ParameterKind::Float, "SetFloat")) p->value = value;
}

float Animator::GetFloat(std::string_view name) const
{
    const Parameter* p = Find(name, ParameterKind::Float);
    return p ? p->value : 0.0f;
}

void Animator::SetTrigger(std::string_view name)
{
    if (Parameter* p = Slot(name, ParameterKind::Trigger, "SetTrigger")) p->on = true;
}

void Animator::ResetTrigger(std::string_view name)
{
    if (Parameter* p = Slot(name, ParameterKind::Trigger, "ResetTrigger")) p->on = false;
}

bool Animator::GetTrigger(std::string_view name) const
{
    const Parameter* p = Find(name, ParameterKind::Trigger);
    return p && p->on;
}

// Only a flag is kept, not a count, so two SetTrigger calls before a read still yield a single
// true. An unknown name or another kind gives false without a log line.
bool Animator::ConsumeTrigger(std::string_view name)
{
    auto it = parameters.find(name);
    if (it == parameters.end() || it->second.kind != ParameterKind::Trigger || !it->second.on) return false;
    it->second.on = false;
    return true;
}

void Animator::Describe(nlohmann::ordered_json& out) const
{
    nlohmann::ordered_json list = nlohmann::ordered_json::object();
    for (const auto& [name, p] : parameters) {
        switch (p.kind) {
        case ParameterKind::Bool: list[name] = p.on; break;
        case ParameterKind::Float: list[name] = p.value; break;
        case ParameterKind::Trigger: list[name] = p.on ? "set" : "unset"; break;
        }
    }
    out["parameters"] = std::move(list);
}

}  // namespace engine
