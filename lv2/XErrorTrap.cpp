// Swaps Xlib's error handler while at least one trap lives and counts failed requests on the
// framework's display. Only the outermost trap installs and restores the handler; inner ones just
// raise the depth. X errors arrive later than the request that caused them, so checking and
// restoring both sync first.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include "lv2/XErrorTrap.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace lv2port
{
namespace
{
// Xlib's handler is one for the whole process; traps nest on the host's UI thread.
XErrorHandler hostHandler = nullptr;
int depth = 0;
int caught = 0;

::Display* frameworkDisplay() { return juce::XWindowSystem::getInstance()->getDisplay(); }

int trapError (::Display* display, XErrorEvent* event)
{
    if (display != frameworkDisplay() && hostHandler != nullptr)
        return hostHandler (display, event);
    ++caught;
    return 0;
}

void sync()
{
    if (auto* display = frameworkDisplay())
        juce::X11Symbols::getInstance()->xSync (display, False);
}
} // namespace

XErrorTrap::XErrorTrap()
{
    if (depth++ > 0)
        return;
    caught = 0;
    hostHandler = juce::X11Symbols::getInstance()->xSetErrorHandler (trapError);
}

XErrorTrap::~XErrorTrap()
{
    if (--depth > 0)
        return;
    // Must come before the handler is restored, or errors of requests still under way would reach
    // the host's handler.
    sync();
    juce::X11Symbols::getInstance()->xSetErrorHandler (hostHandler);
    hostHandler = nullptr;
}

bool XErrorTrap::caughtErrors()
{
    sync();
    return caught > 0;
}

bool XErrorTrap::isWindow (uintptr_t xid)
{
    auto* display = frameworkDisplay();
    if (display == nullptr || xid == 0)
        return false;
    XErrorTrap trap;
    XWindowAttributes attributes {};
    const auto status =
        juce::X11Symbols::getInstance()->xGetWindowAttributes (display, static_cast<::Window> (xid), &attributes);
    return status != 0 && ! trap.caughtErrors();
}

} // namespace lv2port
