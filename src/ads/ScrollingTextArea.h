#pragma once
// The time-stamped text console of the diagnostic screens: a semi-transparent strip along the
// bottom of the screen that scrolls to its newest line whenever one is added. Its text only grows;
// drawing lays out only the lines in view, so a long session costs no more per frame than a short one.
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/Component.h"
#include "platform/Gui.h"
#include "platform/Math.h"
#include "platform/Ui.h"

class ScrollingTextArea : public engine::Behaviour {
public:
    engine::Vector2 scrollPosition;
    engine::GuiText text;
    int height = 260;
    int xPadding = 10;
    int yPadding = 10;
    std::shared_ptr<engine::GuiTexture> consoleBackgroundTexture;
    engine::GuiStyle consoleTextStyle;
    engine::GuiStyle consoleBackgroundStyle;

    void OnCreate() override;
    void OnGui() override;
    // Where the log is drawn (canvas units, origin bottom left): along the bottom, its bottom edge
    // lifted above a banner shown there so the newest lines stay readable.
    engine::Rect LogArea() const;
    // The only way text enters the console: one entry, stamped with the UTC time. Each entry also
    // goes to the log, so scripts can wait for it.
    void Append(std::string_view append, bool newline);

    // "[hh:mm:ss] " of a UTC time.
    static std::string Stamp(std::time_t utc);
    // The clock the stamps read; tests set a fixed one.
    static inline std::function<std::time_t()> utcNow = [] { return std::time(nullptr); };
};
