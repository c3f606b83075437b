// The small interface a display backend offers the portable window manager: native
// top-level surfaces, pointer grab, the next input event, a wake-up, monitors.
#pragma once

#include "ui/platform/win32.h"

#include <cairo.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace uiplatform::wm {

using SurfaceId = uintptr_t;

// The most pixels a side that a backend or a window's backing store keeps; a larger window
// shows only that much of itself.
constexpr int kMaxSurfaceSide = 8192;

enum class SurfaceKind {
    Normal,  // an ordinary top-level window
    Dialog,  // owned popup: transient for its owner
    Tooltip, // never takes the focus, no task bar entry
    Menu,    // a popup menu: placed exactly, never managed or focused by the desktop
};

struct SurfaceDesc {
    RECT rect{};            // screen coordinates
    bool argb = false;      // per-pixel alpha (layered windows)
    bool decorated = false; // the desktop draws a frame (windows with a caption)
    SurfaceKind kind = SurfaceKind::Normal;
    SurfaceId transientFor = 0;
    std::wstring title;
};

enum class EventKind {
    MouseMove,
    ButtonDown,
    ButtonUp,
    Wheel,
    KeyDown,
    KeyUp,
    PointerLeft,  // the pointer left every surface of this process
    Exposed,      // the backend lost pixels of a surface; present them again
    Configure,    // the desktop moved or resized a surface
    CloseRequest, // the desktop asked the surface to close
    FocusGained,
    FocusLost,
    CompositingChanged, // a compositing manager appeared or went; surface is 0
};

struct NativeEvent {
    EventKind kind = EventKind::MouseMove;
    SurfaceId surface = 0;
    POINT pt{};        // screen coordinates of the pointer
    int button = 0;    // 1 left, 2 middle, 3 right
    int wheel = 0;     // multiples of WHEEL_DELTA, positive away from the user
    UINT vk = 0;       // virtual key
    std::wstring text; // the characters the key produces (usually one, none for most keys)
    RECT rect{};       // Configure: new screen rectangle
};

struct MonitorDesc {
    RECT area{};
    RECT work{};
    bool primary = false;
};

enum class Cursor {
    Arrow,
    IBeam,
    Wait,
    Cross,
    UpArrow,
    SizeNWSE,
    SizeNESW,
    SizeWE,
    SizeNS,
    SizeAll,
    No,
    Hand,
    AppStarting,
    Help,
};

// A message box as MessageBoxW was asked for it.
struct MessageBoxRequest {
    HWND owner = nullptr;
    std::wstring text;
    std::wstring caption;
    UINT type = 0;
    int defaultAnswer = 0; // the id of the default button
};

// The folder chooser as SHBrowseForFolderW was asked for it.
struct FolderRequest {
    std::wstring title;
};

enum class FolderChoice { Chosen, Cancelled, Unavailable };

// A popup menu as TrackPopupMenu was asked for it.
struct PopupMenuItem {
    UINT id = 0;
    std::wstring text;
    bool separator = false;
    bool grayed = false; // MF_GRAYED or MF_DISABLED: cannot be chosen
    bool checked = false;
};
struct PopupMenuRequest {
    HWND owner = nullptr;
    POINT pt{}; // screen coordinates
    std::vector<PopupMenuItem> items;
};

// How presented pixels combine with what is below.
struct PresentMode {
    bool perPixelAlpha = false; // premultiplied ARGB; otherwise the pixels are opaque
    BYTE constantAlpha = 255;   // applied on top
};

class Backend {
public:
    virtual ~Backend() = default;
    virtual const char* name() const = 0;

    virtual SurfaceId createSurface(const SurfaceDesc& desc) = 0;
    virtual void destroySurface(SurfaceId id) = 0;
    virtual void show(SurfaceId id, bool show, bool activate) = 0;
    virtual void setGeometry(SurfaceId id, const RECT& rect) = 0;
    // Shape in surface coordinates; null means the whole rectangle. clickThrough
    // lets the pointer pass to whatever lies below.
    virtual void setShape(SurfaceId id, const cairo_region_t* shape, bool clickThrough) = 0;
    // pixels: ARGB32 image of the whole surface; dirty: surface coordinates.
    virtual void present(SurfaceId id, cairo_surface_t* pixels, const RECT& dirty, PresentMode mode) = 0;
    virtual void setCursor(SurfaceId id, Cursor cursor) = 0;
    virtual void setTitle(SurfaceId id, const std::wstring& title) = 0;
    virtual void setIcon(SurfaceId id, int width, int height, const uint32_t* argb) = 0;
    virtual void setDecorated(SurfaceId id, bool decorated) = 0;
    virtual void setTransientFor(SurfaceId id, SurfaceId owner) = 0;
    // Front-most first; only surfaces of this process.
    virtual void restack(const std::vector<SurfaceId>& frontToBack) = 0;
    virtual void minimize(SurfaceId id) = 0;
    virtual void activate(SurfaceId id) = 0;

    virtual void grabPointer(SurfaceId id) = 0;
    virtual void ungrabPointer() = 0;
    // Hands a caption or border drag to the desktop; false when the desktop cannot.
    virtual bool beginDesktopMoveResize(SurfaceId id, POINT screen, int hitTest) = 0;

    // Waits at most timeoutMs (negative: no limit) for one event; false on timeout or wake.
    virtual bool nextEvent(NativeEvent& event, int timeoutMs) = 0;
    // Thread-safe: makes a pending nextEvent return.
    virtual void wake() = 0;

    virtual std::vector<MonitorDesc> monitors() = 0;
    // Whether per-pixel alpha blends with what lies below (a compositing manager runs); without
    // one, transparent pixels of an ARGB surface show black.
    virtual bool compositing() = 0;

    // Dialogs whose form depends on the display. Called without the manager's lock.
    // A display that answers message boxes itself returns true with the answer; otherwise the
    // layer shows its own modal box.
    virtual bool answerMessageBox(const MessageBoxRequest& request, int* answer) = 0;
    // The display's folder chooser; may run a message loop while it waits. A chosen folder
    // comes back as a Windows path.
    virtual FolderChoice chooseFolder(const FolderRequest& request, std::wstring* windowsPath) = 0;
    // A display that answers popup menus itself returns true with the chosen command (0: dismissed);
    // otherwise the layer shows its own popup window.
    virtual bool answerPopupMenu(const PopupMenuRequest& request, UINT* command) = 0;

    // The desktop clipboard. offerClipboardText makes the text ours to give to other programs until
    // another program takes the clipboard; withdrawClipboard gives it up with nothing offered.
    virtual void offerClipboardText(const std::wstring& text) = 0;
    virtual void withdrawClipboard() = 0;
    // True while what we last offered is still the clipboard's content.
    virtual bool ownsClipboard() = 0;
    // Text another program holds on the clipboard: available (cheap) and read (may wait for it).
    virtual bool foreignClipboardHasText() = 0;
    virtual bool readForeignClipboardText(std::wstring* text) = 0;
};

// The desktop's own folder chooser (zenity or kdialog), for displays that have a desktop;
// windows keep being answered while it runs.
FolderChoice runDesktopFolderChooser(const FolderRequest& request, std::wstring* windowsPath);

std::unique_ptr<Backend> createHeadlessBackend();
// Null when no display can be opened.
std::unique_ptr<Backend> createX11Backend();

} // namespace uiplatform::wm
