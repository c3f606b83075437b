// The in-memory display: surfaces composed onto a screen image, input injected by tests.
#pragma once

#include "ui/platform/window/backend.h"

#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>

namespace uiplatform::wm {

class HeadlessBackend : public Backend {
public:
    HeadlessBackend(int width, int height);
    ~HeadlessBackend() override;
    const char* name() const override { return "headless"; }

    SurfaceId createSurface(const SurfaceDesc& desc) override;
    void destroySurface(SurfaceId id) override;
    void show(SurfaceId id, bool show, bool activate) override;
    void setGeometry(SurfaceId id, const RECT& rect) override;
    void setShape(SurfaceId id, const cairo_region_t* shape, bool clickThrough) override;
    void present(SurfaceId id, cairo_surface_t* pixels, const RECT& dirty, PresentMode mode) override;
    void setCursor(SurfaceId id, Cursor cursor) override;
    void setTitle(SurfaceId id, const std::wstring& title) override;
    void setIcon(SurfaceId id, int width, int height, const uint32_t* argb) override;
    void setDecorated(SurfaceId, bool) override {}
    void setTransientFor(SurfaceId id, SurfaceId owner) override;
    void restack(const std::vector<SurfaceId>& frontToBack) override;
    void minimize(SurfaceId) override {}
    void activate(SurfaceId) override {}
    void grabPointer(SurfaceId) override {}
    void ungrabPointer() override {}
    bool beginDesktopMoveResize(SurfaceId, POINT, int) override { return false; }
    bool nextEvent(NativeEvent& event, int timeoutMs) override;
    void wake() override;
    std::vector<MonitorDesc> monitors() override;
    bool compositing() override;
    // Tests switch composition off and on; a change is announced like a display's.
    void setCompositing(bool on);
    // Recorded and answered from what the test queued (see dialog_answers.cpp).
    bool answerMessageBox(const MessageBoxRequest& request, int* answer) override;
    FolderChoice chooseFolder(const FolderRequest& request, std::wstring* windowsPath) override;
    bool answerPopupMenu(const PopupMenuRequest& request, UINT* command) override;
    // An in-memory clipboard that another program can take over (SetForeignClipboardText).
    void offerClipboardText(const std::wstring& text) override;
    void withdrawClipboard() override;
    bool ownsClipboard() override;
    bool foreignClipboardHasText() override;
    bool readForeignClipboardText(std::wstring* text) override;

    void inject(const NativeEvent& event);
    POINT pointer();
    void setDesktopColor(uint32_t argb);
    // Premultiplied ARGB32 image of the screen; the caller destroys it.
    cairo_surface_t* composeScreen();
    // The surface's presented pixels (window-sized copy); the caller destroys it.
    cairo_surface_t* surfacePixels(SurfaceId id);

private:
    struct Surface {
        RECT rect{};
        bool visible = false;
        cairo_surface_t* pixels = nullptr;
        cairo_region_t* shape = nullptr;
        PresentMode mode;
        Cursor cursor = Cursor::Arrow;
        std::wstring title;
        SurfaceId owner = 0;
    };
    void resize(Surface& s);

    std::mutex mutex_;
    std::condition_variable cv_;
    std::deque<NativeEvent> events_;
    bool woken_ = false;
    std::map<SurfaceId, Surface> surfaces_;
    std::vector<SurfaceId> order_;
    SurfaceId next_ = 1;
    int width_, height_;
    uint32_t desktop_ = 0xff000000u;
    POINT pointer_{};
    bool compositing_ = true;
};

HeadlessBackend* activeHeadless(); // null when another backend is in use; needs the manager lock

// The answers tests give the headless display's dialogs (host.h), kept apart from any backend
// so that they may be set before the first window exists.
int takeMessageBoxAnswer(const MessageBoxRequest& request); // records the request
FolderChoice takeFolderAnswer(std::wstring* windowsPath);
UINT takePopupMenuAnswer(const PopupMenuRequest& request); // records the request

} // namespace uiplatform::wm
