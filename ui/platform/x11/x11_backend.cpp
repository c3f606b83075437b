// The X11 display backend: Xlib windows, XShape shapes, an ARGB visual for layered
// windows, EWMH hints. The only code that includes Xlib.
#include "ui/platform/window/backend.h"
#include "ui/platform/base/utf8.h"
#include "ui/platform/x11/x11_clipboard.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/cursorfont.h>
#include <X11/extensions/Xfixes.h>
#include <X11/extensions/shape.h>
#include <X11/keysym.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cstring>
#include <map>
#include <mutex>

namespace uiplatform::wm {

namespace {

// Installed as the process-wide Xlib error handler by the constructor. Returning without action
// keeps protocol errors, such as a window already gone or a property the server rejects, from
// reaching Xlib's default handler, which would end the program.
int ignoreErrors(Display*, XErrorEvent*) {
    return 0;
}

// Maps a keysym to a Windows virtual-key code, or 0 when there is none. Letters of either case
// give the upper-case code, so XK_c and XK_C both give 'C'. The ranges rely on contiguous keysym
// values: XK_F3 is XK_F1 + 2 and gives VK_F1 + 2. Keys past F12 and every unlisted symbol return
// 0, and translateEvent then retries with the key's unshifted keysym.
UINT vkOfKeysym(KeySym k) {
    if (k >= XK_a && k <= XK_z) return static_cast<UINT>('A' + (k - XK_a));
    if (k >= XK_A && k <= XK_Z) return static_cast<UINT>('A' + (k - XK_A));
    if (k >= XK_0 && k <= XK_9) return static_cast<UINT>('0' + (k - XK_0));
    if (k >= XK_F1 && k <= XK_F12) return static_cast<UINT>(VK_F1 + (k - XK_F1));
    if (k >= XK_KP_0 && k <= XK_KP_9) return static_cast<UINT>(VK_NUMPAD0 + (k - XK_KP_0));
    switch (k) {
    case XK_Return:
    case XK_KP_Enter:
        return VK_RETURN;
    case XK_Escape:
        return VK_ESCAPE;
    case XK_BackSpace:
        return VK_BACK;
    case XK_Tab:
    case XK_ISO_Left_Tab:
        return VK_TAB;
    case XK_space:
        return VK_SPACE;
    case XK_Left:
        return VK_LEFT;
    case XK_Right:
        return VK_RIGHT;
    case XK_Up:
        return VK_UP;
    case XK_Down:
        return VK_DOWN;
    case XK_Home:
        return VK_HOME;
    case XK_End:
        return VK_END;
    case XK_Prior:
        return VK_PRIOR;
    case XK_Next:
        return VK_NEXT;
    case XK_Insert:
        return VK_INSERT;
    case XK_Delete:
        return VK_DELETE;
    case XK_Shift_L:
    case XK_Shift_R:
        return VK_SHIFT;
    case XK_Control_L:
    case XK_Control_R:
        return VK_CONTROL;
    case XK_Alt_L:
    case XK_Alt_R:
    case XK_Meta_L:
    case XK_Meta_R:
        return VK_MENU;
    case XK_Caps_Lock:
        return VK_CAPITAL;
    case XK_Menu:
        return VK_APPS;
    // The OEM codes follow key positions, not symbols: XK_equal gives VK_OEM_PLUS, and shifted
    // symbols such as plus are reached only through translateEvent's retry with the unshifted
    // keysym.
    case XK_minus:
        return VK_OEM_MINUS;
    case XK_equal:
        return VK_OEM_PLUS;
    case XK_comma:
        return VK_OEM_COMMA;
    case XK_period:
        return VK_OEM_PERIOD;
    case XK_slash:
        return VK_OEM_2;
    case XK_semicolon:
        return VK_OEM_1;
    case XK_apostrophe:
        return VK_OEM_7;
    case XK_bracketleft:
        return VK_OEM_4;
    case XK_bracketright:
        return VK_OEM_6;
    case XK_backslash:
        return VK_OEM_5;
    case XK_grave:
        return VK_OEM_3;
    default:
        return 0;
    }
}

// Picks a core cursor-font glyph for each Cursor value. Any value without a case, the plain arrow
// included, gets XC_left_ptr. Wait and AppStarting share XC_watch, so setCursor's cache holds a
// single cursor for both.
unsigned cursorShapeOf(Cursor c) {
    switch (c) {
    case Cursor::IBeam:
        return XC_xterm;
    case Cursor::Wait:
    case Cursor::AppStarting:
        return XC_watch;
    case Cursor::Cross:
        return XC_crosshair;
    case Cursor::UpArrow:
        return XC_sb_up_arrow;
    case Cursor::SizeNWSE:
        return XC_bottom_right_corner;
    case Cursor::SizeNESW:
        return XC_bottom_left_corner;
    case Cursor::SizeWE:
        return XC_sb_h_double_arrow;
    case Cursor::SizeNS:
        return XC_sb_v_double_arrow;
    case Cursor::SizeAll:
        return XC_fleur;
    case Cursor::No:
        return XC_X_cursor;
    case Cursor::Hand:
        return XC_hand2;
    case Cursor::Help:
        return XC_question_arrow;
    default:
        return XC_left_ptr;
    }
}

class X11Backend : public Backend {
public:
    // Takes ownership of the display, which the destructor closes.
    explicit X11Backend(::Display* display) : dpy_(display) {
        screen_ = DefaultScreen(dpy_);
        root_ = RootWindow(dpy_, screen_);
        // This handler serves the whole process, not only this backend.
        XSetErrorHandler(ignoreErrors);
        // Both ends are non-blocking, so wake() never stalls on a full pipe and nextEvent can
        // drain it until read fails. When pipe2 fails, both ends stay -1, wake() does nothing, and
        // nextEvent polls only the X connection.
        if (pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0) wake_[0] = wake_[1] = -1;
        XVisualInfo vi;
        // A 32-bit TrueColor visual carries per-pixel alpha for layered windows. A window whose
        // visual differs from its parent's needs its own colormap, so one is created here and
        // shared by all ARGB windows. Without such a visual, argbVisual_ stays null and every
        // surface is opaque.
        if (XMatchVisualInfo(dpy_, screen_, 32, TrueColor, &vi)) {
            argbVisual_ = vi.visual;
            argbColormap_ = XCreateColormap(dpy_, root_, argbVisual_, AllocNone);
        }
        // The order of these names must match the constants of the private enum, since
        // XInternAtoms fills atoms_ by position and kAtomCount gives the count. A name added here
        // needs its constant at the same place.
        const char* names[] = {"WM_PROTOCOLS",
                               "WM_DELETE_WINDOW",
                               "_NET_WM_NAME",
                               "UTF8_STRING",
                               "_NET_WM_ICON",
                               "_NET_WM_WINDOW_TYPE",
                               "_NET_WM_WINDOW_TYPE_NORMAL",
                               "_NET_WM_WINDOW_TYPE_DIALOG",
                               "_NET_WM_WINDOW_TYPE_TOOLTIP",
                               "_MOTIF_WM_HINTS",
                               "_NET_WM_MOVERESIZE",
                               "_NET_SUPPORTED",
                               "_NET_ACTIVE_WINDOW",
                               "_NET_WORKAREA",
                               "_NET_WM_WINDOW_OPACITY",
                               "_NET_SUPPORTING_WM_CHECK",
                               "_NET_WM_STATE",
                               "_NET_WM_STATE_SKIP_TASKBAR",
                               "_NET_WM_WINDOW_TYPE_POPUP_MENU"};
        // Interns every atom in one round trip. With False, atoms that do not exist yet are
        // created, so every entry of atoms_ is set.
        XInternAtoms(dpy_, const_cast<char**>(names), kAtomCount, False, atoms_);
        // watchCompositor sets compositing_ and fixesEventBase_ before any event is read.
        // openInputMethod sets xim_, which createSurface checks for each new window.
        watchCompositor();
        openInputMethod();
    }

