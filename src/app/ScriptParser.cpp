/*
 * Turns the text of an automation script into a list of Commands, or into one message about the
 * first line it can't accept. Parse goes through the text line by line: Tokenize cuts a line into
 * words, ParseCommand matches the first word to a verb and checks the rest, and until and expect
 * pass their words on to ParseCondition. A step that fails leaves a phrase saying what it
 * expected, and Parse puts the file name and line number before it. Tokens remember whether they
 * were quoted, so that quoted text can be refused where a bare keyword, operator or number is
 * needed.
 */
#include "app/ScriptParser.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <sstream>

#include "app/Options.h"
#include "core/GameManager.h"
#include "ui/UIManager.h"

// Index
//   Tokens          splitting a line, with "quoted text"
//   Numbers, ops    the one number reader and the comparisons
//   Conditions      what until/expect wait for
//   Commands        one line, one command

namespace script {

// --- Tokens ---

std::optional<std::vector<Token>> Tokenize(const std::string& line, std::string& error)
{
    std::vector<Token> tokens;
    size_t i = 0;
    while (i < line.size()) {
        if (std::isspace(static_cast<unsigned char>(line[i]))) {
            ++i;
            continue;
        }
        // Only a '#' at the start of a word begins a comment: in "click A#1" it belongs to the
        // path, in "click A #1" the rest is dropped.
        if (line[i] == '#') break;
        if (line[i] == '"') {
            Token token{"", true};
            ++i;
            bool closed = false;
            while (i < line.size()) {
                // A backslash takes the next character as it is, so \" puts a quote in the text
                // and \n gives the letter n, not a line break.
                if (line[i] == '\\' && i + 1 < line.size()) {
                    token.text += line[i + 1];
                    i += 2;
                    continue;
                }
                if (line[i] == '"') {
                    closed = true;
                    ++i;
                    break;
                }
                token.text += line[i++];
            }
            if (!closed) {
                error = "a closing quote";
                return std::nullopt;
            }
            // Pushed even when the text is empty, so "" still counts as an argument.
            tokens.push_back(std::move(token));
            continue;
        }
        // A bare word runs to the next blank, and a quote inside it is an ordinary character: a"b
        // c" gives the two words a"b and c".
        size_t j = i;
        while (j < line.size() && !std::isspace(static_cast<unsigned char>(line[j]))) ++j;
        tokens.push_back(Token{line.substr(i, j - i), false});
        i = j;
    }
    return tokens;
}

// --- Numbers, ops ---

std::optional<double> ParseNumber(const std::string& text)
{
    // from_chars reads decimal only: no "0x10" as sixteen, no leading blanks or '+', no locale.
    double v = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, v, std::chars_format::general);
    // The whole text must be used up, so "12abc" fails at the 'a'. from_chars also accepts "inf"
    // and "nan", which the isfinite test turns away; the range checks further down rely on that.
    if (text.empty() || ec != std::errc() || ptr != end || !std::isfinite(v)) return std::nullopt;
    return v;
}

