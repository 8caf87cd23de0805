// The engine layer's promises: lifecycle order, frame order, routines and their owners, deferred
// removal, scene loads. Each test builds a small scene in code and steps fixed-length frames.
#include <gtest/gtest.h>

#include "platform/Handle.h"
#include "platform/Log.h"
#include "platform/Routine.h"
#include "platform/SceneManager.h"
#include "support/EngineFixture.h"

using namespace engine;

namespace {

// Where the probes write. While it is null Note does nothing, so Probe also works in fixtures that
// keep no journal.
std::vector<std::string>* journal = nullptr;
void Note(const std::string& s)
{
    if (journal) journal->push_back(s);
}

// Writes a line such as "A.update" for every lifecycle call it receives. The hooks let a test act
// from inside a phase, and each runs after its line is written, so whatever the hook causes comes
// later in the journal.
class Probe : public Behaviour {
public:
    std::string id;
    std::function<void(Probe&)> onUpdate, onStart, onCreate;
    explicit Probe(std::string name = "") : id(std::move(name)) {}
    void OnCreate() override
    {
        Note(id + ".create");
        if (onCreate) onCreate(*this);
    }
    void OnEnable() override { Note(id + ".enable"); }
    void OnStart() override
    {
        Note(id + ".start");
        if (onStart) onStart(*this);
    }
    void OnUpdate() override
    {
        Note(id + ".update");
        if (onUpdate) onUpdate(*this);
    }
    void OnLateUpdate() override { Note(id + ".late"); }
    void OnDisable() override { Note(id + ".disable"); }
    void OnDestroy() override { Note(id + ".destroy"); }
};

class Journaled : public EngineFixture {
protected:
    std::vector<std::string> lines;
    void SetUp() override { journal = &lines; }
    // The base runs first because tearing down the scene can still call Note, which needs the
    // lines alive. The pointer is cleared afterwards so that it does not outlive them.
    void TearDown() override
    {
        EngineFixture::TearDown();
        journal = nullptr;
    }
    // Returns npos when the line is missing. That is the largest size_t, so on the left of
    // EXPECT_LT a call that never happened fails the test.
    size_t IndexOf(const std::string& s) const
    {
        auto it = std::find(lines.begin(), lines.end(), s);
        return it == lines.end() ? std::string::npos : static_cast<size_t>(it - lines.begin());
    }
};

}  // namespace

TEST_F(Journaled, SceneLoadCreatesAndEnablesEveryObjectInHierarchyOrderBeforeAnyStart)
{
    Boot({[](Scene& s) {
        SceneObject& a = s.CreateObject("A");
        a.AddComponent<Probe>("A");
        SceneObject& b = s.CreateObject("B", &a);
        b.AddComponent<Probe>("B");
        SceneObject& off = s.CreateObject("Off");
        off.AddComponent<Probe>("Off");
        // An object that is inactive when the scene is built gets no call at all, so "Off" appears
        // in neither list.
        off.SetActive(false);
        s.CreateObject("C").AddComponent<Probe>("C");
    }});
    EXPECT_EQ(lines, (std::vector<std::string>{"A.create", "A.enable", "B.create", "B.enable", "C.create", "C.enable"}));
    lines.clear();
    Frames(1);
    // Each phase runs over all objects before the next one begins; A is not started, updated and
    // late-updated in one go.
    EXPECT_EQ(lines, (std::vector<std::string>{"A.start", "B.start", "C.start", "A.update", "B.update", "C.update",
                                               "A.late", "B.late", "C.late"}));
}

TEST_F(Journaled, ActivationInsideAFrameRunsCreateAndEnableInsideTheCall)
{
    // Declared outside the scene builder because the hooks use it in later frames, when the
    // builder has long returned.
    Handle<SceneObject> late;
    Boot({[&](Scene& s) {
        SceneObject& hidden = s.CreateObject("Hidden");
        hidden.AddComponent<Probe>("H");
        hidden.SetActive(false);
        late = &hidden;
        auto& activator = s.CreateObject("Activator").AddComponent<Probe>("X");
        activator.onUpdate = [&](Probe&) {
            // Makes the activation happen once; on later frames the object is already active.
            if (!late->activeSelf()) {
                Note("before");
                late->SetActive(true);
                Note("after");
            }
        };
    }});
    Frames(1);
    // The four lines must follow each other directly. Had create and enable been put off, "after"
    // would come right behind "before".
    const size_t before = IndexOf("before");
    ASSERT_NE(before, std::string::npos);
    EXPECT_EQ(lines[before + 1], "H.create");
    EXPECT_EQ(lines[before + 2], "H.enable");
    EXPECT_EQ(lines[before + 3], "after");
    EXPECT_EQ(IndexOf("H.start"), std::string::npos) << "activated during OnUpdate: starts next frame";
    lines.clear();
    Frames(1);
    EXPECT_LT(IndexOf("H.start"), IndexOf("H.update"));
    EXPECT_LT(IndexOf("H.start"), IndexOf("X.update"));
}

