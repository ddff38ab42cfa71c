#pragma once

namespace uitest
{
// Lets the editor tests open real top-level windows on a bare X server (Xvfb without a window
// manager). Returns false when there is no X display to talk to.
//
// JUCE looks up some window-manager atoms (WM_PROTOCOLS and the like) without creating them
// and then reads and sets window properties with them. A window manager creates those atoms; on
// a bare server they are missing, the property requests name atom 0 and fail with BadAtom, and
// outside a standalone application JUCE leaves Xlib's default error handler in place, which
// ends the process. This installs a handler that lets exactly that error (BadAtom for atom 0) pass and hands every
// other error to the handler that was there before.
bool tolerateMissingWindowManagerAtoms();
} // namespace uitest
