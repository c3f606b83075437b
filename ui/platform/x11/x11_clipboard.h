// The CLIPBOARD selection on its own X connection and thread, so that other programs are
// answered while our windows are busy, and a read never mixes with the window events.
#pragma once

#include <memory>
#include <string>

namespace uiplatform::wm {

class X11Clipboard {
public:
    // Null when no display can be opened.
    static std::unique_ptr<X11Clipboard> open();
    virtual ~X11Clipboard() = default;
    // UTF-8 text; other programs get it as UTF8_STRING (also STRING and TEXT) until one takes
    // the selection. Large texts go out in INCR chunks.
    virtual void offer(const std::string& utf8) = 0;
    virtual void withdraw() = 0;
    virtual bool owns() = 0;
    virtual bool foreignHasText() = 0;
    // Asks the owner for UTF8_STRING (then STRING); waits a bounded time.
    virtual bool read(std::string* utf8) = 0;
};

} // namespace uiplatform::wm
