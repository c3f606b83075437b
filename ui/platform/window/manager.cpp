// The window manager's core: the manager object, backend choice, thread queues, window lookup.
#include "ui/platform/window/manager.h"

#include <cstdlib>
#include <cstdio>
#include <cstring>

namespace uiplatform::wm {

// Lives for the whole process: windows may be touched from thread exit handlers.
Manager& manager() {
    // Allocated and never deleted, so no static destructor ever tears it down at process exit.
    static Manager* manager = new Manager();
    return *manager;
}

Window* findWindow(HWND hwnd) {
    auto& m = manager();
    // Windows are keyed by the numeric value of their handle.
    auto it = m.windows.find(reinterpret_cast<uintptr_t>(hwnd));
    return it == m.windows.end() ? nullptr : it->second;
}

Window* findWindowOrFail(HWND hwnd) {
    Window* w = findWindow(hwnd);
    // The last error is set only when the lookup misses; a hit leaves it untouched.
    if (!w) SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return w;
}

namespace {
// Read only when the first backend is made, and changed only through SelectBackend before that.
host::Backend backendChoice = host::Backend::Automatic;

std::unique_ptr<Backend> makeBackend() {
    // Only Automatic consults the environment, and the names must match exactly: "x11" selects
    // X11, while "X11" or any other text falls through to the DISPLAY check.
    host::Backend choice = backendChoice;
    if (choice == host::Backend::Automatic) {
        const char* env = getenv("UIPLATFORM_BACKEND");
        if (env && strcmp(env, "headless") == 0)
            choice = host::Backend::Headless;
        else if (env && strcmp(env, "x11") == 0)
            choice = host::Backend::X11;
    }
    if (choice == host::Backend::Headless) return createHeadlessBackend();
    if (choice == host::Backend::X11) {
        if (auto x11 = createX11Backend()) return x11;
        // Never run without a display backend: the program keeps working, unseen, and says why.
        const char* display = getenv("DISPLAY");
        fprintf(stderr, "uiplatform: cannot open the X display \"%s\"; using the headless display\n",
                display ? display : "");
        return createHeadlessBackend();
    }
    // In automatic mode X11 is tried only when DISPLAY is set and non-empty, and if it fails the
    // fallback to headless is silent.
    const char* display = getenv("DISPLAY");
    if (display && *display) {
        if (auto x11 = createX11Backend()) return x11;
    }
    return createHeadlessBackend();
}

// Ends a thread's queue when the thread ends: whoever still waits on it is released.
struct QueueOwner {
    // Null until currentQueue creates a queue for this thread, so threads that never asked for one
    // do nothing at exit.
    ThreadQueue* queue = nullptr;
    ~QueueOwner() {
        if (!queue) return;
        Lock lock(manager().mutex);
        queue->alive = false;
        // An item with a sender belongs to that sender, which is marked done and woken. A posted
        // task has no sender and belongs to the queue, so it is deleted here without running.
        for (SentItem* item : queue->sent) {
            item->done = true;
            if (item->sender)
                notifyQueue(item->sender);
            else
                delete item;
        }
        queue->sent.clear();
        queue->timers.clear();
        clipboardThreadEnded(queue->thread);
        freeWindowsOfEndedThread(queue->thread);
        manager().queues.erase(queue->thread);
        manager().endedQueues.push_back(queue);
        // The queue object itself stays: senders may still hold a pointer to it.
    }
};
thread_local QueueOwner queueOfThisThread;
} // namespace

} // namespace uiplatform::wm

bool uiplatform::host::SelectBackend(Backend choice) {
    using namespace uiplatform::wm;
    Lock lock(manager().mutex);
    // Once a backend exists the choice is fixed, so this returns false.
    if (manager().backend) return false;
    backendChoice = choice;
    return true;
}

