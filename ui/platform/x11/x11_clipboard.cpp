// The X11 CLIPBOARD selection: offering UTF-8 text (INCR for large texts) and reading another
// program's text, on a private connection served by a thread of its own.
#include "ui/platform/x11/x11_clipboard.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

namespace uiplatform::wm {

namespace {

// No program's answer may make us hold more than this.
constexpr size_t kMaxReceived = size_t{64} << 20;
// How long a read waits for the owner to make progress.
constexpr auto kReadTimeout = std::chrono::seconds(3);

class X11ClipboardImpl : public X11Clipboard {
public:
    // Atom names are interned in one round trip, so their order must match the enum below. The
    // property atom is where converted data lands on our own 1x1 input-only window, which also
    // serves as the selection owner. PropertyChangeMask on that window delivers the PropertyNotify
    // events that incremental reads depend on.
    explicit X11ClipboardImpl(Display* dpy) : dpy_(dpy) {
        const char* names[] = {"CLIPBOARD", "UTF8_STRING", "TARGETS", "TEXT", "INCR", "QUORVEL_CLIP", "ATOM"};
        XInternAtoms(dpy_, const_cast<char**>(names), kAtoms, False, atoms_);
        XSetWindowAttributes a{};
        a.event_mask = PropertyChangeMask;
        window_ = XCreateWindow(dpy_, DefaultRootWindow(dpy_), -10, -10, 1, 1, 0, CopyFromParent, InputOnly,
                                CopyFromParent, CWEventMask, &a);
        // Chunks stay well under the largest request the server takes.
        long maxRequest =
            XExtendedMaxRequestSize(dpy_) ? XExtendedMaxRequestSize(dpy_) : XMaxRequestSize(dpy_);
        // The server limit is clamped to 4096..65536, so a reported 1,000,000 gives 65536 and
        // 1,000 gives 4096. Texts larger than chunk_ go out incrementally.
        chunk_ = std::clamp<size_t>(static_cast<size_t>(maxRequest), 4096, 64 * 1024);
        XFlush(dpy_);
        // If the pipe fails both ends stay -1. poke() then does nothing, and the thread only
        // notices work when the connection becomes readable or its one-second poll timeout
        // expires.
        if (pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0) wake_[0] = wake_[1] = -1;
        thread_ = std::thread([this] { run(); });
    }

    // The thread must be joined before the window and display go away, because run() still uses
    // dpy_. The display opened by open() is owned and closed here.
    ~X11ClipboardImpl() override {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stop_ = true;
        }
        // This wakes the thread out of poll so it sees stop_ without waiting for the timeout.
        poke();
        thread_.join();
        XDestroyWindow(dpy_, window_);
        XCloseDisplay(dpy_);
        if (wake_[0] >= 0) {
            close(wake_[0]);
            close(wake_[1]);
        }
    }

    void offer(const std::string& utf8) override {
        // Every Xlib call on dpy_ made after the thread starts is made with mutex_ held, so
        // callers and the thread never use the connection at the same time.
        std::lock_guard<std::mutex> lock(mutex_);
        text_ = utf8;
        XSetSelectionOwner(dpy_, atoms_[kClipboard], window_, CurrentTime);
        // Ownership is read back rather than assumed, because the server may refuse the change.
        owned_ = XGetSelectionOwner(dpy_, atoms_[kClipboard]) == window_;
        XFlush(dpy_);
    }

    void withdraw() override {
        std::lock_guard<std::mutex> lock(mutex_);
        // If another program has already taken the selection, it is left untouched.
        if (owned_ && XGetSelectionOwner(dpy_, atoms_[kClipboard]) == window_)
            XSetSelectionOwner(dpy_, atoms_[kClipboard], None, CurrentTime);
        owned_ = false;
        text_.clear();
        XFlush(dpy_);
    }

    bool owns() override {
        std::lock_guard<std::mutex> lock(mutex_);
        // The server knows at once when another program took it; our SelectionClear may lag.
        if (owned_ && XGetSelectionOwner(dpy_, atoms_[kClipboard]) != window_) {
            owned_ = false;
            text_.clear();
        }
        return owned_;
    }

