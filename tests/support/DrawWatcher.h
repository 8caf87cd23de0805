#pragma once
// A front end that only looks: it sees the scene at the moment a window would draw it (step 8),
// so a test can record what was on screen on each frame.
#include <functional>

#include "platform/Engine.h"

struct DrawWatcher : engine::FrontEnd {
    std::function<void(engine::Scene&)> draw;
    void PollInput(engine::Engine&) override {}
    void BeginDraw(engine::Scene& scene) override
    {
        if (draw) draw(scene);
    }
    void EndDraw(engine::Scene&) override {}
};
