#pragma once

// X errors of the framework's own display connection, kept from the host's
// error handler: most hosts keep Xlib's default one, which ends the process.

#include <cstdint>

namespace lv2port
{

/** While one of these lives, errors on the framework's X connection are caught
    here; errors on other connections (the host's) still reach the host's handler. */
class XErrorTrap
{
public:
    XErrorTrap();
    ~XErrorTrap();

    XErrorTrap (const XErrorTrap&) = delete;
    XErrorTrap& operator= (const XErrorTrap&) = delete;

    /** Waits for the server to answer every request so far; true if any of them failed while trapped. */
    bool caughtErrors();

    /** True when xid names a window on the framework's display. */
    static bool isWindow (uintptr_t xid);
};

} // namespace lv2port
