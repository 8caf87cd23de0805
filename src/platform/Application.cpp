/*
 * Serves platform, URL opening, quitting and vibration from process-wide state. OpenUrl checks an
 * address, records it and, when launching is on, starts an opener whose process id goes into
 * children. ReapChildren polls that list and WaitForChildren blocks on it; without them, finished
 * openers would stay behind as zombies.
 */
#include "platform/Application.h"

#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>

#include "platform/Engine.h"
#include "platform/Log.h"

extern char** environ;

namespace engine {

namespace {
RuntimePlatform runtimePlatform = RuntimePlatform::Desktop;
std::vector<std::string>& Opened()
{
    static std::vector<std::string> urls;
    return urls;
}
bool launchBrowser = false;
std::vector<pid_t> children;  // started openers not reaped yet
bool quitAsked = false;
int vibrations = 0;
constexpr std::string_view kAllowedSchemes[] = {"https", "http", "market"};

bool SchemeAllowed(std::string_view url)
{
    const auto colon = url.find(':');
    if (colon == std::string_view::npos || colon == 0) return false;
    std::string scheme(url.substr(0, colon));
    std::transform(scheme.begin(), scheme.end(), scheme.begin(), [](unsigned char c) { return std::tolower(c); });
    if (std::find(std::begin(kAllowedSchemes), std::end(kAllowedSchemes), scheme) == std::end(kAllowedSchemes))
        return false;
    // Control characters have no place in an address and would confuse the opener.
    return std::none_of(url.begin(), url.end(), [](unsigned char c) { return c < 0x20 || c == 0x7f; });
}
}  // namespace

RuntimePlatform Application::platform() { return runtimePlatform; }
void Application::SetPlatform(RuntimePlatform p) { runtimePlatform = p; }

bool Application::OpenUrl(std::string_view url)
{
    if (!SchemeAllowed(url)) {
        Log::Error("Refused to open '" + std::string(url) + "': only http, https and market addresses are opened");
        return false;
    }
    // Recorded before the launch, so an address whose opener fails to start is still listed.
    Opened().emplace_back(url);
    Log::Info("Open URL " + std::string(url));
    if (!launchBrowser) return true;
    // xdg-open gets the address as one argument vector entry; no shell ever parses it.
    std::string arg(url);
    char prog[] = "xdg-open";
    char* argv[] = {prog, arg.data(), nullptr};
    pid_t pid = 0;
    // posix_spawnp returns the error number itself, so rc and not errno goes to strerror.
    if (const int rc = posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv, environ); rc != 0) {
        Log::Warning("Could not start xdg-open for " + arg + ": " + std::strerror(rc));
        return false;
    }
    children.push_back(pid);
    return true;
}

void Application::ReapChildren()
{
    std::erase_if(children, [](pid_t pid) {
        int status = 0;
        const pid_t r = ::waitpid(pid, &status, WNOHANG);
        // waitpid gives 0 for an opener still running, which stays listed. A failure other than
        // EINTR, such as ECHILD, leaves nothing to wait for, so the id is dropped.
        return r == pid || (r < 0 && errno != EINTR);
    });
}

int Application::WaitForChildren()
{
    const int count = static_cast<int>(children.size());
    for (const pid_t pid : children) {
        int status = 0;
        // A signal can interrupt the wait; moving on then would forget an opener that was never
        // reaped.
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    }
    children.clear();
    return count;
}

std::string Application::UrlEncode(std::string_view value)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (const unsigned char c : value) {
        if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            // High four bits first, then the low four: '&' is 0x26 and becomes %26. A multi-byte
            // UTF-8 character is escaped byte by byte.
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

const std::vector<std::string>& Application::OpenedUrls() { return Opened(); }
void Application::SetLaunchBrowser(bool launch) { launchBrowser = launch; }

void Application::Quit()
{
    quitAsked = true;
    if (Engine* e = Engine::Instance()) e->RequestQuit();
}

bool Application::QuitRequested() { return quitAsked; }

void Application::ResetForTests()
{
    // The launch switch and the list of started openers are left as they are.
    Opened().clear();
    quitAsked = false;
    vibrations = 0;
    runtimePlatform = RuntimePlatform::Desktop;
}

void Vibration::Vibrate()
{
    ++vibrations;
}
int Vibration::Count() { return vibrations; }
void Vibration::ResetCount() { vibrations = 0; }

}  // namespace engine
