// Opening pages: the allow-list, the opener started without a shell and reaped, values encoded.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/Application.h"
#include "platform/Log.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {

// A stand-in xdg-open first on PATH that writes each argument it got on a line of its own.
class OpenerFixture : public ::testing::Test {
protected:
    fs::path dir;
    std::string oldPath;
    void SetUp() override
    {
        // mkdtemp writes the generated name over the X characters, so it needs the string's own
        // writable buffer.
        std::string pattern = (fs::temp_directory_path() / "busdrive-opener-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir = pattern;
        std::ofstream(dir / "xdg-open") << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> '" << (dir / "args").string()
                                        << "'; done\n";
        // A script can be started directly only if it has execute permission.
        fs::permissions(dir / "xdg-open", fs::perms::owner_all);
        oldPath = getenv("PATH") ? getenv("PATH") : "";
        setenv("PATH", (dir.string() + ":" + oldPath).c_str(), 1);
        Application::ResetForTests();
        Application::SetLaunchBrowser(true);
    }
    void TearDown() override
    {
        // The openers must have ended before the folder is removed, because they still write their
        // args file into it.
        Application::WaitForChildren();
        Application::SetLaunchBrowser(false);
        setenv("PATH", oldPath.c_str(), 1);
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    // Gives an empty string when no opener has run, since the args file then does not exist.
    std::string Args() const
    {
        std::ifstream in(dir / "args");
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }
};

}  // namespace

TEST_F(OpenerFixture, TheOpenerGetsTheAddressAsOneArgumentAndIsReaped)
{
    // The address holds a space, a semicolon, both kinds of quote and a command substitution. A
    // shell would split it or create the file "ran"; passed directly, it arrives as one unchanged
    // line.
    const std::string url = "https://example.com/a b;$(touch " + (dir / "ran").string() + ")'\"&x=1";
    ASSERT_TRUE(Application::OpenUrl(url));
    ASSERT_TRUE(Application::OpenUrl("market://details?id=com.example.bus"));
    EXPECT_EQ(Application::WaitForChildren(), 2);
    // The two openers run at once: either may write first.
    const std::string args = Args();
    EXPECT_TRUE(args == url + "\nmarket://details?id=com.example.bus\n" ||
                args == "market://details?id=com.example.bus\n" + url + "\n")
        << args;
    EXPECT_FALSE(fs::exists(dir / "ran")) << "no shell read the address";
    // Cleared first, so that an old ECHILD cannot make the check below pass.
    errno = 0;
    EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1) << "no child left, not even a zombie";
    EXPECT_EQ(errno, ECHILD);
}

TEST_F(OpenerFixture, RefusedAddressesStartNothing)
{
    Log::Capture log;
    // Two schemes that are not allowed, an allowed one with a line break inside, and a text
    // without a scheme.
    for (const char* url : {"file:///etc/passwd", "javascript:alert(1)", "https://example.com/\nsecond line", "no scheme"})
        EXPECT_FALSE(Application::OpenUrl(url)) << url;
    EXPECT_EQ(Application::WaitForChildren(), 0);
    EXPECT_EQ(Args(), "");
    EXPECT_TRUE(Application::OpenedUrls().empty());
}

TEST(UrlEncode, EveryInsertedValueStaysOneValue)
{
    struct Case {
        const char* in;
        const char* out;
    };
    // Separators are escaped, so "A&B" becomes "A%26B" and cannot start a new query parameter.
    // Letters outside ASCII are escaped byte by byte in UTF-8: "Ü" is two bytes and gives
    // "%C3%9C". The percent sign is escaped as well, while "-", "_", "." and "~" stay as they are.
    for (const Case& c : {Case{"Example Games", "Example%20Games"}, Case{"A&B#c?d=e/f", "A%26B%23c%3Fd%3De%2Ff"},
                          Case{"com.example.bus-2_x~", "com.example.bus-2_x~"}, Case{"Ünï", "%C3%9Cn%C3%AF"},
                          Case{"100%", "100%25"}, Case{"", ""}})
        EXPECT_EQ(Application::UrlEncode(c.in), c.out) << c.in;
}