    // The clipboard goes first. Each surface's input context is destroyed before its GC and
    // window. The cursors, colormap and input method are all resources of dpy_, so they are freed
    // before XCloseDisplay, and the wake pipe is closed last.
    ~X11Backend() override {
        clipboard_.reset();
        for (auto& [id, s] : surfaces_) {
            if (s.xic) XDestroyIC(s.xic);
            XFreeGC(dpy_, s.gc);
            XDestroyWindow(dpy_, s.window);
        }
        for (auto& [shape, c] : cursors_)
            XFreeCursor(dpy_, c);
        if (argbColormap_) XFreeColormap(dpy_, argbColormap_);
        if (xim_) XCloseIM(xim_);
        XCloseDisplay(dpy_);
        if (wake_[0] >= 0) {
            close(wake_[0]);
            close(wake_[1]);
        }
    }

    const char* name() const override { return "x11"; }

    // Creates a top-level window under the root and registers it in both surfaces_ and byWindow_.
    // Ids start at 1 and only grow, so 0 stays free to mean "no surface" in idOf.
    SurfaceId createSurface(const SurfaceDesc& d) override {
        std::lock_guard<std::recursive_mutex> lock(mutex_);
        // A layered request falls back to an ordinary window when the server offers no 32-bit
        // visual.
        bool argb = d.argb && argbVisual_;
        XSetWindowAttributes a{};
        unsigned long mask = CWBackPixel | CWBorderPixel | CWEventMask | CWBitGravity;
        // On an ARGB window, background pixel 0 is transparent black rather than white.
        a.background_pixel = argb ? 0 : WhitePixel(dpy_, screen_);
        a.border_pixel = 0;
        // NorthWest bit gravity keeps the existing contents at the top-left on resize instead of
        // discarding them. A grown window therefore shows its old pixels until the next present.
        a.bit_gravity = NorthWestGravity;
        // This mask is selected again later with XSelectInput when an input context asks for more
        // event types.
        a.event_mask = ExposureMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask |
                       EnterWindowMask | LeaveWindowMask | KeyPressMask | KeyReleaseMask |
                       StructureNotifyMask | FocusChangeMask;
        if (argb) {
            a.colormap = argbColormap_;
            mask |= CWColormap;
        }
        // Tooltips and menus bypass the window manager, so they get no frame and no placement by
        // it. The same kind test also sets the input hint and Surface::overrideRedirect below.
        if (d.kind == SurfaceKind::Tooltip || d.kind == SurfaceKind::Menu) {
            a.override_redirect = True;
            mask |= CWOverrideRedirect;
        }
        // Clamped to the protocol's 16-bit range. w and h are at least 1 because X forbids
        // zero-sized windows.
        RECT r = protocolRect(d.rect);
        int w = r.right - r.left, h = r.bottom - r.top;
        ::Window win = XCreateWindow(dpy_, root_, r.left, r.top, static_cast<unsigned>(w),
                                     static_cast<unsigned>(h), 0, argb ? 32 : CopyFromParent, InputOutput,
                                     argb ? argbVisual_ : CopyFromParent, mask, &a);
        // Listing WM_DELETE_WINDOW makes the manager send a ClientMessage when the user closes the
        // window, instead of breaking the connection. translateEvent turns that message into
        // CloseRequest.
        Atom proto = atoms_[kDeleteWindow];
        XSetWMProtocols(dpy_, win, &proto, 1);
        XSizeHints hints{};
        // The US flags say the position and size come from the user, so managers that honour them
        // place the window at r rather than choosing a place of their own.
        hints.flags = USPosition | PPosition | USSize | PSize;
        hints.x = r.left;
        hints.y = r.top;
        hints.width = w;
        hints.height = h;
        XSetWMNormalHints(dpy_, win, &hints);
        XWMHints wm{};
        wm.flags = InputHint;
        // An input hint of False asks the manager never to give focus to tooltips and menus.
        wm.input = d.kind == SurfaceKind::Tooltip || d.kind == SurfaceKind::Menu ? False : True;
        XSetWMHints(dpy_, win, &wm);
        // Any kind other than tooltip, menu or dialog is announced as a normal window.
        Atom type = d.kind == SurfaceKind::Tooltip  ? atoms_[kTypeTooltip]
                    : d.kind == SurfaceKind::Menu   ? atoms_[kTypePopupMenu]
                    : d.kind == SurfaceKind::Dialog ? atoms_[kTypeDialog]
                                                    : atoms_[kTypeNormal];
        XChangeProperty(dpy_, win, atoms_[kWindowType], XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(&type), 1);
        // The desktop (and tools such as xdotool) can tell which process and program a window is.
        long pid = static_cast<long>(getpid());
        XChangeProperty(dpy_, win, XInternAtom(dpy_, "_NET_WM_PID", False), XA_CARDINAL, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(&pid), 1);
        // res_name and res_class both take the program's short invocation name, a GNU extension,
        // so all windows of one program share one class.
        XClassHint classHint{};
        classHint.res_name = program_invocation_short_name;
        classHint.res_class = program_invocation_short_name;
        XSetClassHint(dpy_, win, &classHint);
        // surfaces_[id] default-constructs the Surface. opacity therefore starts at 255, and
        // mapped, reparented, requestPending and focusWhenMapped start false.
        SurfaceId id = next_++;
        Surface& s = surfaces_[id];
        s.window = win;
        s.argb = argb;
        s.overrideRedirect = d.kind == SurfaceKind::Tooltip || d.kind == SurfaceKind::Menu;
        s.gc = XCreateGC(dpy_, win, 0, nullptr);
        s.rect = d.rect;
        // The input context is created only when openInputMethod succeeded. The Nothing styles
        // mean the program draws no pre-edit or status text itself and receives only committed
        // text.
        if (xim_) {
            s.xic = XCreateIC(xim_, XNInputStyle, XIMPreeditNothing | XIMStatusNothing, XNClientWindow, win,
                              XNFocusWindow, win, nullptr);
            if (s.xic) {
                long filterMask = 0;
                // The input method may need extra event types delivered to filter them. The window
                // was created before the context existed, so its mask is widened by those types
                // and selected again.
                XGetICValues(s.xic, XNFilterEvents, &filterMask, nullptr);
                a.event_mask |= filterMask;
                XSelectInput(dpy_, win, a.event_mask);
            }
        }
        // byWindow_ lets translateEvent map an event's window back to its SurfaceId.
        byWindow_[win] = id;
        // These helpers expect the lock to be held, which it is here. The single XFlush below then
        // sends all the requests at once.
        setDecoratedLocked(s, d.decorated);
        if (d.transientFor) setTransientLocked(s, d.transientFor);
        setTitleLocked(s, d.title);
        XFlush(dpy_);
        return id;
    }

