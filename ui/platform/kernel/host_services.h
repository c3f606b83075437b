// Host facilities the window layer shares with the kernel services: the private per-user
// runtime folder and the search of the host's PATH.
#pragma once

#include <string>
#include <vector>

namespace uiplatform {

// The folder for lock files and message sockets, which no other user can reach:
// $XDG_RUNTIME_DIR/uiplatform when that directory is this user's and nobody else may write to
// it, else $TMPDIR/uiplatform-<uid> (TMPDIR defaults to /tmp). Made with mode 0700; an existing
// one is used only when it is a real folder of this user that nobody else may enter. Empty
// when refused.
std::string privateRuntimeFolder();

// The absolute folders of PATH in order; empty and relative entries are skipped, so that no
// program is ever taken from whatever the current folder happens to be.
std::vector<std::string> hostSearchPath();
// A host program: the name itself when it holds a slash, else the first executable of that
// name in hostSearchPath(); "" when there is none.
std::string findHostProgram(const std::string& name);

} // namespace uiplatform