    bool foreignHasText() override {
        std::lock_guard<std::mutex> lock(mutex_);
        ::Window owner = XGetSelectionOwner(dpy_, atoms_[kClipboard]);
        // None means no program owns CLIPBOARD. Our own window is excluded, so this is true only
        // for another program.
        return owner != None && owner != window_;
    }

    // A second call while a read is in progress returns false at once. wait_until releases mutex_,
    // which lets the thread handle the owner's events while this call waits.
    bool read(std::string* utf8) override {
        std::unique_lock<std::mutex> lock(mutex_);
        if (reading_) return false; // one read at a time
        // UTF8_STRING is tried first. If that fails or times out, STRING is tried and its Latin-1
        // bytes are converted to UTF-8.
        for (Atom target : {atoms_[kUtf8], static_cast<Atom>(XA_STRING)}) {
            reading_ = true;
            readDone_ = false;
            readOk_ = false;
            incr_ = false;
            received_.clear();
            // Stale data from an earlier reply is cleared first, so it cannot be taken for this
            // answer.
            XDeleteProperty(dpy_, window_, atoms_[kProperty]);
            XConvertSelection(dpy_, atoms_[kClipboard], target, atoms_[kProperty], window_, CurrentTime);
            XFlush(dpy_);
            // Events already pulled into Xlib's queue by earlier round trips leave the socket
            // quiet, so the thread is woken explicitly.
            poke();
            auto deadline = std::chrono::steady_clock::now() + kReadTimeout;
            size_t progress = 0;
            while (!readDone_) {
                if (done_.wait_until(lock, deadline) == std::cv_status::timeout) {
                    // A timeout ends the wait only if no bytes arrived during it. For example, an
                    // incremental owner that sends a chunk every second keeps extending the
                    // deadline, while an owner silent for three seconds ends this attempt.
                    if (received_.size() == progress) break; // the owner stalled
                    progress = received_.size();
                    deadline = std::chrono::steady_clock::now() + kReadTimeout;
                }
            }
            reading_ = false;
            if (readDone_ && readOk_) {
                *utf8 = target == XA_STRING ? latin1ToUtf8(received_) : received_;
                received_.clear();
                return true;
            }
        }
        received_.clear();
        return false;
    }

private:
    enum { kClipboard, kUtf8, kTargets, kText, kIncr, kProperty, kAtom, kAtoms };

    // An INCR transfer to one requestor.
    struct Outgoing {
        // property and type are what each chunk is written with. offset counts the bytes of data
        // already sent.
        Atom property = None;
        Atom type = None;
        std::string data;
        size_t offset = 0;
    };

    // Each byte at or above 0x80 becomes two bytes, for example 0xE9 becomes C3 A9.
    static std::string latin1ToUtf8(const std::string& s) {
        std::string out;
        for (unsigned char c : s) {
            if (c < 0x80) {
                out += static_cast<char>(c);
            } else {
                out += static_cast<char>(0xC0 | (c >> 6));
                out += static_cast<char>(0x80 | (c & 0x3F));
            }
        }
        return out;
    }

    // Only two-byte sequences are decoded. C3 A9 gives 0xE9, while C5 93 decodes to 0x153, which
    // is above 0xFF and becomes '?'. Three- and four-byte sequences each become a single '?'.
    static std::string utf8ToLatin1(const std::string& s) {
        std::string out;
        for (size_t i = 0; i < s.size();) {
            auto c = static_cast<unsigned char>(s[i]);
            if (c < 0x80) {
                out += static_cast<char>(c);
                ++i;
                continue;
            }
            size_t len = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
            if (len == 2 && i + 1 < s.size()) {
                unsigned cp = ((c & 0x1Fu) << 6) | (static_cast<unsigned char>(s[i + 1]) & 0x3Fu);
                out += cp < 0x100 ? static_cast<char>(cp) : '?';
            } else {
                out += '?';
            }
            i += len;
        }
        return out;
    }

    void poke() {
        if (wake_[1] >= 0) {
            char c = 1;
            // The pipe is non-blocking. A failed write means the pipe is full, so a wakeup is
            // already pending.
            ssize_t ignored = write(wake_[1], &c, 1);
            (void)ignored;
        }
    }

