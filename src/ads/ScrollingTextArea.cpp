/*
 * Collects stamped entries in one growing text and draws it in a scrolling strip. Append only
 * changes the text and the scroll target; OnGui measures and draws later, using the styles that
 * OnCreate prepares. LogArea works from the bottom edge up, and OnGui converts its result to the
 * GUI's top-down coordinates.
 */
#include "ads/ScrollingTextArea.h"

#include <algorithm>
#include <cstdio>
#include <limits>

#include "platform/AdMediation.h"
#include "platform/Log.h"

void ScrollingTextArea::OnCreate()
{
    consoleBackgroundTexture = std::make_shared<engine::GuiTexture>(1, 1);
    consoleBackgroundTexture->SetPixel(0, 0, engine::Color(0, 0, 0, 0.7f));
    consoleBackgroundTexture->Apply();
    consoleTextStyle.fontSize = 28;
    consoleTextStyle.textColor = engine::Color::White();
    consoleTextStyle.richText = true;
    consoleBackgroundStyle.background = consoleBackgroundTexture;
}

std::string ScrollingTextArea::Stamp(std::time_t utc)
{
    // gmtime_r fills this local struct instead of a shared static one. A stamp such as "[09:05:07]
    // " takes 11 characters plus the terminator, within the 16 bytes.
    std::tm parts{};
    gmtime_r(&utc, &parts);
    char out[16];
    std::snprintf(out, sizeof out, "[%02d:%02d:%02d] ", parts.tm_hour, parts.tm_min, parts.tm_sec);
    return out;
}

void ScrollingTextArea::Append(std::string_view append, bool newline)
{
    if (newline && !text.empty()) text.Append("\n");
    text.Append(Stamp(utcNow()));
    text.Append(append);
    // Infinity asks for the end without knowing the text's height; OnGui then stores the position
    // BeginScrollView returns.
    scrollPosition = {0, std::numeric_limits<float>::infinity()};
    engine::Log::Info("Console: " + std::string(append));
}

engine::Rect ScrollingTextArea::LogArea() const
{
    const engine::Vector2 screen = engine::Gui::ScreenSize();
    const float pad = static_cast<float>(yPadding);
    const float top = pad + static_cast<float>(height);  // from the bottom edge
    float bottom = pad;
    // The top stays put (the controls above own the space there); the log gives up the strip.
    if (engine::AdMediation::BannerVisible()) {
        const engine::Rect banner = engine::AdMediation::BannerRect();
        // With the default sizes the log spans 10 to 270. A banner from 0 to 50 lifts the bottom
        // to 60, leaving 210; min keeps the height from going negative.
        if (banner.y < top && banner.y + banner.height > bottom) bottom = std::min(top, banner.y + banner.height + pad);
    }
    return {static_cast<float>(xPadding), bottom, screen.x - 2.0f * static_cast<float>(xPadding), top - bottom};
}

void ScrollingTextArea::OnGui()
{
    using engine::Gui;
    const engine::Vector2 screen = Gui::ScreenSize();
    engine::GuiSkin& skin = Gui::skin();
    skin.verticalScrollbar.fixedWidth = skin.verticalScrollbarThumb.fixedWidth = 0.05f * screen.x;
    skin.horizontalScrollbar.fixedHeight = skin.horizontalScrollbarThumb.fixedHeight = 0.035f * screen.x;

    const engine::Rect area = LogArea();
    const float w = area.width;
    const float h = area.height;
    // Flips the vertical axis: on a screen 720 high, an area at 10 with height 260 starts 450 from
    // the top.
    Gui::BeginGroup({area.x, screen.y - area.y - h, w, h}, consoleBackgroundStyle);
    const engine::Vector2 content = Gui::CalcSize(text, consoleTextStyle);
    scrollPosition = Gui::BeginScrollView({0, 0, w, h}, scrollPosition, {0, 0, content.x, content.y},
                                          /*alwaysShowHorizontal=*/false, /*alwaysShowVertical=*/true);
    Gui::Label({0, 0, content.x, content.y}, text, consoleTextStyle);
    Gui::EndScrollView();
    Gui::EndGroup();
}
