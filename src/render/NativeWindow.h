#pragma once
// What the windowing system itself says of our window, where SDL's idea of it can be wrong. SDL
// takes a fullscreen request as granted and reports the display's size at once; on an X server
// with no window manager nobody acts on the request, the window keeps its size, and a frame drawn
// at SDL's size is cropped for good. Off X11 (offscreen, Wayland, phones) SDL is the only source.
#include <SDL.h>

#include <optional>

namespace render {

struct NativeSize {
    int width = 0, height = 0;  // the windowing system's units (X: pixels)
};

// None where the windowing system cannot be asked past SDL.
std::optional<NativeSize> NativeWindowSize(SDL_Window* window);
// False on an X server that runs no window manager, so a fullscreen request would go unanswered.
bool WindowManagerRunning(SDL_Window* window);
// Asks SDL to pass on the windowing system's own events where NativeResized can read them.
void ListenForNativeResizes(SDL_Window* window);
// True for a system event (SDL_SYSWMEVENT) saying this window changed size: with a window
// manager that resizes late, SDL drops the matching event once it has taken the new size as given.
bool NativeResized(const SDL_Event& e, SDL_Window* window);

}  // namespace render