    void run() {
        for (;;) {
            {
                std::lock_guard<std::mutex> lock(mutex_);
                if (stop_) return;
                // The queue is drained under the lock. The lock is then released before poll, so
                // offer, read and the other calls can run while the thread sleeps.
                while (XPending(dpy_)) {
                    XEvent e;
                    XNextEvent(dpy_, &e);
                    handle(e);
                }
                XFlush(dpy_);
            }
            pollfd fds[2] = {{ConnectionNumber(dpy_), POLLIN, 0}, {wake_[0], POLLIN, 0}};
            // The one-second timeout bounds how long the thread can miss stop_ or queued events.
            poll(fds, wake_[0] >= 0 ? 2 : 1, 1000);
            if (wake_[0] >= 0 && (fds[1].revents & POLLIN)) {
                char buffer[64];
                // All pending wake bytes are drained so the next poll blocks again.
                while (::read(wake_[0], buffer, sizeof buffer) > 0) {
                }
            }
        }
    }

    // Needs mutex_.
    void handle(XEvent& e) {
        switch (e.type) {
        case SelectionClear:
            if (e.xselectionclear.selection == atoms_[kClipboard]) {
                owned_ = false;
                text_.clear();
            }
            break;
        case SelectionRequest:
            answer(e.xselectionrequest);
            break;
        case SelectionNotify:
            // Replies are ignored unless read() is waiting for them.
            if (reading_ && e.xselection.requestor == window_) received(e.xselection);
            break;
        case PropertyNotify:
            if (e.xproperty.window == window_) {
                // In an incremental read, each new value the owner writes to our property is one
                // chunk.
                if (reading_ && incr_ && e.xproperty.atom == atoms_[kProperty] &&
                    e.xproperty.state == PropertyNewValue)
                    incrChunk();
            } else if (e.xproperty.state == PropertyDelete) {
                // A requestor deleting its property asks for the next chunk of an outgoing
                // transfer. Other property deletions are ignored by sendNextChunk.
                sendNextChunk(e.xproperty.window, e.xproperty.atom);
            }
            break;
        default:
            break;
        }
    }

    void answer(const XSelectionRequestEvent& r) {
        XSelectionEvent reply{};
        reply.type = SelectionNotify;
        reply.display = r.display;
        reply.requestor = r.requestor;
        reply.selection = r.selection;
        reply.target = r.target;
        reply.time = r.time;
        // Old clients name no property: the target's name serves.
        Atom property = r.property != None ? r.property : r.target;
        // A reply with property None tells the requestor its request was refused. The reply is
        // sent in every case, so a requestor is never left waiting.
        reply.property = None;
        if (owned_ && r.selection == atoms_[kClipboard] && r.owner == window_) {
            if (r.target == atoms_[kTargets]) {
                // TEXT is advertised and served as UTF8_STRING.
                Atom targets[] = {atoms_[kTargets], atoms_[kUtf8], XA_STRING, atoms_[kText]};
                XChangeProperty(dpy_, r.requestor, property, XA_ATOM, 32, PropModeReplace,
                                reinterpret_cast<unsigned char*>(targets), 4);
                reply.property = property;
            } else if (r.target == atoms_[kUtf8] || r.target == atoms_[kText] || r.target == XA_STRING) {
                Atom type = r.target == XA_STRING ? XA_STRING : atoms_[kUtf8];
                std::string data = r.target == XA_STRING ? utf8ToLatin1(text_) : text_;
                // For example, 100000 bytes with chunk_ 65536 announces 100000 under INCR. The
                // chunks then go out as 65536, 34464 and 0 bytes, one per deletion.
                if (data.size() > chunk_) {
                    // INCR: announce the size, then one chunk per deletion of the property.
                    XSelectInput(dpy_, r.requestor, PropertyChangeMask);
                    long size = static_cast<long>(data.size());
                    XChangeProperty(dpy_, r.requestor, property, atoms_[kIncr], 32, PropModeReplace,
                                    reinterpret_cast<unsigned char*>(&size), 1);
                    // Keying on requestor and property lets several transfers run at once.
                    outgoing_[{r.requestor, property}] = Outgoing{property, type, std::move(data), 0};
                } else {
                    XChangeProperty(dpy_, r.requestor, property, type, 8, PropModeReplace,
                                    reinterpret_cast<const unsigned char*>(data.data()),
                                    static_cast<int>(data.size()));
                }
                reply.property = property;
            }
        }
        XSendEvent(dpy_, r.requestor, False, NoEventMask, reinterpret_cast<XEvent*>(&reply));
    }