    // Unknown or already destroyed ids are ignored. The byWindow_ entry is erased first, so events
    // of this window still in the queue are dropped by translateEvent, because idOf then returns
    // 0.
    void destroySurface(SurfaceId id) override {
        std::lock_guard<std::recursive_mutex> lock(mutex_);
        auto it = surfaces_.find(id);
        if (it == surfaces_.end()) return;
        byWindow_.erase(it->second.window);
        if (it->second.xic) XDestroyIC(it->second.xic);
        XFreeGC(dpy_, it->second.gc);
        XDestroyWindow(dpy_, it->second.window);
        surfaces_.erase(it);
        XFlush(dpy_);
    }

    // mapped is tracked for grabPointer, because the server refuses a grab on a window that is not
    // viewable.
    void show(SurfaceId id, bool show, bool activate) override {
        std::lock_guard<std::recursive_mutex> lock(mutex_);
        Surface* s = surfaceOf(id);
        if (!s) return;
        if (show) {
            // XMapRaised maps the window and puts it on top. With justMapped true and no window
            // manager, activateLocked defers focus to the MapNotify handler.
            XMapRaised(dpy_, s->window);
            s->mapped = true;
            if (activate) activateLocked(*s, true);
        } else {
            XUnmapWindow(dpy_, s->window);
            s->mapped = false;
        }
        XFlush(dpy_);
    }

    // rect keeps the caller's unclamped rectangle. requested keeps the clamped one actually sent,
    // which is what ConfigureNotify compares against.
    void setGeometry(SurfaceId id, const RECT& r) override {
        std::lock_guard<std::recursive_mutex> lock(mutex_);
        Surface* s = surfaceOf(id);
        if (!s) return;
        s->rect = r;
        RECT p = protocolRect(r);
        // The hints follow too: a window manager that has not yet taken the window (it was just
        // mapped) places it by them, not by a configure request it has still to read.
        XSizeHints hints{};
        hints.flags = USPosition | PPosition | USSize | PSize;
        hints.x = p.left;
        hints.y = p.top;
        hints.width = p.right - p.left;
        hints.height = p.bottom - p.top;
        XSetWMNormalHints(dpy_, s->window, &hints);
        // requestPending makes ConfigureNotify drop real notices that differ from requested until
        // this request is answered.
        s->requestPending = true;
        s->requested = p;
        XMoveResizeWindow(dpy_, s->window, p.left, p.top, static_cast<unsigned>(p.right - p.left),
                          static_cast<unsigned>(p.bottom - p.top));
        XFlush(dpy_);
    }

    // The region's rectangles are in window coordinates and are narrowed to X's 16-bit fields.
    void setShape(SurfaceId id, const cairo_region_t* shape, bool clickThrough) override {
        std::lock_guard<std::recursive_mutex> lock(mutex_);
        Surface* s = surfaceOf(id);
        if (!s) return;
        std::vector<XRectangle> rects;
        if (shape) {
            // An empty region gives zero rectangles and leaves the window wholly invisible. Only a
            // null shape brings back the plain rectangular window.
            int n = cairo_region_num_rectangles(shape);
            for (int i = 0; i < n; ++i) {
                cairo_rectangle_int_t c;
                cairo_region_get_rectangle(shape, i, &c);
                rects.push_back(XRectangle{static_cast<short>(c.x), static_cast<short>(c.y),
                                           static_cast<unsigned short>(c.width),
                                           static_cast<unsigned short>(c.height)});
            }
            XShapeCombineRectangles(dpy_, s->window, ShapeBounding, 0, 0, rects.data(),
                                    static_cast<int>(rects.size()), ShapeSet, Unsorted);
        } else {
            // A None mask with ShapeSet removes the bounding shape entirely.
            XShapeCombineMask(dpy_, s->window, ShapeBounding, 0, 0, None, ShapeSet);
        }
        // An empty input region lets every click pass through to whatever lies below. Otherwise
        // the input region follows the visible shape, or is removed together with it.
        if (clickThrough) {
            XShapeCombineRectangles(dpy_, s->window, ShapeInput, 0, 0, nullptr, 0, ShapeSet, Unsorted);
        } else if (shape) {
            XShapeCombineRectangles(dpy_, s->window, ShapeInput, 0, 0, rects.data(),
                                    static_cast<int>(rects.size()), ShapeSet, Unsorted);
        } else {
            XShapeCombineMask(dpy_, s->window, ShapeInput, 0, 0, None, ShapeSet);
        }
        XFlush(dpy_);
    }

    // Copies the dirty part of a cairo image surface into the window. XCreateImage wraps cairo's
    // pixel buffer without copying, so the layout must match: 32 bits per pixel, cairo's stride,
    // and the depth of the surface's visual.
    void present(SurfaceId id, cairo_surface_t* pixels, const RECT& dirty, PresentMode mode) override {
        std::lock_guard<std::recursive_mutex> lock(mutex_);
        Surface* s = surfaceOf(id);
        if (!s || !pixels) return;
        // Pending cairo drawing must reach the buffer before Xlib reads it.
        cairo_surface_flush(pixels);
        int width = cairo_image_surface_get_width(pixels), height = cairo_image_surface_get_height(pixels);
        int stride = cairo_image_surface_get_stride(pixels);
        auto* data = reinterpret_cast<char*>(cairo_image_surface_get_data(pixels));
        Visual* visual = s->argb ? argbVisual_ : DefaultVisual(dpy_, screen_);
        int depth = s->argb ? 32 : DefaultDepth(dpy_, screen_);
        XImage* img = XCreateImage(dpy_, visual, static_cast<unsigned>(depth), ZPixmap, 0, data,
                                   static_cast<unsigned>(width), static_cast<unsigned>(height), 32, stride);
        if (!img) return;
        // LSBFirst declares the byte order of the buffer's 32-bit words to Xlib. XInitImage then
        // sets the image's access functions to match.
        img->byte_order = LSBFirst;
        img->bitmap_bit_order = LSBFirst;
        XInitImage(img);
        // The dirty rectangle is clipped to the image. For example, dirty {-5, 10, 900, 50} on an
        // 800-pixel-wide image gives x 0, y 10, w 800, h 40. An empty result sends no pixels.
        int x = std::max<LONG>(0, dirty.left), y = std::max<LONG>(0, dirty.top);
        int w = std::min<LONG>(dirty.right, width) - x, h = std::min<LONG>(dirty.bottom, height) - y;
        if (w > 0 && h > 0)
            XPutImage(dpy_, s->window, s->gc, img, x, y, x, y, static_cast<unsigned>(w),
                      static_cast<unsigned>(h));
        // The buffer belongs to cairo. Clearing data stops XDestroyImage from freeing it.
        img->data = nullptr;
        XDestroyImage(img);
        // The opacity property is written only when the value changes. The 0-255 alpha is widened
        // to a 32-bit cardinal by repeating the byte: 128 * 0x01010101 gives 0x80808080. At 255
        // the property is removed, which means fully opaque.
        if (mode.constantAlpha != s->opacity) {
            s->opacity = mode.constantAlpha;
            if (mode.constantAlpha == 255) {
                XDeleteProperty(dpy_, s->window, atoms_[kOpacity]);
            } else {
                unsigned long v = static_cast<unsigned long>(mode.constantAlpha) * 0x01010101ul;
                XChangeProperty(dpy_, s->window, atoms_[kOpacity], XA_CARDINAL, 32, PropModeReplace,
                                reinterpret_cast<unsigned char*>(&v), 1);
            }
        }
        XFlush(dpy_);
    }