namespace uiplatform::wm {

Backend* currentBackend() {
    auto& m = manager();
    // The backend is made on first use, which is when backendChoice is read.
    if (!m.backend) {
        m.backend = makeBackend();
        m.backendChosen = true;
    }
    return m.backend.get();
}

ThreadQueue* queueOf(DWORD thread) {
    auto it = manager().queues.find(thread);
    return it == manager().queues.end() ? nullptr : it->second;
}

ThreadQueue* currentQueue() {
    // The first call on a thread creates and registers its queue; queueOfThisThread then tears it
    // down when the thread ends.
    if (!queueOfThisThread.queue) {
        auto* q = new ThreadQueue();
        q->thread = GetCurrentThreadId();
        manager().queues[q->thread] = q;
        queueOfThisThread.queue = q;
    }
    return queueOfThisThread.queue;
}

void notifyQueue(ThreadQueue* queue) {
    if (!queue) return;
    queue->wake.notify_all();
    // A pumping thread may be blocked inside the backend rather than on the condition variable, so
    // the backend is woken too.
    if (queue->pumping && manager().backend) manager().backend->wake();
}

void postTask(DWORD thread, std::function<void()> task) {
    ThreadQueue* q = queueOf(thread);
    // A task for an unknown or ended thread is dropped without running.
    if (!q || !q->alive) return;
    auto* item = new SentItem();
    item->task = std::move(task);
    q->sent.push_back(item);
    notifyQueue(q);
}

HWND topLevelOf(HWND hwnd) {
    Window* w = findWindow(hwnd);
    // The walk stops at the first parent handle that is not registered and returns the last window
    // found; an unknown hwnd gives null.
    while (w && w->parent) {
        Window* p = findWindow(w->parent);
        if (!p) break;
        w = p;
    }
    return w ? w->hwnd : nullptr;
}

// Nested windows far out add up beyond any screen; the sums are kept in range.
RECT screenRect(const Window* w) {
    // The rect is relative to the parent's client area, and clientOrigin recurses up the chain. A
    // parent whose client origin is (100,50) moves a child left edge of 10 to 110.
    RECT r = w->rect;
    if (w->parent) {
        if (Window* p = findWindow(w->parent)) {
            POINT o = clientOrigin(p);
            r = RECT{clampPosition(static_cast<long long>(r.left) + o.x),
                     clampPosition(static_cast<long long>(r.top) + o.y),
                     clampPosition(static_cast<long long>(r.right) + o.x),
                     clampPosition(static_cast<long long>(r.bottom) + o.y)};
        }
    }
    return r;
}

POINT clientOrigin(const Window* w) {
    RECT r = screenRect(w);
    return POINT{clampPosition(static_cast<long long>(r.left) + w->client.left),
                 clampPosition(static_cast<long long>(r.top) + w->client.top)};
}

void restackBackend() {
    auto& m = manager();
    if (!m.backend) return;
    std::vector<SurfaceId> order;
    for (HWND h : m.zorder) {
        Window* w = findWindow(h);
        if (w && w->surface) order.push_back(w->surface);
    }
    m.backend->restack(order);
}

LRESULT callProcedure(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    WNDPROC proc;
    {
        Lock lock(manager().mutex);
        Window* w = findWindow(hwnd);
        if (!w || !w->proc) return 0;
        // Another thread's window runs its procedure on its own thread.
        if (w->thread != GetCurrentThreadId()) {
            lock.unlock();
            return SendMessageW(hwnd, msg, wParam, lParam);
        }
        proc = w->proc;
    }
    // The call is made with no lock held, so the procedure may call back into the manager.
    return proc(hwnd, msg, wParam, lParam);
}

bool messageMatches(UINT msg, UINT minMsg, UINT maxMsg) {
    // Here (0,0) means no filter. With min 0x200 and max 0x100, both 0x50 and 0x300 match, but
    // 0x150 does not.
    if (minMsg == 0 && maxMsg == 0) return true;
    if (minMsg <= maxMsg) return msg >= minMsg && msg <= maxMsg;
    // A reversed range selects everything outside it.
    return msg >= minMsg || msg <= maxMsg;
}

bool windowMatches(HWND msgHwnd, HWND filter) {
    if (!filter) return true;
    // -1 selects only messages that have no window.
    if (filter == reinterpret_cast<HWND>(-1)) return msgHwnd == nullptr;
    if (msgHwnd == filter) return true;
    // A filter window also selects messages of its descendants.
    Window* w = findWindow(msgHwnd);
    // Ancestors are climbed until a parent handle is not registered.
    while (w && w->parent) {
        if (w->parent == filter) return true;
        w = findWindow(w->parent);
    }
    return false;
}

} // namespace uiplatform::wm