    void sendNextChunk(::Window requestor, Atom property) {
        auto it = outgoing_.find({requestor, property});
        if (it == outgoing_.end()) return;
        Outgoing& o = it->second;
        // n is zero once offset reaches the end of data.
        size_t n = std::min(chunk_, o.data.size() - o.offset);
        XChangeProperty(dpy_, requestor, property, o.type, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(o.data.data() + o.offset),
                        static_cast<int>(n));
        o.offset += n;
        // The zero-length chunk just written ends the transfer.
        if (n == 0) {
            outgoing_.erase(it);
            // Watching the requestor's properties stops once its transfer is over.
            XSelectInput(dpy_, requestor, NoEventMask);
        }
    }

    // Reads and deletes our property; false when it cannot be read.
    bool takeProperty(Atom* type, std::string* data) {
        data->clear();
        long offset = 0;
        for (;;) {
            Atom actual;
            int format;
            unsigned long count, after;
            unsigned char* bytes = nullptr;
            // The property is read in pieces of up to 1<<20 units, with offset counted in 32-bit
            // units.
            if (XGetWindowProperty(dpy_, window_, atoms_[kProperty], offset, 1 << 20, False, AnyPropertyType,
                                   &actual, &format, &count, &after, &bytes) != Success) {
                if (bytes) XFree(bytes);
                return false;
            }
            *type = actual;
            size_t unit = format == 32 ? sizeof(long) : format == 16 ? sizeof(short) : 1;
            if (bytes && data->size() + count * unit <= kMaxReceived)
                data->append(reinterpret_cast<const char*>(bytes), count * unit);
            if (bytes) XFree(bytes);
            if (after == 0 || data->size() >= kMaxReceived) break;
            offset += static_cast<long>(count * unit / 4);
        }
        // Deleting the property is what tells an incremental sender to write its next chunk.
        XDeleteProperty(dpy_, window_, atoms_[kProperty]);
        return true;
    }

    void received(const XSelectionEvent& e) {
        // A None property means the owner refused this target, so read() moves on to the next one.
        if (e.property == None) {
            finish(false);
            return;
        }
        Atom type;
        std::string data;
        if (!takeProperty(&type, &data)) {
            finish(false);
            return;
        }
        if (type == atoms_[kIncr]) {
            // The deletion done by takeProperty has already signalled the owner to start sending.
            incr_ = true; // chunks follow as the property is written again
            return;
        }
        received_ = std::move(data);
        finish(true);
    }

    void incrChunk() {
        Atom type;
        std::string data;
        if (!takeProperty(&type, &data)) {
            finish(false);
            return;
        }
        // A zero-length chunk marks the end of the transfer.
        if (data.empty()) {
            finish(true);
            return;
        }
        // A transfer that would exceed kMaxReceived fails rather than growing further.
        if (received_.size() + data.size() > kMaxReceived) {
            finish(false);
            return;
        }
        received_ += data;
        done_.notify_all(); // progress
    }

    // readDone_ ends the waiting loop in read(), and readOk_ decides whether received_ is
    // returned.
    void finish(bool ok) {
        readOk_ = ok;
        readDone_ = true;
        incr_ = false;
        done_.notify_all();
    }

    Display* dpy_;
    ::Window window_ = 0;
    Atom atoms_[kAtoms] = {};
    // This value is replaced in the constructor.
    size_t chunk_ = 65536;
    int wake_[2] = {-1, -1};
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable done_;
    bool stop_ = false;
    bool owned_ = false;
    std::string text_;
    std::map<std::pair<::Window, Atom>, Outgoing> outgoing_;
    // These flags and received_ carry one read between read() and the thread. They are guarded by
    // mutex_.
    bool reading_ = false, readDone_ = false, readOk_ = false, incr_ = false;
    std::string received_;
};

} // namespace

// This returns null when no display can be opened. The implementation takes the display and closes
// it when destroyed.
std::unique_ptr<X11Clipboard> X11Clipboard::open() {
    Display* dpy = XOpenDisplay(nullptr);
    if (!dpy) return nullptr;
    return std::make_unique<X11ClipboardImpl>(dpy);
}

} // namespace uiplatform::wm