    // Each glyph is created once and kept in cursors_ for the backend's lifetime. The destructor
    // frees them.
    void setCursor(SurfaceId id, Cursor cursor) override {
        std::lock_guard<std::recursive_mutex> lock(mutex_);
        Surface* s = surfaceOf(id);
        if (!s) return;
        unsigned shape = cursorShapeOf(cursor);
        auto it = cursors_.find(shape);
        if (it == cursors_.end()) it = cursors_.emplace(shape, XCreateFontCursor(dpy_, shape)).first;
        XDefineCursor(dpy_, s->window, it->second);
        XFlush(dpy_);
    }

    void setTitle(SurfaceId id, const std::wstring& title) override {
        std::lock_guard<std::recursive_mutex> lock(mutex_);
        if (Surface* s = surfaceOf(id)) setTitleLocked(*s, title);
        XFlush(dpy_);
    }

    // argb must point to width*height pixels in premultiplied form. An unknown id or a
    // non-positive size leaves the icon unchanged.
    void setIcon(SurfaceId id, int width, int height, const uint32_t* argb) override {
        std::lock_guard<std::recursive_mutex> lock(mutex_);
        Surface* s = surfaceOf(id);
        if (!s || width <= 0 || height <= 0) return;
        // _NET_WM_ICON: width, height, then straight (not premultiplied) ARGB, one long each.
        std::vector<unsigned long> data;
        data.reserve(2 + static_cast<size_t>(width) * height);
        data.push_back(static_cast<unsigned long>(width));
        data.push_back(static_cast<unsigned long>(height));
        for (int i = 0; i < width * height; ++i) {
            uint32_t p = argb[i], a = p >> 24;
            // Premultiplied channels are divided back by alpha: for a = 128 and red 64, 64*255/128
            // gives 127. Pixels that are fully transparent or fully opaque pass unchanged, and min
            // caps channels that exceed alpha at 255.
            if (a && a != 255) {
                uint32_t r = std::min<uint32_t>(255, ((p >> 16) & 0xff) * 255 / a),
                         g = std::min<uint32_t>(255, ((p >> 8) & 0xff) * 255 / a),
                         b = std::min<uint32_t>(255, (p & 0xff) * 255 / a);
                p = (a << 24) | (r << 16) | (g << 8) | b;
            }
            // Each pixel goes as an unsigned long, because Xlib passes format-32 property data as
            // longs even where long is 64 bits.
            data.push_back(p);
        }
        XChangeProperty(dpy_, s->window, atoms_[kIcon], XA_CARDINAL, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(data.data()), static_cast<int>(data.size()));
        XFlush(dpy_);
    }

    void setDecorated(SurfaceId id, bool decorated) override {
        std::lock_guard<std::recursive_mutex> lock(mutex_);
        if (Surface* s = surfaceOf(id)) setDecoratedLocked(*s, decorated);
        XFlush(dpy_);
    }

    // An owner that is not a live surface, 0 included, removes the transient hint.
    void setTransientFor(SurfaceId id, SurfaceId owner) override {
        std::lock_guard<std::recursive_mutex> lock(mutex_);
        if (Surface* s = surfaceOf(id)) setTransientLocked(*s, owner);
        XFlush(dpy_);
    }

    // Stacks the surfaces so that frontToBack[0] ends up on top. An unchanged list is skipped. Ids
    // without a surface are left out, yet the list still becomes lastOrder_.
    void restack(const std::vector<SurfaceId>& frontToBack) override {
        std::lock_guard<std::recursive_mutex> lock(mutex_);
        if (frontToBack == lastOrder_) return;
        lastOrder_ = frontToBack;
        std::vector<::Window> windows;
        for (SurfaceId id : frontToBack)
            if (Surface* s = surfaceOf(id)) windows.push_back(s->window);
        if (windows.empty()) return;
        // Under a window manager the windows may sit in separate frames, where XRestackWindows
        // cannot order them because it needs siblings. Each raise goes to the manager instead, and
        // raising from the back one to the front one leaves the first on top. Without a manager
        // all windows are children of the root. The front one is raised, then XRestackWindows
        // places each following window directly below the one before it.
        if (hasWindowManager()) {
            for (auto it = windows.rbegin(); it != windows.rend(); ++it)
                XRaiseWindow(dpy_, *it);
        } else {
            XRaiseWindow(dpy_, windows.front());
            XRestackWindows(dpy_, windows.data(), static_cast<int>(windows.size()));
        }
        XFlush(dpy_);
    }

    // XIconifyWindow asks the manager through a message to the root; with no manager running, the
    // window stays as it is.
    void minimize(SurfaceId id) override {
        std::lock_guard<std::recursive_mutex> lock(mutex_);
        if (Surface* s = surfaceOf(id)) XIconifyWindow(dpy_, s->window, screen_);
        XFlush(dpy_);
    }

    void activate(SurfaceId id) override {
        std::lock_guard<std::recursive_mutex> lock(mutex_);
        if (Surface* s = surfaceOf(id)) activateLocked(*s, false);
        XFlush(dpy_);
    }

    // Unmapped windows are refused, since the server rejects grabs on windows that cannot be seen.
    // With owner_events False, every pointer event goes to this window until ungrabPointer.
    void grabPointer(SurfaceId id) override {
        std::lock_guard<std::recursive_mutex> lock(mutex_);
        Surface* s = surfaceOf(id);
        if (!s || !s->mapped) return;
        XGrabPointer(dpy_, s->window, False, ButtonPressMask | ButtonReleaseMask | PointerMotionMask,
                     GrabModeAsync, GrabModeAsync, None, None, CurrentTime);
        XFlush(dpy_);
    }

    void ungrabPointer() override {
        std::lock_guard<std::recursive_mutex> lock(mutex_);
        XUngrabPointer(dpy_, CurrentTime);
        XFlush(dpy_);
    }

