/*
 * Probes the location service in a coroutine, so waiting for it spans frames instead of blocking
 * the game. OnStart launches Probe, which starts the service, polls its status and ends in a
 * timeout, a failure or a fix. Each outcome is reported through Append.
 */
#include "diagnostics/TestLocationService.h"

#include <cstdint>

#include "platform/LocationService.h"
#include "platform/Log.h"

using engine::LocationService;
using engine::LocationStatus;

void TestLocationService::OnStart() { StartRoutine(Probe()); }

void TestLocationService::Append(const std::string& line)
{
    // Without a console the line is dropped and the probe carries on.
    if (ScrollingTextArea* c = console.Get()) c->Append(line, true);
}

engine::Routine TestLocationService::Probe()
{
    engine::Log::Info("location service start");
    Append("Starting location service");
    LocationService::Start();
    std::int32_t maxWait = 20;
    // Each pass waits one second, so a service that never settles writes the waiting line twenty
    // times and leaves maxWait at 0. One that settles after five waits leaves 15.
    while (LocationService::status() == LocationStatus::Initializing && maxWait >= 1) {
        Append("still initializing location");
        co_await engine::WaitSeconds{1.0f};
        --maxWait;
    }
    // Still initialising with no polls left, or settled only once none were left: both time out.
    if (maxWait < 1) {
        Append("Location Timed out");
        co_return;
    }
    // Leaving the initialising state does not mean success, so failure is ruled out before the
    // data is read.
    if (LocationService::status() == LocationStatus::Failed) {
        Append("Unable to determine device location");  // the service is left on
        co_return;
    }
    Append("Location: " + NumberText(LocationService::lastData().latitude) + " " +
           NumberText(LocationService::lastData().longitude) + " " + NumberText(LocationService::lastData().altitude) +
           " " + NumberText(LocationService::lastData().horizontalAccuracy) + " " +
           NumberText(LocationService::lastData().timestamp));
    // The ad manager is optional. It takes the values in another order than the console line, with
    // both accuracies before the altitude.
    if (AdManager* m = adManager.Get())
        m->UpdateLocation(LocationService::lastData().latitude, LocationService::lastData().longitude,
                          LocationService::lastData().horizontalAccuracy, LocationService::lastData().verticalAccuracy,
                          LocationService::lastData().altitude, LocationService::lastData().timestamp);
    LocationService::Stop();
}
