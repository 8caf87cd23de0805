/*
 * Fills menu panels that already exist with what depends on the game's data: bus names and stats,
 * unlock hints, level names and time limits, page arrows and a coin total. Each builder creates
 * the widgets, adds a component to the object it fills and hands that component pointers to the
 * widgets it has to update later. Bus and level details come from GameContent by way of
 * MenuContent, which is asked while building; numbered names stand in when it returns null.
 */
#include "scenes/MenuDetails.h"

#include <string>

#include "core/AppConstants.h"
#include "core/TimeFormat.h"
#include "garage/LevelCardInfo.h"
#include "garage/LevelPager.h"
#include "garage/LevelSelection.h"
#include "garage/SelectionMenu.h"
#include "gameplay/LevelComplete.h"
#include "platform/Log.h"
#include "scenes/GameContent.h"
#include "scenes/UiBuilder.h"
#include "ui/CoinLabel.h"

using namespace ui_build;

// An empty string from Load means success. Nothing here remembers a failure, so a later call that
// still finds no current content tries the load and logs again; one bus card asks once for the
// stats and once for each name.
const GameContent* MenuContent()
{
    if (const GameContent* content = GameContent::Current()) return content;
    if (const std::string error = GameContent::Load(); !error.empty()) {
        engine::Log::Error(error + "; the menus show buses and levels by number only");
        return nullptr;
    }
    return GameContent::Current();
}

std::string BusName(int n)
{
    const GameContent* content = MenuContent();
    // Bus numbers start at 1, so bus 3 reads vehicles[2]. A number outside the list, an empty name
    // and absent content all end in the numbered form, so the result is never blank.
    if (content && n >= 1 && n <= static_cast<int>(content->vehicles.size()) &&
        !content->vehicles[static_cast<size_t>(n - 1)].name.empty())
        return content->vehicles[static_cast<size_t>(n - 1)].name;
    return "Bus " + std::to_string(n);
}

// --- Bus cards ---

namespace {

std::string UnlockText(int vehicleNumber)
{
    // A result of 0 means that no level awards the bus; it fails the test and leads to the fixed
    // texts below.
    if (const int level = LevelComplete::LevelThatUnlocks(vehicleNumber))
        return "Complete level " + std::to_string(level);
    // Bus 2 is available from the first run; the last two are never won by driving.
    return vehicleNumber <= 2 ? "Locked" : "Sold in the bus store";
}

}  // namespace

void AddBusCard(SceneObject& panel, BusInfo::Follows follows, SelectionMenu* showcase, Vector2 position, Vector2 anchor,
                engine::Button& play, SceneObject& lock)
{
    // The height is 64 for the name plus four rows of 34, 200 in all, with the rows at -60, -94,
    // -128 and -162. Another stat needs the height, the labels and the loop changed together.
    constexpr float kWidth = 420, kRow = 34;
    SceneObject& card = MakeRect(panel, "BusCard", position, {kWidth, 64 + 4 * kRow}, anchor);
    MakeImage(card, "Background", {0, 0}, {kWidth, 64 + 4 * kRow}, palette::kPanel, kCenter,
              engine::Image::Shape::RoundedRectangle);
    auto& info = card.AddComponent<BusInfo>();
    info.follows = follows;
    info.showcase = showcase;
    auto& name = MakeText(card, "Name", "", {0, -8}, {kWidth - 40, 46}, 32, palette::kPrimary, kTop);
    name.bold = true;
    info.nameText = &name;

    const char* labels[4] = {"Top speed", "Acceleration", "Handling", "Capacity"};
    for (int i = 0; i < 4; ++i) {
        const float y = -60.0f - kRow * static_cast<float>(i);
        SceneObject& row = MakeRect(card, std::string("Stat") + std::to_string(i + 1), {0, y}, {kWidth - 40, kRow}, kTop);
        MakeText(row, "Label", labels[i], {0, 0}, {150, kRow}, 18, palette::kMuted, kLeft, engine::Text::Align::Left);
        MakeImage(row, "Track", {0, 0}, {210, 12}, palette::kDim, kRight, engine::Image::Shape::RoundedRectangle);
        // Same place and size as the track and made after it, so it draws on top and the track
        // shows wherever the bar is not filled.
        auto& bar = MakeImage(row, "Bar", {0, 0}, {210, 12}, palette::kGood, kRight);
        bar.fillMethod = engine::Image::FillMethod::Horizontal;
        info.bars[static_cast<size_t>(i)] = &bar;
    }

    if (const GameContent* content = MenuContent()) info.stats = content->vehicleStats;
    // Both lists grow together, so index n - 1 in each belongs to bus n.
    for (int n = 1; n <= prefs::kVehicleCount; ++n) {
        info.names.push_back(BusName(n));
        info.unlockTexts.push_back(UnlockText(n));
    }
    // Beside the lock's icon, under its "LOCKED".
    info.unlockText = &MakeText(lock, "Unlock", "", {40, -20}, {300, 34}, 22, palette::kText);
    if (auto* image = play.object().GetComponent<engine::Image>()) {
        // The colour is taken now, as the one to restore after greying, so the button must have
        // its final colour before the card is added.
        info.playButton = image;
        info.playColor = image->color;
    }
}

