#pragma once
// Automation scripts: one command a line, '#' starts a comment.
//
//   click PATH | tap X Y | key NAME [down|up] | swipe DX DY | drive THROTTLE STEER SECONDS | autopilot on|off
//   wait SECONDS | frames N | until CONDITION [timeout SECONDS] | expect CONDITION | dump [PATH]
//   screenshot FILE
// Conditions: active PATH | inactive PATH | text PATH == "..." | pref KEY OP VALUE | status OP NAME
//   | screen OP NAME | scene OP NAME | timescale OP X | log contains "..." | field GameManager.NAME OP VALUE
//   | near PATH X Y Z RADIUS | speed PATH OP V        (OP: == != < <= > >=)
// The whole file is checked before anything runs; a bad line names the file, the line and what
// was expected.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/ScriptParser.h"

namespace engine {
class Scene;
}

struct ScriptHost {
    std::function<void()> step;  // runs one frame
    std::function<bool(const std::string& pngPath)> screenshot;
    std::function<bool(bool on)> setAutopilot;                    // false: not available here
    std::function<bool(float throttle, float steer)> setDrive;    // false: no vehicle to drive
    std::function<void()> clearDrive;
    std::function<void(float dx, float dy)> swipe;
    // Answers the conditions that need gameplay knowledge (near, speed); none: unknown.
    std::function<std::optional<double>(const std::string& what, const std::string& path)> measure;
};

class Script {
public:
    Script();
    ~Script();
    Script(Script&&) noexcept;
    Script& operator=(Script&&) noexcept;

    static std::optional<Script> Load(const std::string& path, std::string& error);
    static std::optional<Script> Parse(const std::string& text, const std::string& fileName, std::string& error);
    // 0 when every line ran and every expectation held; 1 on a failed expect/until.
    int Run(ScriptHost& host);
    size_t size() const;

private:
    std::string fileName;
    std::vector<script::Command> commands;
};