TEST_F(Journaled, ObjectActivatedByAnOnStartStartsInTheSamePassBeforeUpdates)
{
    Handle<SceneObject> late;
    Boot({[&](Scene& s) {
        SceneObject& hidden = s.CreateObject("Hidden");
        hidden.AddComponent<Probe>("H");
        hidden.SetActive(false);
        late = &hidden;
        // Hidden comes first in the scene and was passed over while inactive, so the pass has to
        // pick it up after Starter switches it on.
        s.CreateObject("Starter").AddComponent<Probe>("S").onStart = [&](Probe&) { late->SetActive(true); };
    }});
    lines.clear();
    Frames(1);
    EXPECT_LT(IndexOf("H.start"), IndexOf("S.update"));
    EXPECT_LT(IndexOf("H.start"), IndexOf("H.update"));
}

TEST_F(Journaled, RemovalIsDeferredToTheEndOfTheFrameAndSkipsNobody)
{
    Handle<SceneObject> victim;
    Handle<Probe> victimProbe;
    bool kill = false;
    Boot({[&](Scene& s) {
        auto& killer = s.CreateObject("Killer").AddComponent<Probe>("K");
        // The handle gives null once the object is gone, so the hook can go on running. The flag
        // holds it back for one frame, so that everything has started before the removal.
        killer.onUpdate = [&](Probe& p) {
            if (SceneObject* v = victim.Get(); v && kill) p.scene().Destroy(*v);
        };
        SceneObject& v = s.CreateObject("Victim");
        victimProbe = &v.AddComponent<Probe>("V");
        victim = &v;
        s.CreateObject("After").AddComponent<Probe>("After");
    }});
    Frames(1);  // starts
    lines.clear();
    kill = true;
    Frames(1);
    // The destroyed object is still whole during the frame; After is not skipped.
    EXPECT_NE(IndexOf("After.update"), std::string::npos);
    // Removal waits until the late updates are over, and disable still comes before destroy.
    EXPECT_LT(IndexOf("K.late"), IndexOf("V.disable"));
    EXPECT_LT(IndexOf("V.disable"), IndexOf("V.destroy"));
    EXPECT_FALSE(victim);
    // The handle to the component goes empty together with the one to its object.
    EXPECT_FALSE(victimProbe);
    EXPECT_TRUE(victim.IsDestroyed());
    EXPECT_EQ(scene().Find("Victim"), nullptr);
}

// The bus owns the routine although the walker started it, so switching off the bus is enough to
// end it.
TEST_F(Journaled, DeactivatingTheObjectARoutineRunsOnStopsItEvenWhenAnotherStartedIt)
{
    int ticks = 0;
    Handle<SceneObject> bus;
    Boot({[&](Scene& s) {
        SceneObject& b = s.CreateObject("Bus");
        b.AddComponent<Probe>("Bus");
        bus = &b;
        s.CreateObject("Walker").AddComponent<Probe>("W").onStart = [&](Probe&) {
            // The walker's routine runs on the bus, as passengers' walks do.
            bus->GetComponent<Probe>()->StartRoutine([](int* counter) -> Routine {
                for (;;) {
                    co_await NextFrame{};
                    ++*counter;
                }
            }(&ticks));
        };
    }});
    Frames(3);
    // The first frame only starts the routine and takes it to its first wait; frames two and three
    // each add one tick.
    EXPECT_EQ(ticks, 2);
    bus->SetActive(false);
    bus->SetActive(true);
    Frames(3);
    EXPECT_EQ(ticks, 2) << "deactivation ends the routine for good";
}

TEST_F(Journaled, RemovedObjectIsGoneBeforeEndOfFrameRoutinesResume)
{
    // Starts as true, so the test also fails if the routine never resumes.
    bool sawIt = true;
    Handle<SceneObject> passenger;
    Boot({[&](Scene& s) {
        SceneObject& p = s.CreateObject("Passenger");
        p.tag = "Passenger";
        passenger = &p;
        auto& bus = s.CreateObject("Bus").AddComponent<Probe>("Bus");
        bus.onStart = [&](Probe& self) {
            self.scene().Destroy(*passenger);
            self.StartRoutine([](Probe* me, bool* saw) -> Routine {
                // The passenger is destroyed in the same frame, so the search after this wait sees
                // the scene once removals are done.
                co_await EndOfFrame{};
                *saw = me->scene().FindWithTag("Passenger") != nullptr;
            }(&self, &sawIt));
        };
    }});
    Frames(1);
    EXPECT_FALSE(sawIt);
}

