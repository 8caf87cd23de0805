#pragma once
// The running program as the game sees it: platform, opening pages, quitting, vibration.
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class RuntimePlatform { Desktop, Android };

class Application {
public:
    static RuntimePlatform platform();
    static void SetPlatform(RuntimePlatform p);

    // Opens a page in the user's browser or store app. Only the schemes on the allow-list
    // (https, http, market) are opened, and the opener is started without a shell, so an address
    // can never run a command. Returns false (with a log line) for a refused address.
    static bool OpenUrl(std::string_view url);
    static const std::vector<std::string>& OpenedUrls();  // what was asked for, for tests and scripts
    // Headless runs record addresses without starting a browser; the window starts xdg-open.
    static void SetLaunchBrowser(bool launch);
    // Started openers are reaped: each frame without waiting, and at the end of the run with it.
    static void ReapChildren();
    static int WaitForChildren();  // how many were still running or unreaped
    // A value for inside an address: everything but letters, digits and - . _ ~ as %XX, so a name
    // with a space, '&' or '#' stays the one value it is.
    static std::string UrlEncode(std::string_view value);

    static void Quit();  // ends the run at the end of the frame
    static bool QuitRequested();
    static void ResetForTests();
};

class Vibration {
public:
    static void Vibrate();
    static int Count();
    static void ResetCount();
};

}  // namespace engine