    // Hands an interactive move or resize to the window manager through _NET_WM_MOVERESIZE. It
    // returns false when no manager advertises that atom, or when hit is not a caption or border
    // code, and then nothing has been sent.
    bool beginDesktopMoveResize(SurfaceId id, POINT pt, int hit) override {
        std::lock_guard<std::recursive_mutex> lock(mutex_);
        Surface* s = surfaceOf(id);
        if (!s || !supports(atoms_[kMoveResize])) return false;
        long direction;
        // These are the EWMH direction codes: 0 to 7 run clockwise from the top-left corner, and 8
        // is a move. HTRIGHT, for example, gives 3.
        switch (hit) {
        case HTCAPTION:
            direction = 8;
            break;
        case HTTOPLEFT:
            direction = 0;
            break;
        case HTTOP:
            direction = 1;
            break;
        case HTTOPRIGHT:
            direction = 2;
            break;
        case HTRIGHT:
            direction = 3;
            break;
        case HTBOTTOMRIGHT:
            direction = 4;
            break;
        case HTBOTTOM:
            direction = 5;
            break;
        case HTBOTTOMLEFT:
            direction = 6;
            break;
        case HTLEFT:
            direction = 7;
            break;
        default:
            return false;
        }
        // The desktop takes over the pointer; our implicit grab must end first.
        XUngrabPointer(dpy_, CurrentTime);
        XEvent e{};
        e.xclient.type = ClientMessage;
        e.xclient.window = s->window;
        e.xclient.message_type = atoms_[kMoveResize];
        e.xclient.format = 32;
        e.xclient.data.l[0] = pt.x;
        e.xclient.data.l[1] = pt.y;
        e.xclient.data.l[2] = direction;
        // pt is sent as the root position where the drag started, and Button1 as the button held.
        // The last value, 1, marks the request as coming from a normal application.
        e.xclient.data.l[3] = Button1;
        e.xclient.data.l[4] = 1;
        // The message goes to the root with the substructure masks, the way EWMH requests reach
        // the manager.
        XSendEvent(dpy_, root_, False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
        XFlush(dpy_);
        return true;
    }

    // Returns true with out filled for the first event that translates. It returns false on
    // timeout, on poll failure, or after a wake(). Queued events are read under the lock, and the
    // lock is released around poll so other threads can use the backend while this one waits.
    bool nextEvent(NativeEvent& out, int timeoutMs) override {
        for (;;) {
            {
                std::lock_guard<std::recursive_mutex> lock(mutex_);
                // XPending also reads whatever the socket holds into Xlib's queue, so every
                // buffered event is handled before poll blocks.
                while (XPending(dpy_)) {
                    XEvent e;
                    XNextEvent(dpy_, &e);
                    // The input method may take key events (composing) and give back the result.
                    if (XFilterEvent(&e, None)) continue;
                    // Events that translate to nothing, such as our own configure echoes or events
                    // of unknown windows, are consumed, and the loop goes on.
                    if (translateEvent(e, out)) return true;
                }
            }
            // The wake pipe is polled only when it exists.
            pollfd fds[2] = {{ConnectionNumber(dpy_), POLLIN, 0}, {wake_[0], POLLIN, 0}};
            int r = poll(fds, wake_[0] >= 0 ? 2 : 1, timeoutMs);
            // A timeout or a failed poll, EINTR included, ends the call with no event.
            if (r <= 0) return false;
            // A wake drains every byte written so far, so many wake() calls before one wait give a
            // single early return.
            if (wake_[0] >= 0 && (fds[1].revents & POLLIN)) {
                char buffer[64];
                while (read(wake_[0], buffer, sizeof buffer) > 0) {
                }
                return false;
            }
            timeoutMs = 0; // X data arrived; whatever it holds, do not block again
        }
    }

    // Needs no lock, since it touches only the pipe. One byte makes a waiting nextEvent return
    // false. A failed write on a full pipe is ignored, because unread bytes already wake the loop.
    void wake() override {
        if (wake_[1] >= 0) {
            char c = 1;
            ssize_t ignored = write(wake_[1], &c, 1);
            (void)ignored;
        }
    }

    // The layer's own modal box and popup window serve on a real display.
    bool answerMessageBox(const MessageBoxRequest&, int*) override { return false; }
    bool answerPopupMenu(const PopupMenuRequest&, UINT*) override { return false; }

    // Only CR LF pairs lose their CR, while a lone CR stays: "a\r\nb" becomes "a\nb", and "a\rb"
    // is kept.
    void offerClipboardText(const std::wstring& text) override {
        // Other programs here end lines with LF alone.
        std::wstring lf;
        lf.reserve(text.size());
        for (size_t i = 0; i < text.size(); ++i)
            if (!(text[i] == L'\r' && i + 1 < text.size() && text[i + 1] == L'\n')) lf += text[i];
        // All clipboard calls go through a lazily opened X11Clipboard. When it could not be
        // opened, offers are dropped and the queries report no text.
        if (X11Clipboard* c = clipboard()) c->offer(utf8FromWide(lf));
    }
    void withdrawClipboard() override {
        if (X11Clipboard* c = clipboard()) c->withdraw();
    }
    bool ownsClipboard() override {
        X11Clipboard* c = clipboard();
        return c && c->owns();
    }
    bool foreignClipboardHasText() override {
        X11Clipboard* c = clipboard();
        return c && c->foreignHasText();
    }
    // On failure, *text is left untouched.
    bool readForeignClipboardText(std::wstring* text) override {
        X11Clipboard* c = clipboard();
        std::string utf8;
        if (!c || !c->read(&utf8)) return false;
        *text = wideFromUtf8(utf8);
        return true;
    }

    FolderChoice chooseFolder(const FolderRequest& request, std::wstring* windowsPath) override {
        return runDesktopFolderChooser(request, windowsPath);
    }

    // Returns the state that watchCompositor read at startup, as updated since by XFixes events in
    // translateEvent.
    bool compositing() override {
        std::lock_guard<std::recursive_mutex> lock(mutex_);
        return compositing_;
    }

    // Reports one monitor spanning the default screen. The work area comes from the root's
    // _NET_WORKAREA, whose first four values are x, y, width and height: {0, 32, 1920, 1048} gives
    // work {0, 32, 1920, 1080}. Without a usable property, the work area is the whole screen.
    std::vector<MonitorDesc> monitors() override {
        std::lock_guard<std::recursive_mutex> lock(mutex_);
        RECT area{0, 0, DisplayWidth(dpy_, screen_), DisplayHeight(dpy_, screen_)};
        RECT work = area;
        Atom type;
        int format;
        unsigned long count, after;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(dpy_, root_, atoms_[kWorkArea], 0, 4, False, XA_CARDINAL, &type, &format,
                               &count, &after, &data) == Success &&
            data && count >= 4 && format == 32) {
            // Xlib hands back format-32 property data as an array of long.
            auto* v = reinterpret_cast<long*>(data);
            work = RECT{static_cast<LONG>(v[0]), static_cast<LONG>(v[1]), static_cast<LONG>(v[0] + v[2]),
                        static_cast<LONG>(v[1] + v[3])};
        }
        if (data) XFree(data);
        return {MonitorDesc{area, work, true}};
    }

private:
    // Indices into atoms_. The order must match the names array in the constructor, and kAtomCount
    // must stay last because it is the array's size.
    enum {
        kProtocols,
        kDeleteWindow,
        kNetName,
        kUtf8,
        kIcon,
        kWindowType,
        kTypeNormal,
        kTypeDialog,
        kTypeTooltip,
        kMotifHints,
        kMoveResize,
        kSupported,
        kActiveWindow,
        kWorkArea,
        kOpacity,
        kSupportingCheck,
        kState,
        kStateSkipTaskbar,
        kTypePopupMenu,
        kAtomCount
    };