// Makes text fit for one line of output: control bytes become \x and two hex digits, so a tab
// turns into \x09. The limit is tested before each input byte, so the last escape and the "..."
// can go past maxBytes.
std::string Printable(std::string_view text, size_t maxBytes)
{
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    // Read as unsigned: with a signed char, UTF-8 bytes from 0x80 up would be negative, pass for
    // control bytes and index kHex out of range.
    for (const unsigned char c : text) {
        if (out.size() >= maxBytes) {
            out += "...";
            break;
        }
        if (c < 0x20 || c == 0x7f) {
            out += "\\x";
            out += kHex[c >> 4];
            out += kHex[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

// Quotes mark a value as text, so "5" in quotes is no number here, while the overload for plain
// strings can't tell the difference.
std::optional<double> ParseNumber(const Token& token)
{
    if (token.quoted) return std::nullopt;
    return ParseNumber(token.text);
}

std::optional<Op> ParseOp(const std::string& text)
{
    if (text == "==") return Op::Eq;
    if (text == "!=") return Op::Ne;
    if (text == "<") return Op::Lt;
    if (text == "<=") return Op::Le;
    if (text == ">") return Op::Gt;
    if (text == ">=") return Op::Ge;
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
    // Reached only by a value outside the enum, as each named operator returns above.
    return "?";
}

// Compares as numbers when both sides read as numbers, otherwise as exact text. So "1.0" equals
// "1", but "1.0s" and "1s" differ.
bool Compare(const std::string& actual, Op op, const std::string& expected)
{
    const auto a = ParseNumber(actual), e = ParseNumber(expected);
    if (a && e) {
        // An absolute margin for values that went through float arithmetic: 0.3000001 equals 0.3,
        // as they differ by 1e-7. Lt and Gt don't use it.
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

namespace {

// Used alone when the condition is missing and with ", not 'name'" added when it is unknown. It is
// written by hand, so a new entry in kConditionNames has to be added here too.
constexpr const char* kConditionList =
    "a condition (active, inactive, text, pref, status, screen, scene, timescale, log, field, near, speed, fill, "
    "value, position, heading)";

struct ConditionName {
    const char* name;
    ConditionKind kind;
};
constexpr ConditionName kConditionNames[] = {
    {"active", ConditionKind::Active},   {"inactive", ConditionKind::Inactive}, {"text", ConditionKind::Text},
    {"pref", ConditionKind::Pref},       {"field", ConditionKind::Field},       {"status", ConditionKind::Status},
    {"screen", ConditionKind::Screen},   {"scene", ConditionKind::Scene},       {"timescale", ConditionKind::TimeScale},
    {"log", ConditionKind::Log},         {"near", ConditionKind::Near},         {"speed", ConditionKind::Speed},
    {"fill", ConditionKind::Fill},       {"value", ConditionKind::Value},       {"position", ConditionKind::Position},
    {"heading", ConditionKind::Heading},
};

// Reads the words from 'from' up to but not including 'to'. 'to' must not be below 'from', since
// the unsigned difference would wrap; equal values mean that the condition is missing.
std::optional<Condition> ParseCondition(const std::vector<Token>& w, size_t from, size_t to, std::string& error)
{
    Condition c;
    const size_t n = to - from;
    if (n == 0) {
        error = kConditionList;
        return std::nullopt;
    }
    auto at = [&](size_t k) -> const Token& { return w[from + k]; };
    const std::string& name = at(0).text;
    // Rebuilds the condition as one string, with single blanks between words and quotes back
    // around quoted ones. Escapes are not restored, so the result is not always valid script text.
    for (size_t k = 0; k < n; ++k) c.text += (k ? " " : "") + (at(k).quoted ? "\"" + at(k).text + "\"" : at(k).text);
    bool known = false;
    if (!at(0).quoted)
        for (const ConditionName& entry : kConditionNames)
            if (name == entry.name) {
                c.kind = entry.kind;
                known = true;
            }
    if (!known) {
        error = std::string(kConditionList) + ", not '" + name + "'";
        return std::nullopt;
    }
    // Checks the total word count, name included, before touching any index, then reads the
    // operator at opIndex and the value right after it. For "timescale >= 0.5" that is opIndex 1
    // and count 3.
    auto needOp = [&](size_t opIndex, size_t count, const char* what) -> bool {
        if (n != count) {
            error = "'" + name + " " + what + "'";
            return false;
        }
        const auto op = at(opIndex).quoted ? std::nullopt : ParseOp(at(opIndex).text);
        if (!op) {
            error = "a comparison (== != < <= > >=) after '" + at(opIndex - 1).text + "'";
            return false;
        }
        c.op = *op;
        // Stays text even for numeric conditions, which is the form Compare takes; the cases below
        // only check that it reads as a number.
        c.expected = at(opIndex + 1).text;
        return true;
    };
    // NAME PATH OP NUMBER: the conditions that read one number off an object.
    auto pathNumber = [&](const char* form, const char* notANumber) -> std::optional<Condition> {
        // The count check comes first so that at(1) and at(3) exist. A quoted number fails, so
        // speed Car > "50" is refused.
        if (!needOp(2, 4, form)) return std::nullopt;
        c.path = at(1).text;
        if (!ParseNumber(at(3))) {
            error = notANumber;
            return std::nullopt;
        }
        return c;
    };
    switch (c.kind) {
    case ConditionKind::Active:
    case ConditionKind::Inactive:
        if (n != 2) {
            error = "'" + name + " PATH'";
            return std::nullopt;
        }
        c.path = at(1).text;
        return c;
    case ConditionKind::Text:
    case ConditionKind::Pref:
    case ConditionKind::Field:
        if (!needOp(2, 4, "PATH_OR_NAME OP VALUE")) return std::nullopt;
        c.path = at(1).text;
        if (c.kind == ConditionKind::Field) {
            // rfind from position 0 can only match at the very start, which makes this a prefix
            // test.
            if (c.path.rfind("GameManager.", 0) != 0) {
                error = "'field GameManager.NAME OP VALUE'";
                return std::nullopt;
            }
            // 12 is the length of "GameManager.", dot included, so only the field's own name is
            // kept.
            c.path = c.path.substr(12);
            // Asks a temporary GameManager whether it knows the field, so a misspelt name fails
            // while the script is being checked and not in the middle of a run.
            if (!GameManager().FieldText(c.path)) {
                error = "a field of GameManager, not '" + c.path + "'";
                return std::nullopt;
            }
        }
        return c;
    case ConditionKind::Status:
    case ConditionKind::Screen:
    case ConditionKind::Scene:
    case ConditionKind::TimeScale:
        // These four share one form, but the value is checked by kind below. A scene name is taken
        // as written, so a misspelt one passes here.
        if (!needOp(1, 3, "OP VALUE")) return std::nullopt;
        if (c.kind == ConditionKind::Status && !GameStatusFromName(c.expected)) {
            error = "a GAME_STATUS name, not '" + c.expected + "'";
            return std::nullopt;
        }
        if (c.kind == ConditionKind::Screen && !ScreenNameFromName(c.expected)) {
            error = "a SCREEN_NAME name, not '" + c.expected + "'";
            return std::nullopt;
        }
        if (c.kind == ConditionKind::TimeScale && !ParseNumber(at(2))) {
            error = "a number after 'timescale " + std::string(OpText(c.op)) + "'";
            return std::nullopt;
        }
        return c;
    case ConditionKind::Log:
        // The text must be quoted even when it is a single word, and 'contains' must not be.
        if (n != 3 || at(1).text != "contains" || at(1).quoted || !at(2).quoted) {
            error = "'log contains \"TEXT\"'";
            return std::nullopt;
        }
        c.expected = at(2).text;
        return c;
    case ConditionKind::Near: {
        if (n != 6) {
            error = "'near PATH X Y Z RADIUS'";
            return std::nullopt;
        }
        c.path = at(1).text;
        // Safe to index because the count was checked just above. A radius of 0 is allowed, a
        // negative one is not.
        const auto x = ParseNumber(at(2)), y = ParseNumber(at(3)), z = ParseNumber(at(4)), r = ParseNumber(at(5));
        if (!x || !y || !z || !r || *r < 0) {
            error = "numbers X Y Z and a radius >= 0 in 'near PATH X Y Z RADIUS'";
            return std::nullopt;
        }
        c.x = *x, c.y = *y, c.z = *z, c.radius = *r;
        return c;
    }
    case ConditionKind::Speed:
        return pathNumber("PATH OP KMH", "a speed in km/h after the comparison");
    case ConditionKind::Fill:
        return pathNumber("PATH OP AMOUNT", "a fill amount (0..1) after the comparison");
    case ConditionKind::Heading:
        return pathNumber("PATH OP DEGREES", "a heading in degrees (0 along +z, 90 along +x) after the comparison");
    case ConditionKind::Value:
        // The value may be a number or text, so unlike the position case nothing more is checked.
        if (!needOp(3, 5, "PATH NAME OP VALUE")) return std::nullopt;
        c.path = at(1).text;
        c.key = at(2).text;
        return c;
    case ConditionKind::Position:
        if (!needOp(3, 5, "PATH x|y|z OP METRES")) return std::nullopt;
        c.path = at(1).text;
        c.key = at(2).text;
        if (at(2).quoted || (c.key != "x" && c.key != "y" && c.key != "z")) {
            error = "an axis x, y or z in 'position PATH x|y|z OP METRES'";
            return std::nullopt;
        }
        if (!ParseNumber(at(4))) {
            error = "a position in metres after the comparison";
            return std::nullopt;
        }
        return c;
    }
    // Only a kind listed in kConditionNames but without a case above gets here.
    error = kConditionList;
    return std::nullopt;
}

// --- Commands ---

struct VerbName {
    const char* name;
    Verb verb;
};
// The words a line may start with. A new verb needs an entry here, a case in ParseCommand and a
// mention in its list of commands.
constexpr VerbName kVerbNames[] = {
    {"click", Verb::Click}, {"tap", Verb::Tap},     {"key", Verb::Key},       {"swipe", Verb::Swipe},
    {"drive", Verb::Drive}, {"autopilot", Verb::Autopilot}, {"wait", Verb::Wait}, {"frames", Verb::Frames},
    {"until", Verb::Until}, {"expect", Verb::Expect}, {"dump", Verb::Dump},   {"screenshot", Verb::Screenshot},
    {"knock", Verb::Knock}, {"type", Verb::Type},
};

std::optional<Verb> VerbFromToken(const Token& token)
{
    if (token.quoted) return std::nullopt;
    for (const VerbName& entry : kVerbNames)
        if (token.text == entry.name) return entry.verb;
    return std::nullopt;
}

// Durations take the command line's bounds: a run of 1e12 seconds is a typo, not a plan.
bool InSeconds(double s) { return s >= 0 && s <= kMaxRunSeconds; }
constexpr int kMaxKnocks = 1000;
// The cast drops the decimals that to_string would print for a double, so a limit of 60 reads "60"
// and not "60.000000".
const std::string kMaxSecondsText = std::to_string(static_cast<long>(kMaxRunSeconds));

// Fills cmd from the line's tokens; false with the expected form in error.
bool ParseCommand(const std::vector<Token>& w, Command& cmd, std::string& error)
{
    const size_t n = w.size();
    // Stores the message and returns false, so that a case can refuse the line in a single return.
    auto expected = [&](std::string what) {
        error = std::move(what);
        return false;
    };
    // The line must have at least one word; Parse skips empty ones before calling.
    const auto verb = VerbFromToken(w[0]);
    if (!verb)
        return expected("a command (click, tap, key, swipe, drive, autopilot, wait, frames, until, expect, dump, "
                        "screenshot, knock, type), not '" + w[0].text + "'");
    cmd.verb = *verb;
    switch (cmd.verb) {
    case Verb::Click:
        // A path with blanks has to be quoted, otherwise it counts as several words and is
        // refused.
        if (n != 2) return expected("'click PATH'");
        cmd.path = w[1].text;
        return true;
    case Verb::Tap: {
        // The count is tested before each read so that a short line never indexes past its end; a
        // wrong count and a bad number end in the same message.
        const auto x = n == 3 ? ParseNumber(w[1]) : std::nullopt, y = n == 3 ? ParseNumber(w[2]) : std::nullopt;
        if (!x || !y) return expected("'tap X Y' with two numbers (canvas coordinates)");
        cmd.a = *x, cmd.b = *y;
        return true;
    }
    case Verb::Key: {
        const bool known = n >= 2 && !w[1].quoted && engine::Input::KeyFromName(w[1].text).has_value();
        if (n < 2 || n > 3 || !known || (n == 3 && w[2].text != "down" && w[2].text != "up"))
            return expected("'key NAME [down|up]' with a key name such as Up, Down, Left, Right, Space, C, Back");
        // The name is known to be valid by now, so the fallback key is never used.
        cmd.key = engine::Input::KeyFromName(w[1].text).value_or(engine::Key::Space);
        cmd.keyAction = n == 2 ? Command::KeyAction::Press
                               : (w[2].text == "down" ? Command::KeyAction::Down : Command::KeyAction::Up);
        return true;
    }
    case Verb::Swipe: {
        const auto dx = n == 3 ? ParseNumber(w[1]) : std::nullopt, dy = n == 3 ? ParseNumber(w[2]) : std::nullopt;
        if (!dx || !dy) return expected("'swipe DX DY' with two numbers");
        cmd.a = *dx, cmd.b = *dy;
        return true;
    }
    case Verb::Drive: {
        // These stay empty when the word count is wrong, so the check below covers missing and
        // unreadable numbers alike.
        std::optional<double> v[3];
        if (n == 4)
            for (int k = 0; k < 3; ++k) v[k] = ParseNumber(w[k + 1]);
        if (!v[0] || !v[1] || !v[2] || std::abs(*v[0]) > 1 || std::abs(*v[1]) > 1 || !InSeconds(*v[2]))
            return expected("'drive THROTTLE STEER SECONDS' with throttle and steer in -1..1 and seconds in 0.." +
                            kMaxSecondsText);
        cmd.a = *v[0], cmd.b = *v[1], cmd.c = *v[2];
        return true;
    }
    case Verb::Knock: {
        // Without a count it is 1. A lone "knock" also gets 1 here, and is then refused by the n <
        // 2 test before w[1] is read.
        const auto count = n == 3 ? ParseNumber(w[2]) : std::optional<double>(1);
        // Bounded like every repeat of a script: a count of 1e18 would never end.
        if (n < 2 || n > 3 || !count || *count < 1 || *count > kMaxKnocks || *count != std::floor(*count))
            return expected("'knock PATH [COUNT]' with a whole count in 1.." + std::to_string(kMaxKnocks));
        cmd.path = w[1].text;
        cmd.a = *count;
        return true;
    }
    case Verb::Autopilot:
        if (n != 2 || w[1].quoted || (w[1].text != "on" && w[1].text != "off")) return expected("'autopilot on|off'");
        cmd.on = w[1].text == "on";
        return true;
    case Verb::Wait: {
        const auto s = n == 2 ? ParseNumber(w[1]) : std::nullopt;
        if (!s || !InSeconds(*s)) return expected("'wait SECONDS' with seconds in 0.." + kMaxSecondsText);
        cmd.a = *s;
        return true;
    }
    case Verb::Frames: {
        const auto f = n == 2 ? ParseNumber(w[1]) : std::nullopt;
        // Whole numbers only: 2.5 differs from its floor of 2 and is refused, while 0 is accepted.
        if (!f || *f < 0 || *f > static_cast<double>(kMaxRunFrames) || std::floor(*f) != *f)
            return expected("'frames N' with a whole number N in 0.." + std::to_string(kMaxRunFrames));
        cmd.a = *f;
        return true;
    }
    case Verb::Until:
    case Verb::Expect: {
        size_t end = n;
        // Looks for the timeout from the end of the line. "until active Menu timeout 5" has five
        // words, so w[3] is the keyword, end becomes 3 and the condition is "active Menu". Quoting
        // the word keeps it part of the condition. Expect has no timeout, so there the extra words
        // go to ParseCondition.
        if (cmd.verb == Verb::Until && n >= 3 && !w[n - 2].quoted && w[n - 2].text == "timeout") {
            const auto s = ParseNumber(w[n - 1]);
            // Zero is refused here, although wait accepts it.
            if (!s || *s <= 0 || !InSeconds(*s)) return expected("'timeout SECONDS' with seconds above 0, up to " + kMaxSecondsText);
            cmd.timeoutSeconds = *s;
            end = n - 2;
        }
        // ParseCondition fills error itself, so its message is passed on unchanged. Starting at 1
        // leaves out the verb.
        cmd.condition = ParseCondition(w, 1, end, error);
        return cmd.condition.has_value();
    }
    case Verb::Dump:
        if (n > 2) return expected("'dump [PATH]'");
        if (n == 2) cmd.path = w[1].text;
        return true;
    case Verb::Screenshot:
        if (n != 2) return expected("'screenshot FILE'");
        cmd.path = w[1].text;
        return true;
    case Verb::Type:
        if (n != 2) return expected("'type \"TEXT\"' (quote text with spaces)");
        // The text to type travels in the path field.
        cmd.path = w[1].text;
        return true;
    }
    return expected("a command");
}

}  // namespace

// Gives back the whole list or nothing: the first bad line ends the work and drops the commands
// read so far. Text with only blanks and comments gives an empty list, which is not an error.
std::optional<std::vector<Command>> Parse(const std::string& text, const std::string& fileName, std::string& error)
{
    std::vector<Command> commands;
    std::istringstream in(text);
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        // Counted before any line is skipped, so that the numbers match what an editor shows.
        ++number;
        // getline cuts at the line feed only, so a file with Windows line ends still has the
        // carriage return here.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::string why;
        auto tokens = Tokenize(line, why);
        Command cmd;
        cmd.line = number;
        // Has to come before ParseCommand, which reads the first word without checking that there
        // is one.
        if (tokens && tokens->empty()) continue;
        if (!tokens || !ParseCommand(*tokens, cmd, why)) {
            // Messages can quote words from the script, so control bytes are escaped before they
            // reach the output. A result looks like "a.txt:3: expected 'click PATH'".
            error = Printable(fileName + ":" + std::to_string(number) + ": expected " + why);
            return std::nullopt;
        }
        commands.push_back(std::move(cmd));
    }
    return commands;
}

}  // namespace script
