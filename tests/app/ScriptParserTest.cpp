/*
 * Feeds script text held in memory to the script language's front end, without running a command
 * or a game. Tokenize splits a line into tokens that remember whether they were quoted,
 * ParseNumber decides which tokens count as numbers, and Parse turns a whole text into commands or
 * returns nothing and fills in an error. Parse's errors begin with the given file name and a line
 * number counted from 1, then say what was expected. The tests compare that wording, so a changed
 * message has to be changed here too.
 */
#include <gtest/gtest.h>

#include "app/ScriptParser.h"

using script::Command;
using script::ConditionKind;
using script::Verb;

namespace {

// A failed parse is recorded as a test failure and gives an empty list, so the caller has to
// assert the size before it indexes the commands.
std::vector<Command> ParseOk(const std::string& text)
{
    std::string error;
    auto commands = script::Parse(text, "t.txt", error);
    EXPECT_TRUE(commands.has_value()) << error;
    return commands.value_or(std::vector<Command>{});
}

}  // namespace

TEST(ScriptTokens, QuotedTextStaysOneTokenAndKnowsItWasQuoted)
{
    std::string error;
    // In the raw string the backslashes belong to the script, where \" is a quote inside quoted
    // text. The four tokens are text, Canvas/A, == and the quoted part; the # inside the quotes is
    // plain text, while the one after them starts a comment.
    const auto t = script::Tokenize(R"(text Canvas/A == "two words \"x\" # not a comment"  # comment)", error);
    ASSERT_TRUE(t.has_value()) << error;
    ASSERT_EQ(t->size(), 4u);
    EXPECT_FALSE((*t)[1].quoted);
    EXPECT_TRUE((*t)[3].quoted);
    EXPECT_EQ((*t)[3].text, "two words \"x\" # not a comment");
    EXPECT_FALSE(script::Tokenize(R"(log contains "open)", error).has_value());
    // At this level the error holds just the missing thing, without a file name or line number.
    EXPECT_EQ(error, "a closing quote");
}

TEST(ScriptTokens, ANumberIsAPlainUnquotedDecimal)
{
    struct Case {
        script::Token token;
        std::optional<double> value;
    };
    // An empty optional means the token is not a number. Quoting alone turns 1.5 into text, and
    // 1e999 is refused because it does not fit a double, as are nan and inf, so none of these
    // slips through as a value that is not finite.
    const Case cases[] = {
        {{"1.5", false}, 1.5}, {{"-2", false}, -2.0},       {{"1.5", true}, std::nullopt},
        {{"1.5s", false}, std::nullopt}, {{"", false}, std::nullopt}, {{"nan", false}, std::nullopt},
        {{"inf", false}, std::nullopt}, {{"1e3", false}, 1000.0}, {{"0x10", false}, std::nullopt},
        {{" 5", false}, std::nullopt},  {{"+5", false}, std::nullopt}, {{"1e999", false}, std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(script::ParseNumber(c.token), c.value) << c.token.text;
}

TEST(ScriptParser, VerbsAndArgumentsArePickedOnce)
{
    const auto cmds = ParseOk(
        "# a comment line\n"
        "click Canvas/MainMenu/PlayButton\r\n"
        "key Space down\n"
        "key Up\n"
        "drive 0.5 -1 2\n"
        "autopilot off\n"
        "until screen == GAME_PLAY timeout 5\n"
        "expect text Canvas/Title == \"Bus Drive\"\n"
        "screenshot \"out dir/a.png\"\n"
        "dump\n");
    ASSERT_EQ(cmds.size(), 9u);
    EXPECT_EQ(cmds[0].verb, Verb::Click);
    EXPECT_EQ(cmds[0].path, "Canvas/MainMenu/PlayButton");
    EXPECT_EQ(cmds[0].line, 2);
    EXPECT_EQ(cmds[1].key, engine::Key::Space);
    EXPECT_EQ(cmds[1].keyAction, Command::KeyAction::Down);
    // A key without down or up becomes a Press.
    EXPECT_EQ(cmds[2].keyAction, Command::KeyAction::Press);
    EXPECT_EQ(cmds[3].verb, Verb::Drive);
    // b is the second number of the drive line, the steering.
    EXPECT_DOUBLE_EQ(cmds[3].b, -1.0);
    EXPECT_FALSE(cmds[4].on);
    EXPECT_EQ(cmds[5].condition->kind, ConditionKind::Screen);
    EXPECT_DOUBLE_EQ(cmds[5].timeoutSeconds, 5.0);
    EXPECT_EQ(cmds[6].condition->expected, "Bus Drive");
    // The condition keeps its source wording with the quotes, while expected holds the text
    // without them.
    EXPECT_EQ(cmds[6].condition->text, "text Canvas/Title == \"Bus Drive\"");
    EXPECT_EQ(cmds[7].path, "out dir/a.png");
    // The file argument of dump is optional, and leaving it out gives an empty path.
    EXPECT_TRUE(cmds[8].path.empty());
}

TEST(ScriptParser, ABadLineNamesTheFileTheLineAndWhatWasExpected)
{
    struct Case {
        const char* line;
        const char* expected;
    };
    // The expected texts are beginnings of messages, so an entry may stop early where the rest of
    // the wording does not matter.
    const Case cases[] = {
        {"jump 3", "t.txt:2: expected a command"},
        {"\"click\" Canvas/A", "t.txt:2: expected a command"},
        {"wait -1", "t.txt:2: expected 'wait SECONDS' with seconds in 0..10000000"},
        // The command line's bounds: these would run for ever.
        {"wait 0x10", "t.txt:2: expected 'wait SECONDS'"},
        {"wait 1e12", "t.txt:2: expected 'wait SECONDS' with seconds in 0..10000000"},
        {"frames 1e18", "t.txt:2: expected 'frames N' with a whole number N in 0..1000000000"},
        {"drive 1 0 1e12", "t.txt:2: expected 'drive THROTTLE STEER SECONDS' with throttle and steer in -1..1 and seconds in 0..10000000"},
        {"knock Props/Bin1 1e18", "t.txt:2: expected 'knock PATH [COUNT]' with a whole count in 1..1000"},
        {"until screen == GAME_PLAY timeout 1e12", "t.txt:2: expected 'timeout SECONDS' with seconds above 0, up to 10000000"},
        {"wait \"2\"", "t.txt:2: expected 'wait SECONDS'"},
        {"frames 1.5", "t.txt:2: expected 'frames N' with a whole number"},
        {"drive 2 0 1", "t.txt:2: expected 'drive THROTTLE STEER SECONDS'"},
        {"key Z", "t.txt:2: expected 'key NAME [down|up]'"},
        {"until active", "t.txt:2: expected 'active PATH'"},
        {"until screen == GAME_PLAY timeout 0", "t.txt:2: expected 'timeout SECONDS' with seconds above 0"},
        {"expect log contains text", "t.txt:2: expected 'log contains \"TEXT\"'"},
        {"expect status == RUNNING", "t.txt:2: expected a GAME_STATUS name, not 'RUNNING'"},
        {"expect field GameManager.nope == 1", "t.txt:2: expected a field of GameManager, not 'nope'"},
        {"expect speed Bus ~ 3", "t.txt:2: expected a comparison"},
        {"expect value Bus doorsHold", "t.txt:2: expected 'value PATH NAME OP VALUE'"},
        {"expect position Bus w > 1", "t.txt:2: expected an axis x, y or z"},
        {"expect position Bus y > high", "t.txt:2: expected a position in metres after the comparison"},
        {"expect heading Bus < north", "t.txt:2: expected a heading in degrees"},
        {"expect \"active\" Canvas", "t.txt:2: expected a condition"},
        {"swipe 1", "t.txt:2: expected 'swipe DX DY' with two numbers"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(script::Parse(std::string("frames 1\n") + c.line + "\nframes 2\n", "t.txt", error)) << c.line;
        // rfind with position 0 can match at the very start alone, which makes this a "starts
        // with" check.
        EXPECT_EQ(error.rfind(c.expected, 0), 0u) << c.line << " gave: " << error;
    }
}

TEST(ScriptParser, ErrorLinesShowControlBytesEscapedAndCutAVeryLongLine)
{
    std::string error;
    // The literal is split after \x07 because a hex escape takes in as many hex digits as follow,
    // and the b of "boom" is one.
    EXPECT_FALSE(script::Parse("\x1b[2J\x07" "boom\n", "t.txt", error));
    EXPECT_EQ(error.find('\x1b'), std::string::npos) << "no raw escape reaches the terminal";
    EXPECT_NE(error.find("\\x1b[2J\\x07boom"), std::string::npos) << error;

    // About a million characters without a space form one unknown command, yet the message has to
    // stay under 400 characters and end in three dots.
    EXPECT_FALSE(script::Parse(std::string(1 << 20, 'x') + "\n", "t.txt", error));
    EXPECT_LT(error.size(), 400u);
    EXPECT_EQ(error.rfind("t.txt:1: expected a command", 0), 0u) << error.substr(0, 80);
    EXPECT_EQ(error.substr(error.size() - 3), "...");
    EXPECT_EQ(error.find('\n'), std::string::npos);
}