// --- Level strip ---

void AddLevelCardTexts(SceneObject& button, int level)
{
    const GameContent* content = MenuContent();
    // Level 1 is levels[0]. A number out of range or absent content gives null, and the card then
    // shows the numbered name and a limit of 0.
    const LevelRecord* record = content && level >= 1 && level <= static_cast<int>(content->levels.size())
                                    ? &content->levels[static_cast<size_t>(level - 1)]
                                    : nullptr;
    MakeText(button, "Name", record ? record->name : "Level " + std::to_string(level), {0, -22}, {240, 40}, 28,
             palette::kText, kTop)
        .bold = true;
    const float limit = record ? record->LevelTime : 0.0f;
    MakeText(button, "TimeLimit", "Time limit " + MinutesSecondsText(limit), {0, -52}, {320, 30}, 22, palette::kText);
    auto& card = button.AddComponent<LevelCardInfo>();
    card.level = level;
    card.levelTime = limit;
    card.bestTime = &MakeText(button, "BestTime", "", {0, -84}, {320, 30}, 22, palette::kMuted);
}

void AddLevelPager(SceneObject& panel, LevelSelection& strip)
{
    auto& pager = panel.AddComponent<LevelPager>();
    pager.strip = &strip;
    // Both arrows use the vertical offset -10 that BuildLevelSelectionPanel gives the strip, so
    // move them together.
    pager.previousButton = &MakeButton(panel, "PreviousButton", "", {40, -10}, {100, 120}, palette::kSecondary,
                                       engine::Listener(pager, &LevelPager::OnPreviousButton), kLeft, "arrow_left");
    pager.nextButton = &MakeButton(panel, "NextButton", "", {-40, -10}, {100, 120}, palette::kSecondary,
                                   engine::Listener(pager, &LevelPager::OnNextButton), kRight, "arrow_right");
    pager.dotColor = palette::kDim;
    pager.currentDotColor = palette::kPrimary;
    // pageCount is read only while building, so it must be final before this call. Each dot gets
    // 30 units: ten pages make a row 300 wide, with dots at 15, 45 and so on up to 285.
    SceneObject& dots = MakeRect(panel, "PageDots", {0, 118}, {30.0f * static_cast<float>(strip.pageCount), 24}, kBottom);
    for (int i = 0; i < strip.pageCount; ++i)
        pager.dots.emplace_back(&MakeImage(dots, "Dot" + std::to_string(i + 1),
                                           {15.0f + 30.0f * static_cast<float>(i), 0}, {16, 16}, palette::kDim, kLeft,
                                           engine::Image::Shape::Circle));
}

// --- Top bar ---

void AddTopBarCoins(SceneObject& bar)
{
    // The star total in the same bar starts at 76 and is 80 wide, ending at 156; the icon follows
    // at 160 and, being 44 wide, leaves the amount to start at 212.
    MakeImage(bar, "CoinIcon", {160, 0}, {44, 44}, palette::kPrimary, kLeft, engine::Image::Shape::Icon, "coin");
    auto& coins = bar.AddComponent<CoinLabel>();
    coins.label = &MakeText(bar, "Coins", "0", {212, 0}, {100, 60}, 36, palette::kText, kLeft, engine::Text::Align::Left);
}