    // Per-window state, owned by surfaces_ and addressed by SurfaceId. byWindow_ holds the reverse
    // link from the X window id.
    struct Surface {
        ::Window window = 0;
        GC gc = nullptr;
        bool argb = false;
        bool overrideRedirect = false; // the desktop never moves it: configure events only echo ours
        bool mapped = false;
        bool reparented = false; // inside a window manager's frame
        // The last constant alpha written by present. 255 means no opacity property is set.
        BYTE opacity = 255;
        // Set by activateLocked when, without a manager, it must wait for MapNotify to give the
        // window focus.
        bool focusWhenMapped = false;
        // The last rectangle known, from setGeometry or an accepted ConfigureNotify. It is used to
        // drop duplicate notices and as the position of a reparented window.
        RECT rect{};
        // A move or resize we asked for and the server has not reported yet: real configure
        // notifications of other rectangles meanwhile are earlier states, not the desktop's answer.
        bool requestPending = false;
        RECT requested{};
        XIC xic = nullptr; // the input method's context for this window, when there is one
    };

    // The protocol carries 16-bit positions and sizes; larger values would wrap.
    static RECT protocolRect(const RECT& r) {
        // For example, {40000, 0, 40100, 0} gives x 32767, y 0, w 100, h 1: the left edge is
        // clamped, and the zero height becomes the minimum of 1.
        int x = std::clamp<LONG>(r.left, -32768, 32767), y = std::clamp<LONG>(r.top, -32768, 32767);
        int w = std::clamp<LONG>(r.right - r.left, 1, 32767),
            h = std::clamp<LONG>(r.bottom - r.top, 1, 32767);
        return RECT{x, y, x + w, y + h};
    }

    // Opens the clipboard once on first use. A failed open stays null and is never tried again.
    X11Clipboard* clipboard() {
        std::lock_guard<std::recursive_mutex> lock(mutex_);
        if (!clipboardTried_) {
            clipboardTried_ = true;
            clipboard_ = X11Clipboard::open();
        }
        return clipboard_.get();
    }

    // The user's input method (XMODIFIERS), else the built-in one that still composes dead keys
    // and Compose sequences. Without any, keys produce what XLookupString gives.
    void openInputMethod() {
        // The input method keeps the character set of the locale it was opened in: open it in a
        // UTF-8 one (the environment's, else C.UTF-8) and give the program its own locale back.
        std::string previous = setlocale(LC_CTYPE, nullptr) ? setlocale(LC_CTYPE, nullptr) : "C";
        // The copy into previous is needed because the pointer setlocale returns may be
        // overwritten by this next call.
        const char* chosen = setlocale(LC_CTYPE, "");
        // The environment's locale is used only when it is a UTF-8 one that Xlib supports.
        if (!chosen || !strstr(chosen, "UTF-8") || !XSupportsLocale())
            chosen = setlocale(LC_CTYPE, "C.UTF-8");
        if (chosen && XSupportsLocale()) {
            // Empty modifiers take the input method named by XMODIFIERS. "@im=none" asks for the
            // built-in one.
            XSetLocaleModifiers("");
            xim_ = XOpenIM(dpy_, nullptr, nullptr, nullptr);
            if (!xim_) {
                XSetLocaleModifiers("@im=none");
                xim_ = XOpenIM(dpy_, nullptr, nullptr, nullptr);
            }
        }
        // Restored whether or not an input method opened.
        setlocale(LC_CTYPE, previous.c_str());
    }

    // The character a keysym stands for: Latin-1 keysyms are their code, Unicode keysyms carry it.
    static wchar_t charOfKeysym(KeySym sym) {
        // Latin-1 keysyms equal their code point. Unicode keysyms are the code point plus
        // 0x1000000, so 0x10020AC gives U+20AC. Anything outside both ranges, such as function
        // keys, gives 0.
        if ((sym >= 0x20 && sym <= 0x7E) || (sym >= 0xA0 && sym <= 0xFF)) return static_cast<wchar_t>(sym);
        if (sym >= 0x1000100 && sym <= 0x110FFFF) return static_cast<wchar_t>(sym - 0x1000000);
        return 0;
    }

    Surface* surfaceOf(SurfaceId id) {
        auto it = surfaces_.find(id);
        return it == surfaces_.end() ? nullptr : &it->second;
    }

    // Returns 0 for windows not created here, such as the root, and for destroyed ones.
    SurfaceId idOf(::Window w) {
        auto it = byWindow_.find(w);
        return it == byWindow_.end() ? 0 : it->second;
    }

    // Reads the root's _NET_SUPPORTING_WM_CHECK on every call, so a manager started later is
    // noticed. It counts as present when the property holds one window id.
    bool hasWindowManager() {
        Atom type;
        int format;
        unsigned long count, after;
        unsigned char* data = nullptr;
        bool present = XGetWindowProperty(dpy_, root_, atoms_[kSupportingCheck], 0, 1, False, XA_WINDOW,
                                          &type, &format, &count, &after, &data) == Success &&
                       data && count == 1;
        if (data) XFree(data);
        return present;
    }

    // Searches the root's _NET_SUPPORTED list, reading up to 4096 entries. It returns false when
    // no manager is detected.
    bool supports(Atom atom) {
        if (!hasWindowManager()) return false;
        Atom type;
        int format;
        unsigned long count, after;
        unsigned char* data = nullptr;
        bool found = false;
        if (XGetWindowProperty(dpy_, root_, atoms_[kSupported], 0, 4096, False, XA_ATOM, &type, &format,
                               &count, &after, &data) == Success &&
            data) {
            auto* atoms = reinterpret_cast<Atom*>(data);
            for (unsigned long i = 0; i < count; ++i)
                if (atoms[i] == atom) found = true;
        }
        if (data) XFree(data);
        return found;
    }

    // Sets both the UTF-8 _NET_WM_NAME for EWMH managers and the older WM_NAME. XStoreName
    // receives the same UTF-8 bytes.
    void setTitleLocked(Surface& s, const std::wstring& title) {
        const std::string utf8 = utf8FromWide(title);
        XChangeProperty(dpy_, s.window, atoms_[kNetName], atoms_[kUtf8], 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(utf8.data()), static_cast<int>(utf8.size()));
        XStoreName(dpy_, s.window, utf8.c_str());
    }

