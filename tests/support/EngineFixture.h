#pragma once
// A headless engine for tests: a build list of builders written in the test, fixed frame lengths,
// preferences in memory.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/Engine.h"
#include "platform/Input.h"
#include "platform/Preferences.h"
#include "platform/Scene.h"
#include "platform/SceneObject.h"
#include "platform/Time.h"
#include "platform/Ui.h"

class EngineFixture : public ::testing::Test {
protected:
    using Builder = std::function<void(engine::Scene&)>;

    void Boot(std::vector<Builder> builders, int first = 0)
    {
        std::vector<engine::SceneEntry> list;
        for (size_t i = 0; i < builders.size(); ++i)
            list.push_back({"Scene" + std::to_string(i), builders[i]});
        BootList(std::move(list), first);
    }
    void BootList(std::vector<engine::SceneEntry> list, int first = 0)
    {
        engine.reset();
        engine::Preferences::OpenInMemory();
        engine::Input::Reset();
        engine = std::make_unique<engine::Engine>(std::move(list));
        ASSERT_TRUE(engine->Start(first));
    }
    void Frames(int count, float seconds = 0.25f)
    {
        for (int i = 0; i < count; ++i) engine->Step(seconds);
    }
    // Steps until pred holds; returns the frames it took, or -1 after limit frames.
    int FramesUntil(const std::function<bool()>& pred, float seconds, int limit)
    {
        for (int i = 1; i <= limit; ++i) {
            engine->Step(seconds);
            if (pred()) return i;
        }
        return -1;
    }
    engine::Scene& scene() { return engine->ActiveScene(); }
    // Whether the object at path shows. A missing object fails the test rather than reading as
    // hidden: a renamed panel must not pass for a closed one.
    bool Active(const std::string& path)
    {
        engine::SceneObject* o = scene().Find(path);
        EXPECT_NE(o, nullptr) << "no object at " << path;
        return o && o->activeInHierarchy();
    }
    std::string Label(const std::string& path)
    {
        engine::SceneObject* o = scene().Find(path);
        engine::Text* t = o ? o->GetComponent<engine::Text>() : nullptr;
        EXPECT_NE(t, nullptr) << "no label at " << path;
        return t ? t->text : "";
    }
    // A press and release at the centre of the button at path, the way a finger clicks it: false
    // when there is no such button or it did not take the click (covered, disabled, inactive).
    bool PressAndRelease(const std::string& path)
    {
        engine::SceneObject* o = scene().Find(path);
        auto* b = o ? o->GetComponent<engine::Button>() : nullptr;
        auto* rect = o ? o->GetComponent<engine::UiRect>() : nullptr;
        if (!b || !rect) return false;
        const engine::Vector2 centre = rect->CanvasRect().Center();
        if (engine::PointerEvents::WidgetAt(scene(), centre) != b) return false;
        engine::PointerEvents& pointer = engine->pointers();
        return pointer.Press(scene(), engine::kMousePointer, centre) &&
               pointer.Release(scene(), engine::kMousePointer, centre);
    }
    void TearDown() override
    {
        engine.reset();
        engine::Time::Reset();
    }

    std::unique_ptr<engine::Engine> engine;
};
