#pragma once
// Animation parameters by name. Nothing plays clips here: game code sets bools, floats and
// triggers, and whoever draws the object reads them (the renderer swings a walker's legs while
// "IsWalk" is true). A parameter comes into being when it is first set; its kind is fixed from then
// on, so a typo in one call site shows up as an error line instead of a second, silent parameter.
#include <map>
#include <string>
#include <string_view>

#include "platform/Component.h"

namespace engine {

class Animator : public Component {
public:
    enum class ParameterKind { Bool, Float, Trigger };

    void SetBool(std::string_view name, bool value);
    bool GetBool(std::string_view name) const;  // false for an unknown name
    void SetFloat(std::string_view name, float value);
    float GetFloat(std::string_view name) const;  // 0 for an unknown name

    // A trigger stays set until it is consumed or reset, however many frames pass.
    void SetTrigger(std::string_view name);
    void ResetTrigger(std::string_view name);
    bool GetTrigger(std::string_view name) const;
    bool ConsumeTrigger(std::string_view name);  // true once per SetTrigger

    bool HasParameter(std::string_view name) const { return parameters.find(name) != parameters.end(); }
    int parameterCount() const { return static_cast<int>(parameters.size()); }

    void Describe(nlohmann::ordered_json& out) const override;

private:
    struct Parameter {
        ParameterKind kind;
        bool on = false;  // bool value, or trigger set
        float value = 0;
        bool mismatchLogged = false;  // one error line per parameter, not one per frame
    };
    // Finds or creates name as kind; none when name already exists as another kind.
    Parameter* Slot(std::string_view name, ParameterKind kind, const char* call);
    const Parameter* Find(std::string_view name, ParameterKind kind) const;

    std::map<std::string, Parameter, std::less<>> parameters;  // by name: dumps come out in a fixed order
};

}  // namespace engine
