/*
 * Turns touch and mouse input into strokes and passes those that count as swipes to the listeners.
 * SwipeDetector measures a stroke from press to release and hands it to Swipe::Report, which tests
 * it against the settings, counts it and calls the listeners in turn. Listeners, count and
 * settings live in one registry that the static methods share.
 */
#include "platform/Swipe.h"

#include <algorithm>
#include <vector>

#include "platform/Input.h"
#include "platform/Time.h"

namespace engine {

namespace {
struct Registry {
    struct Entry {
        int id;
        Swipe::Listener fn;
    };
    std::vector<Entry> listeners;
    int nextId = 1;
    int swipes = 0;
    SwipeSettings settings;
};
Registry& R()
{
    static Registry r;
    return r;
}
}  // namespace

// Ids rise from 1 and are not reused until ResetForTests starts them over.
int Swipe::AddListener(Listener listener)
{
    const int id = R().nextId++;
    R().listeners.push_back({id, std::move(listener)});
    return id;
}

void Swipe::RemoveListener(int id)
{
    auto& l = R().listeners;
    l.erase(std::remove_if(l.begin(), l.end(), [id](const Registry::Entry& e) { return e.id == id; }), l.end());
}

int Swipe::ListenerCount() { return static_cast<int>(R().listeners.size()); }
SwipeSettings& Swipe::Settings() { return R().settings; }

// Both limits are inclusive: with the defaults, a movement of (48, 64) is 80 long and counts at
// exactly 1 second, but not at 1.1.
bool Swipe::IsSwipe(const Vector2& movement, float seconds)
{
    const SwipeSettings& s = R().settings;
    return movement.Magnitude() >= s.minDistance && seconds <= s.maxDurationSeconds;
}

bool Swipe::Report(const Vector2& movement, float seconds)
{
    if (!IsSwipe(movement, seconds)) return false;
    ++R().swipes;
    // A listener may remove itself or add another (a screen that hides on a swipe); walk a copy
    // and skip the ones removed meanwhile.
    const auto snapshot = R().listeners;
    // A listener added during this loop is not in the copy and first hears the next swipe.
    for (const auto& entry : snapshot) {
        const auto& live = R().listeners;
        if (std::any_of(live.begin(), live.end(), [&](const Registry::Entry& e) { return e.id == entry.id; }))
            entry.fn(movement);
    }
    return true;
}

int Swipe::SwipeCount() { return R().swipes; }

void Swipe::ResetForTests() { R() = Registry{}; }

void SwipeDetector::OnUpdate()
{
    const double now = Time::unscaledNow;
    if (Input::touchCount() > 0) {
        // Only the finger that started the stroke ends it; a second finger is ignored.
        for (int i = 0; i < Input::touchCount(); ++i) {
            const Touch t = Input::GetTouch(i);
            if (!touch.open && t.phase == TouchPhase::Began) {
                touch = {true, t.position, now};
                fingerId = t.fingerId;
            } else if (touch.open && t.fingerId == fingerId) {
                if (t.phase == TouchPhase::Ended) {
                    touch.open = false;
                    Swipe::Report(t.position - touch.start, static_cast<float>(now - touch.startTime));
                } else if (t.phase == TouchPhase::Canceled) {
                    touch.open = false;
                }
            }
        }
        // Touches take over from the mouse: a press already open is dropped unreported.
        mouse.open = false;
        return;
    }
    // With no touches left, a stroke whose end was not seen is dropped.
    touch.open = false;
    if (Input::GetMouseButtonDown(0)) mouse = {true, Input::mousePosition(), now};
    if (mouse.open && Input::GetMouseButtonUp(0)) {
        mouse.open = false;
        Swipe::Report(Input::mousePosition() - mouse.start, static_cast<float>(now - mouse.startTime));
    }
}

// Without this, a release after re-enabling could be measured from the old start.
void SwipeDetector::OnDisable()
{
    touch.open = false;
    mouse.open = false;
}

}  // namespace engine