    void setDecoratedLocked(Surface& s, bool decorated) {
        // Motif hints: flags = decorations, decorations = all or none.
        long hints[5] = {2, 0, decorated ? 1 : 0, 0, 0};
        XChangeProperty(dpy_, s.window, atoms_[kMotifHints], atoms_[kMotifHints], 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(hints), 5);
    }

    void setTransientLocked(Surface& s, SurfaceId owner) {
        Surface* o = surfaceOf(owner);
        if (o)
            XSetTransientForHint(dpy_, s.window, o->window);
        else
            XDeleteProperty(dpy_, s.window, XA_WM_TRANSIENT_FOR);
    }

    // With a manager, focus is requested through _NET_ACTIVE_WINDOW and the manager decides.
    // Source 1 marks an application request. Without a manager, focus is set directly.
    void activateLocked(Surface& s, bool justMapped) {
        if (hasWindowManager()) {
            XEvent e{};
            e.xclient.type = ClientMessage;
            e.xclient.window = s.window;
            e.xclient.message_type = atoms_[kActiveWindow];
            e.xclient.format = 32;
            e.xclient.data.l[0] = 1;
            e.xclient.data.l[1] = CurrentTime;
            XSendEvent(dpy_, root_, False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
            return;
        }
        // Without a desktop the focus is set directly, once the window can be seen.
        if (justMapped) {
            s.focusWhenMapped = true;
            return;
        }
        XWindowAttributes wa;
        // XSetInputFocus on a window that is not viewable is an error, so the map state is checked
        // first.
        if (XGetWindowAttributes(dpy_, s.window, &wa) && wa.map_state == IsViewable)
            XSetInputFocus(dpy_, s.window, RevertToParent, CurrentTime);
    }

    // A compositing manager owns the selection _NET_WM_CM_S<screen> while it runs. XFixes tells
    // when the owner changes, so that a compositor that starts or ends later is noticed.
    void watchCompositor() {
        // The screen number is appended to the name: screen 0 gives _NET_WM_CM_S0.
        std::string name = "_NET_WM_CM_S" + std::to_string(screen_);
        cmSelection_ = XInternAtom(dpy_, name.c_str(), False);
        int errorBase = 0;
        if (XFixesQueryExtension(dpy_, &fixesEventBase_, &errorBase)) {
            XFixesSelectSelectionInput(dpy_, root_, cmSelection_,
                                       XFixesSetSelectionOwnerNotifyMask |
                                           XFixesSelectionWindowDestroyNotifyMask |
                                           XFixesSelectionClientCloseNotifyMask);
        } else {
            // -1 makes translateEvent skip the XFixes test. compositing_ then keeps the value read
            // below for good.
            fixesEventBase_ = -1;
        }
        compositing_ = XGetSelectionOwner(dpy_, cmSelection_) != None;
    }

    // Turns one X event into at most one NativeEvent. A false result means nothing for the caller,
    // and the event is consumed anyway. out is reset first, so every field not set below keeps its
    // default.
    bool translateEvent(XEvent& e, NativeEvent& out) {
        out = NativeEvent{};
        if (fixesEventBase_ >= 0 && e.type == fixesEventBase_ + XFixesSelectionNotify) {
            auto& n = reinterpret_cast<XFixesSelectionNotifyEvent&>(e);
            if (n.selection != cmSelection_) return false;
            // A new owner means a compositor runs. A destroyed owner window, a closed client, or
            // an owner set to None means it stopped. Only a change is reported.
            bool now = n.subtype == XFixesSetSelectionOwnerNotify && n.owner != None;
            if (now == compositing_) return false;
            compositing_ = now;
            out.kind = EventKind::CompositingChanged;
            return true;
        }
        // Keys remapped by other programs (xdotool types characters this way) must read right.
        if (e.type == MappingNotify) {
            XRefreshKeyboardMapping(&e.xmapping);
            return false;
        }
        // Every event not addressed to a known surface window stops here.
        SurfaceId id = idOf(e.xany.window);
        if (!id) return false;
        out.surface = id;
        switch (e.type) {
        case MotionNotify:
            out.kind = EventKind::MouseMove;
            // Pointer positions are reported in root coordinates.
            out.pt = POINT{e.xmotion.x_root, e.xmotion.y_root};
            return true;
        case EnterNotify:
            // Crossings caused by grabs are skipped. A normal enter is reported as a plain move.
            if (e.xcrossing.mode != NotifyNormal) return false;
            out.kind = EventKind::MouseMove;
            out.pt = POINT{e.xcrossing.x_root, e.xcrossing.y_root};
            return true;
        case LeaveNotify:
            // Leaving into a child window keeps the pointer inside, so NotifyInferior is not a
            // leave.
            if (e.xcrossing.mode != NotifyNormal || e.xcrossing.detail == NotifyInferior) return false;
            out.kind = EventKind::PointerLeft;
            out.pt = POINT{e.xcrossing.x_root, e.xcrossing.y_root};
            return true;
        case ButtonPress:
        case ButtonRelease: {
            out.pt = POINT{e.xbutton.x_root, e.xbutton.y_root};
            unsigned b = e.xbutton.button;
            // Buttons 4 and 5 are wheel notches. The release half is dropped, so each notch gives
            // one Wheel event of plus or minus WHEEL_DELTA.
            if (b == Button4 || b == Button5) {
                if (e.type == ButtonRelease) return false;
                out.kind = EventKind::Wheel;
                out.wheel = b == Button4 ? WHEEL_DELTA : -WHEEL_DELTA;
                return true;
            }
            // Buttons above 3, such as side buttons, are ignored.
            if (b > Button3) return false;
            out.kind = e.type == ButtonPress ? EventKind::ButtonDown : EventKind::ButtonUp;
            out.button = b == Button1 ? 1 : b == Button2 ? 2 : 3;
            return true;
        }
        case KeyPress:
        case KeyRelease: {
            KeySym sym = 0;
            std::wstring typed;
            Surface* s = surfaceOf(id);
            if (e.type == KeyPress && s && s->xic) {
                // Committed text of any length: a composed character or an input method's phrase.
                char buffer[256];
                std::string utf8;
                Status status = 0;
                // Up to 255 bytes are tried first. On XBufferOverflow, n is the size needed, and
                // the lookup is repeated into a buffer of that size.
                int n = Xutf8LookupString(s->xic, &e.xkey, buffer, sizeof buffer - 1, &sym, &status);
                if (status == XBufferOverflow && n > 0) {
                    std::string big(static_cast<size_t>(n) + 1, '\0');
                    n = Xutf8LookupString(s->xic, &e.xkey, big.data(), n, &sym, &status);
                    utf8.assign(big.data(), static_cast<size_t>(std::max(n, 0)));
                } else if (n > 0 && (status == XLookupChars || status == XLookupBoth)) {
                    utf8.assign(buffer, static_cast<size_t>(n));
                }
                // sym holds a keysym only for XLookupKeySym or XLookupBoth. Otherwise it is
                // cleared so that a stale value is not mapped.
                if (status != XLookupKeySym && status != XLookupBoth) sym = 0;
                typed = wideFromUtf8(utf8);
                // An input method that cannot convert the key still names its keysym.
                if (typed.empty() && status == XLookupKeySym && !(e.xkey.state & ControlMask))
                    if (wchar_t c = charOfKeysym(sym)) typed.assign(1, c);
            } else {
                // Without an input context, XLookupString gives at most Latin-1 text. With Control
                // held it returns control characters, so Ctrl+C types "\x03", while the keysym
                // fallback is skipped for Control.
                char text[16] = {};
                int n = XLookupString(&e.xkey, text, sizeof text, &sym, nullptr);
                if (e.type == KeyPress) {
                    if (sym >= 0x1000100 && sym <= 0x110FFFF)
                        typed.assign(1, static_cast<wchar_t>(sym - 0x1000000));
                    else if (n == 0 && !(e.xkey.state & ControlMask) && charOfKeysym(sym))
                        typed.assign(1, charOfKeysym(sym));
                    else if (n == 1)
                        typed.assign(1, static_cast<wchar_t>(static_cast<unsigned char>(text[0])));
                }
            }
            // Shift+1 gives XK_exclam, which has no code. The retry with index 0 finds XK_1 and
            // gives '1'.
            out.vk = vkOfKeysym(sym);
            if (!out.vk) {
                KeySym base = XLookupKeysym(&e.xkey, 0);
                out.vk = vkOfKeysym(base);
            }
            // Characters without a key of their own come as VK_PACKET, as injected text on Windows.
            if (!out.vk && !typed.empty()) out.vk = VK_PACKET;
            // A key with neither a code nor text is dropped, its release included.
            if (!out.vk) return false;
            out.kind = e.type == KeyPress ? EventKind::KeyDown : EventKind::KeyUp;
            // The Delete key types nothing on Windows.
            typed.erase(std::remove(typed.begin(), typed.end(), L'\x7f'), typed.end());
            // Releases carry no text.
            if (e.type == KeyPress) out.text = typed;
            out.pt = POINT{e.xkey.x_root, e.xkey.y_root};
            return true;
        }
        // Unlike pointer positions, the exposed rectangle is in window coordinates.
        case Expose:
            out.kind = EventKind::Exposed;
            out.rect =
                RECT{e.xexpose.x, e.xexpose.y, e.xexpose.x + e.xexpose.width, e.xexpose.y + e.xexpose.height};
            return true;
        // Completes a focus deferred by activateLocked when no manager runs. The event itself is
        // not reported.
        case MapNotify: {
            Surface* s = surfaceOf(id);
            if (s && s->focusWhenMapped) {
                s->focusWhenMapped = false;
                XSetInputFocus(dpy_, s->window, RevertToParent, CurrentTime);
            }
            return false;
        }
        case ReparentNotify: {
            Surface* s = surfaceOf(id);
            // Reparenting back to the root clears the flag, so root positions are trusted again.
            if (s) s->reparented = e.xreparent.parent != root_;
            return false;
        }
        case ConfigureNotify: {
            Surface* s = surfaceOf(id);
            // A synthetic notice (the window manager's) and a real one of a window still on the root
            // carry root positions. A real one of a window inside a manager's frame carries its place
            // in the frame; asking the server where it is now would catch the frame half-placed, so
            // only the size is taken and the position stays until the manager's own notice.
            int x = e.xconfigure.x, y = e.xconfigure.y;
            if (!e.xconfigure.send_event && s && s->reparented) {
                x = s->rect.left;
                y = s->rect.top;
            }
            out.kind = EventKind::Configure;
            out.rect = RECT{x, y, x + e.xconfigure.width, y + e.xconfigure.height};
            if (s && s->requestPending) {
                // The window manager's own (synthetic) notice is its final word; a real one that
                // differs from what we asked for predates our request.
                if (EqualRect(&out.rect, &s->requested) || e.xconfigure.send_event) {
                    s->requestPending = false;
                } else {
                    return false;
                }
            }
            if (s) {
                // An echo of an earlier request of ours would undo the later ones.
                if (s->overrideRedirect) return false;
                // A notice equal to the known rectangle changes nothing. Since setGeometry stores
                // rect before the server answers, the server's matching answer to our own request
                // is dropped here as well.
                if (EqualRect(&s->rect, &out.rect)) return false;
                s->rect = out.rect;
            }
            return true;
        }
        case ClientMessage:
            // Only WM_DELETE_WINDOW is handled. Every other client message is dropped.
            if (static_cast<Atom>(e.xclient.message_type) == atoms_[kProtocols] &&
                static_cast<Atom>(e.xclient.data.l[0]) == atoms_[kDeleteWindow]) {
                out.kind = EventKind::CloseRequest;
                return true;
            }
            return false;
        case FocusIn:
        case FocusOut:
            // Focus changes caused by grabs, and the pointer-focus detail, are not real gains or
            // losses.
            if (e.xfocus.mode == NotifyGrab || e.xfocus.mode == NotifyUngrab ||
                e.xfocus.detail == NotifyPointer)
                return false;
            out.kind = e.type == FocusIn ? EventKind::FocusGained : EventKind::FocusLost;
            return true;
        default:
            return false;
        }
    }

    ::Display* dpy_;
    int screen_;
    ::Window root_;
    Visual* argbVisual_ = nullptr;
    Colormap argbColormap_ = 0;
    Atom atoms_[kAtomCount] = {};
    // nextEvent polls the read end, and wake writes to the other. Both are -1 when pipe2 failed.
    int wake_[2] = {-1, -1};
    // Guards every member used together with dpy_. nextEvent holds it only while draining the
    // queue.
    std::recursive_mutex mutex_;
    std::map<SurfaceId, Surface> surfaces_;
    std::map<::Window, SurfaceId> byWindow_;
    // Keyed by cursor-font glyph, so Cursor values sharing a glyph share one cursor.
    std::map<unsigned, ::Cursor> cursors_;
    // The order restack last received. An identical list skips all work.
    std::vector<SurfaceId> lastOrder_;
    SurfaceId next_ = 1;
    Atom cmSelection_ = None;
    int fixesEventBase_ = -1;
    bool compositing_ = false;
    XIM xim_ = nullptr;
    bool clipboardTried_ = false;
    std::unique_ptr<X11Clipboard> clipboard_;
};

} // namespace

// Returns null when no display can be opened, or when the server lacks the Shape extension that
// setShape relies on. In that case the display is closed again.
std::unique_ptr<Backend> createX11Backend() {
    // XInitThreads must come before any other Xlib call. The static makes it run once per process.
    static bool threadsReady = XInitThreads() != 0;
    (void)threadsReady;
    ::Display* dpy = XOpenDisplay(nullptr);
    if (!dpy) return nullptr;
    int eventBase, errorBase;
    if (!XShapeQueryExtension(dpy, &eventBase, &errorBase)) {
        XCloseDisplay(dpy);
        return nullptr;
    }
    return std::make_unique<X11Backend>(dpy);
}

} // namespace uiplatform::wm