TEST_F(Journaled, RoutineOfADeadMemberOwnerIsDroppedNotResumed)
{
    // Walk is a member coroutine and uses this after its wait. It is started on the bus, so the
    // bus lives on while the object the code belongs to is destroyed.
    struct Walker : Behaviour {
        int* steps = nullptr;
        Routine Walk()
        {
            // Even a wait of zero seconds gives up control, which leaves time for the removal
            // before the next line.
            co_await WaitSeconds{0};
            ++*steps;  // would touch a dead object if the routine survived it
        }
    };
    // The counter lives in the test and not in the walker, so it can still be read after the
    // walker is gone.
    int steps = 0;
    Handle<SceneObject> walkerObject;
    Boot({[&](Scene& s) {
        SceneObject& w = s.CreateObject("Walker");
        w.AddComponent<Walker>().steps = &steps;
        walkerObject = &w;
        s.CreateObject("Bus").AddComponent<Probe>("Bus").onStart = [&](Probe& self) {
            self.StartRoutine(walkerObject->GetComponent<Walker>()->Walk());
            self.scene().Destroy(*walkerObject);
        };
    }});
    Frames(3);
    EXPECT_EQ(steps, 0);
}

struct WaitCase {
    float timeScale;
    int expectedFrames;  // -1: never within 100 frames
};
class WaitSecondsTest : public EngineFixture, public ::testing::WithParamInterface<WaitCase> {};

TEST_P(WaitSecondsTest, ResumesAfterScaledTime)
{
    bool done = false;
    Boot({[&](Scene& s) {
        s.CreateObject("Waiter").AddComponent<Probe>("W").onStart = [&](Probe& self) {
            self.StartRoutine([](bool* flag) -> Routine {
                co_await WaitSeconds{1.0f};
                *flag = true;
            }(&done));
        };
    }});
    // The scale changes only after this frame, so the wait has begun before any frame is counted.
    Frames(1);  // start the routine
    Time::scale = GetParam().timeScale;
    EXPECT_EQ(FramesUntil([&] { return done; }, 0.25f, 100), GetParam().expectedFrames);
}
INSTANTIATE_TEST_SUITE_P(Scales, WaitSecondsTest,
                         ::testing::Values(WaitCase{1.0f, 4}, WaitCase{0.5f, 8}, WaitCase{0.2f, 20}, WaitCase{0.0f, -1}));

TEST_F(Journaled, OneSecondWaitAtSixtyFramesASecondTakesSixtyFrames)
{
    bool done = false;
    Boot({[&](Scene& s) {
        s.CreateObject("Waiter").AddComponent<Probe>("W").onStart = [&](Probe& self) {
            self.StartRoutine([](bool* flag) -> Routine {
                co_await WaitSeconds{1.0f};
                *flag = true;
            }(&done));
        };
    }});
    Frames(1, 1.0f / 60);
    // A sixtieth has no exact binary form, so sixty of them added up may miss 1 by a little. The
    // wait must still end on frame 60 and not slip to 61.
    EXPECT_EQ(FramesUntil([&] { return done; }, 1.0f / 60, 200), 60);
}

TEST_F(Journaled, ScheduledCallsRunInScaledTimeRepeatAndCancel)
{
    int once = 0, repeats = 0;
    Handle<Probe> owner;
    Boot({[&](Scene& s) {
        auto& p = s.CreateObject("Owner").AddComponent<Probe>("O");
        owner = &p;
        p.onStart = [&](Probe& self) {
            self.Schedule("Once", 1.0f, [&] { ++once; });
            // First call after 1 s, then one every 0.05 s, which is shorter than a frame.
            self.ScheduleRepeating("Fill", 1.0f, 0.05f, [&] { ++repeats; });
        };
    }});
    Frames(1);
    Frames(3);  // 0.75 s
    EXPECT_EQ(once, 0);
    EXPECT_TRUE(owner->IsScheduled("Once"));
    Frames(1);  // 1.0 s
    EXPECT_EQ(once, 1);
    EXPECT_EQ(repeats, 1);
    Frames(1);  // 1.25 s: catches up on the 0.05 s period
    // The calls due at 1.05, 1.10, 1.15, 1.20 and 1.25 s all run in this one frame: 1 + 5 = 6.
    EXPECT_EQ(repeats, 6);
    owner->CancelScheduled("Fill");
    Frames(2);
    EXPECT_EQ(repeats, 6);
    // A single call is no longer scheduled once it has run.
    EXPECT_FALSE(owner->IsScheduled("Once"));
}

