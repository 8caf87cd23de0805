#pragma once
// Parsing of automation scripts into typed commands; Script.cpp runs them. Every line is checked
// here, before anything runs, so a typo on line 40 never leaves a half-played run behind it.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Input.h"

namespace script {

// A word of a line; quoted text keeps its spaces and is never read as a number or a keyword.
struct Token {
    std::string text;
    bool quoted = false;
};

// Splits a line into tokens: spaces separate, "quoted text" (with \" escapes) is one token, '#'
// outside quotes starts a comment. nullopt with error set on an unclosed quote.
std::optional<std::vector<Token>> Tokenize(const std::string& line, std::string& error);

// The one number reader of scripts: a plain finite decimal, nothing after it, never a quoted token.
std::optional<double> ParseNumber(const Token& token);
std::optional<double> ParseNumber(const std::string& text);
// Text of a script shown in a message: control bytes as \xNN, cut after maxBytes with "...", so a
// binary file or a megabyte line gives one readable line.
std::string Printable(std::string_view text, size_t maxBytes = 300);

enum class Op { Eq, Ne, Lt, Le, Gt, Ge };
std::optional<Op> ParseOp(const std::string& text);
const char* OpText(Op op);
// Numbers compare as numbers (to 1e-6); anything else compares as text, and only for == and !=.
bool Compare(const std::string& actual, Op op, const std::string& expected);

enum class ConditionKind { Active, Inactive, Text, Pref, Field, Status, Screen, Scene, TimeScale, Log, Near, Speed, Fill, Value, Position, Heading };

struct Condition {
    ConditionKind kind = ConditionKind::Active;
    std::string path;  // object path, preference key or GameManager field
    std::string key;   // value: the name of the value, as the dump lists it; position: x, y or z
    Op op = Op::Eq;
    std::string expected;
    double x = 0, y = 0, z = 0, radius = 0;
    std::string text;  // as written, for messages
};

enum class Verb { Click, Tap, Key, Swipe, Drive, Autopilot, Wait, Frames, Until, Expect, Dump, Screenshot, Knock, Type };

struct Command {
    int line = 0;
    Verb verb = Verb::Frames;
    std::string path;                  // click, dump (may be empty), screenshot, knock; type's text
    engine::Key key = engine::Key::Space;
    enum class KeyAction { Press, Down, Up } keyAction = KeyAction::Press;
    bool on = false;                   // autopilot
    double a = 0, b = 0, c = 0;        // tap X Y, swipe DX DY, drive THROTTLE STEER SECONDS, wait, frames, knock COUNT
    std::optional<Condition> condition;  // until, expect
    double timeoutSeconds = 30;        // until
};

// nullopt with error "FILE:LINE: expected ..." on the first bad line.
std::optional<std::vector<Command>> Parse(const std::string& text, const std::string& fileName, std::string& error);

}  // namespace script
