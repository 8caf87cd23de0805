#pragma once
// The values a build supplies rather than the code: the store pages, the publisher, the privacy
// policy and the ad publisher id. They come from one file, assets/settings.json; a member that is
// missing keeps its built-in default, and a damaged file or member is named in one error line and
// replaced by the default, so a bad settings file never stops the game.
//
//   { "storeApplicationId": "com.example.bus", "publisherName": "Example Games",
//     "privacyPolicyUrl": "https://example.com/privacy", "adPublisherId": "<32 lower-case hex>",
//     "rateApplicationId": "com.example.bus", "storeWebDetailsUrl": "https://example.com/details?id=",
//     "ads": { "loadSeconds": 1.5, "failureRate": 0.1, "seed": 7, "networks": ["A", "B"], ... },
//     "location": { "status": "initialising:3", "latitude": 52.37, "longitude": 4.89, ... } }
// A damaged member of "ads" or "location" is named and keeps its default; the others still count.
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/AdMediation.h"
#include "platform/LocationService.h"

namespace engine {

struct BuildSettings {
    std::string storeApplicationId = "com.busdrive.citybus";
    std::string publisherName = "Busdrive Games";
    std::string privacyPolicyUrl = "https://busdrive.example.com/privacy";
    std::string adPublisherId = "5f1c7e2a9b3d4c6e8a0b1d2f3e4a5b6c";
    // The simple menu flow's rate page: the store's web details page, the application id appended.
    std::string rateApplicationId = "com.busdrive.citybus";
    std::string storeWebDetailsUrl = "https://store.busdrive.example.com/apps/details?id=";
    // The simulated ad-mediation SDK: load time, failure rate and its seed, ad lengths, networks.
    AdMediationSettings ads;
    // The simulated location service: what it settles on after starting, and its fixed fix.
    std::string location = "running";
    LocationFix locationFix{52.3676f, 4.9041f, 2.0f, 12.5f, 4.0f, 1767225600.0};
    LocationSimulation LocationSimulationOf() const;

    // The settings of this run: read from SettingsFile() on first use, then kept.
    static const BuildSettings& Get();
    // Reads a settings file; an absent file gives the defaults without complaint.
    static BuildSettings Load(const std::filesystem::path& file);
    static BuildSettings Parse(std::string_view text, std::string_view fileName);

    // $BUSDRIVE_ASSETS/settings.json, else assets/ beside the program or one folder up, else the
    // source tree's assets/ (a build run from its build folder).
    static std::filesystem::path SettingsFile();

    // Tests replace the run's settings, or drop them so the next Get reads the file again.
    static void SetForTests(const BuildSettings& settings);
    static void ResetForTests();
};

}  // namespace engine