TEST_F(Journaled, KeptObjectSurvivesLoadsAndUnknownSceneKeepsTheCurrentOne)
{
    Handle<SceneObject> keeper;
    Boot({[&](Scene& s) {
              SceneObject& k = s.CreateObject("Keeper");
              k.AddComponent<Probe>("K");
              s.KeepAcrossScenes(k);
              keeper = &k;
              s.CreateObject("Local").AddComponent<Probe>("L0");
          },
          [](Scene& s) { s.CreateObject("Second").AddComponent<Probe>("S1"); }});
    Frames(1);
    // The switch happens while the next frame is stepped, not inside this call.
    SceneManager::Load(1);
    Frames(1);
    EXPECT_EQ(SceneManager::GetActiveScene().buildIndex, 1);
    EXPECT_TRUE(keeper);
    EXPECT_EQ(scene().Find("Local"), nullptr);
    EXPECT_NE(scene().Find("Keeper"), nullptr);
    // The same object moved over; a copy made for the new scene would have logged a second create.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "K.create"), 1);

    Log::Capture capture;
    // Only indices 0 and 1 exist. Both a bad index and a bad name must leave scene 1 and its
    // objects in place.
    SceneManager::Load(7);
    SceneManager::Load("Nowhere");
    Frames(1);
    EXPECT_EQ(SceneManager::GetActiveScene().buildIndex, 1);
    EXPECT_TRUE(capture.Contains("Nowhere"));
    EXPECT_NE(scene().Find("Second"), nullptr);
}

TEST_F(Journaled, BackgroundLoadProgressRisesOverFramesThenSwitches)
{
    std::shared_ptr<LoadOperation> op;
    Boot({[&](Scene& s) { s.CreateObject("First"); }, [](Scene& s) { s.CreateObject("Second"); }});
    op = SceneManager::LoadInBackground(1);
    ASSERT_TRUE(op);
    std::vector<float> seen;
    // Progress is noted before each frame, so the first value is the one right after the request.
    // The limit of 20 keeps a load that never finishes from hanging the test.
    for (int i = 0; i < 20 && !op->isDone; ++i) {
        seen.push_back(op->progress);
        Frames(1);
    }
    ASSERT_TRUE(op->isDone);
    EXPECT_GE(seen.size(), 5u);
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    EXPECT_FLOAT_EQ(seen.front(), 0.0f);
    // No value seen before the switch goes above 0.9, so waiting for progress to reach 1 before
    // isDone is set would not work.
    EXPECT_LE(*std::max_element(seen.begin(), seen.end()), 0.9f);
    EXPECT_EQ(SceneManager::GetActiveScene().name, "Scene1");
    EXPECT_EQ(SceneManager::LoadInBackground("Missing"), nullptr);
}

TEST_F(Journaled, MessagesReachEveryHandlerAndNoReceiverIsFine)
{
    struct Receiver : Behaviour {
        int hits = 0;
        Vector3 last;
        Receiver()
        {
            // Handlers are registered by name in the constructor, so they can be reached before
            // any frame has run; this test never steps one.
            OnMessage("Ping", &Receiver::Ping);
            OnMessage("Move", &Receiver::Move);
        }
        void Ping() { ++hits; }
        void Move(const Vector3& v) { last = v; }
    };
    Handle<SceneObject> target;
    Boot({[&](Scene& s) {
        SceneObject& o = s.CreateObject("Target");
        o.AddComponent<Receiver>();
        // Two components of the same type on one object, so a send that stopped at the first
        // handler would leave the second with 0 hits.
        o.AddComponent<Receiver>();
        target = &o;
    }});
    EXPECT_TRUE(target->SendMessage("Ping"));
    EXPECT_TRUE(target->SendMessage("Move", Vector3{1, 2, 3}));
    // The result only says whether somebody handled the message; having no receiver is not an
    // error.
    EXPECT_FALSE(target->SendMessage("Nobody"));
    for (auto* r : target->GetComponents<Receiver>()) {
        EXPECT_EQ(r->hits, 1);
        EXPECT_EQ(r->last, (Vector3{1, 2, 3}));
    }
}
