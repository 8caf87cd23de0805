/*
 * Asks X11 directly about an SDL window, through the display and window handles SDL exposes. Under
 * another video system there is no size, a window manager is assumed and no resize is reported.
 * ListenForNativeResizes must run before NativeResized can see anything, since SDL leaves these
 * system events off by default.
 */
#include "render/NativeWindow.h"

#include <SDL_syswm.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace render {

namespace {

struct X11Window {
    Display* display = nullptr;
    ::Window window = 0;
};

std::optional<X11Window> X11Of(SDL_Window* window)
{
    SDL_SysWMinfo info;
    // SDL reads this version to check the struct's layout, so it must be set before the query.
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return std::nullopt;
    return X11Window{info.info.x11.display, info.info.x11.window};
}

}  // namespace

std::optional<NativeSize> NativeWindowSize(SDL_Window* window)
{
    const auto x = X11Of(window);
    if (!x) return std::nullopt;
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(x->display, x->window, &attributes)) return std::nullopt;
    return NativeSize{attributes.width, attributes.height};
}

bool WindowManagerRunning(SDL_Window* window)
{
    const auto x = X11Of(window);
    if (!x) return true;
    // A window manager that follows the desktop conventions names itself on the root window.
    const Atom check = XInternAtom(x->display, "_NET_SUPPORTING_WM_CHECK", True);
    // The lookup does not create the atom, so None means no client has ever used the name.
    if (check == None) return false;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    const int status = XGetWindowProperty(x->display, DefaultRootWindow(x->display), check, 0, 1, False, XA_WINDOW, &type,
                                          &format, &count, &after, &data);
    // A missing property still returns Success, with type None and count 0, so status alone proves
    // nothing.
    const bool named = status == Success && type == XA_WINDOW && count == 1;
    if (data) XFree(data);
    return named;
}

void ListenForNativeResizes(SDL_Window* window)
{
    if (X11Of(window)) SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
}

bool NativeResized(const SDL_Event& e, SDL_Window* window)
{
    if (e.type != SDL_SYSWMEVENT || !e.syswm.msg || e.syswm.msg->subsystem != SDL_SYSWM_X11) return false;
    const XEvent& x = e.syswm.msg->msg.x11.event;
    // X also sends ConfigureNotify for moves and restacking, so true means the size may have
    // changed.
    if (x.type != ConfigureNotify) return false;
    const auto ours = X11Of(window);
    return ours && x.xconfigure.window == ours->window;
}

}  // namespace render
