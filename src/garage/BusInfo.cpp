/*
 * Refreshes the bus panel each frame from a single vehicle number, taken from the grid's shared
 * choice or the showcase's index. That number picks the name, figures and unlock text, and the
 * matching screen's rule decides whether Play is greyed.
 */
#include "garage/BusInfo.h"

#include "garage/CarSelection.h"
#include "garage/SelectionMenu.h"

int BusInfo::VehicleNumber() const
{
    if (follows == Follows::Grid) return CarSelection::carNumber;
    const SelectionMenu* menu = showcase.Get();
    return menu ? menu->vehicleIndex + 1 : 1;
}

bool BusInfo::Available() const
{
    const int n = VehicleNumber();
    return follows == Follows::Grid ? CarSelection::IsCarAvailable(n) : SelectionMenu::IsVehicleAvailable(n);
}

void BusInfo::OnUpdate()
{
    const int n = VehicleNumber();
    // The grid's number starts at 0; mapping anything below 1 to names.size() makes the name fall
    // back to "Bus 0" instead of wrapping the index.
    const size_t i = n >= 1 ? static_cast<size_t>(n - 1) : names.size();
    if (engine::Text* t = nameText.Get()) t->text = i < names.size() ? names[i] : "Bus " + std::to_string(n);
    const VehicleStats s = i < stats.size() ? stats[i] : VehicleStats{};
    const float values[4] = {s.topSpeed, s.acceleration, s.handling, s.capacity};
    for (size_t b = 0; b < bars.size(); ++b)
        if (engine::Image* bar = bars[b].Get()) bar->SetFillAmount(values[b]);
    const bool available = Available();
    if (engine::Text* t = unlockText.Get()) t->text = available || i >= unlockTexts.size() ? "" : unlockTexts[i];
    if (engine::Image* play = playButton.Get()) {
        // Weighted brightness, then darkened to 60 %: pure red gives 0.3 and ends as 0.18 in each
        // channel.
        const float grey = 0.3f * playColor.r + 0.59f * playColor.g + 0.11f * playColor.b;
        play->color = available ? playColor : engine::Color(grey * 0.6f, grey * 0.6f, grey * 0.6f, playColor.a);
    }
}
