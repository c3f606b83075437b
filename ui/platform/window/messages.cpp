// Per-thread message queues: sent, posted, quit, input, paint, timers, in that order.
#include "ui/platform/window/manager.h"

#include <algorithm>
#include <chrono>

namespace uiplatform::wm {

namespace {

// A 64-bit tick count keeps timer due times from wrapping, so comparisons such as `due > now` stay
// ordered however long the process runs.
ULONGLONG tickNow() {
    return GetTickCount64();
}

// Runs one message sent from another thread (or internal work). Called with the lock.
void runSent(Lock& lock, ThreadQueue* q) {
    // The item is popped before the lock is released, so a nested call that also drains this queue
    // (from inside the procedure) cannot run the same item twice.
    SentItem* item = q->sent.front();
    q->sent.pop_front();
    // Procedures and tasks run unlocked, so they may call back into the manager or send to other
    // threads. `inSend` is raised only for real messages, which is what `InSendMessage` reports.
    lock.unlock();
    LRESULT result = 0;
    if (item->task) {
        item->task();
    } else {
        q->inSend++;
        result = callProcedure(item->hwnd, item->msg, item->wParam, item->lParam);
        q->inSend--;
    }
    lock.lock();
    // A waiting sender owns the item and frees it after reading the result. With no sender (posted
    // work, or a sender that timed out while this ran), nobody else holds the pointer and it is
    // deleted here.
    if (item->sender) {
        item->result = result;
        item->done = true;
        notifyQueue(item->sender);
    } else {
        delete item;
    }
}

// Moves backend events into the queues. waitMs < 0 waits without limit.
bool pumpEvents(Lock& lock, ThreadQueue* q, int waitMs) {
    // Only one thread at a time reads backend events. A thread that finds the pump busy waits on
    // its own condition for up to `waitMs` and reports no events. The pumping thread or routing
    // will wake it.
    auto& m = manager();
    if (m.pumpBusy) {
        if (waitMs != 0) {
            if (waitMs < 0)
                q->wake.wait(lock);
            else
                q->wake.wait_for(lock, std::chrono::milliseconds(waitMs));
        }
        return false;
    }
    Backend* b = currentBackend();
    m.pumpBusy = true;
    q->pumping = true;
    bool any = false;
    // At most 64 events per call, and only the first read may block. The lock is dropped around
    // `nextEvent` so other threads can post and send while this one waits on the backend.
    for (int i = 0; i < 64; ++i) {
        NativeEvent ev;
        lock.unlock();
        bool got = b->nextEvent(ev, i == 0 ? waitMs : 0);
        lock.lock();
        if (!got) break;
        any = true;
        // Routing may hand the event to any thread's queue, not only this one.
        routeNativeEvent(lock, ev);
    }
    q->pumping = false;
    m.pumpBusy = false;
    // Another thread may be waiting to pump.
    for (auto& [tid, other] : m.queues) {
        if (other != q) other->wake.notify_all();
    }
    return any;
}

// Returns the oldest posted message that passes both filters. Without `PM_REMOVE` it stays queued,
// so the next peek returns it again. Returning right after `erase` means the invalidated iterator
// is never used.
bool takePosted(ThreadQueue* q, HWND filter, UINT minMsg, UINT maxMsg, UINT flags, MSG* out) {
    for (auto it = q->posted.begin(); it != q->posted.end(); ++it) {
        if (!windowMatches(it->hwnd, filter) || !messageMatches(it->message, minMsg, maxMsg)) continue;
        *out = *it;
        if (flags & PM_REMOVE) q->posted.erase(it);
        return true;
    }
    return false;
}

// A window wants painting while it has an update region or an internal paint request.
bool needsPaint(const Window* w) {
    return w->update || w->internalPaint;
}

// `WM_PAINT` is never queued; it is synthesised from window state on each call and is not removed.
// It keeps coming until the window validates or `internalPaint` is cleared.
bool takePaint(ThreadQueue* q, HWND filter, UINT minMsg, UINT maxMsg, MSG* out) {
    if (!messageMatches(WM_PAINT, minMsg, maxMsg)) return false;
    // Parents before their children, so children paint over them.
    std::vector<HWND> order;
    std::function<void(HWND)> walk = [&](HWND h) {
        Window* w = findWindow(h);
        if (!w) return;
        order.push_back(h);
        for (auto it = w->children.rbegin(); it != w->children.rend(); ++it)
            walk(*it);
    };
    // `zorder` and `children` are front-most first, so both are walked in reverse to start at the
    // back. For example, with `zorder [A, B]` and B's children `[c1, c2]`, the order is B, c2, c1,
    // then A and its descendants.
    for (auto it = manager().zorder.rbegin(); it != manager().zorder.rend(); ++it)
        walk(*it);
    for (HWND h : order) {
        Window* w = findWindow(h);
        // Only windows owned by this queue's thread, passing the filter and visible, are offered.
        if (!w || w->thread != q->thread || !needsPaint(w) || !windowMatches(h, filter)) continue;
        if (!IsWindowVisible(h)) continue;
        *out = MSG{h, WM_PAINT, 0, 0, GetTickCount(), manager().cursor};
        return true;
    }
    return false;
}

// Of the due timers that pass the window filter, the earliest due is chosen, so the one that has
// waited longest fires first. `lParam` carries the timer procedure so `DispatchMessageW` can match
// it against the live timer.
bool takeTimer(ThreadQueue* q, HWND filter, UINT minMsg, UINT maxMsg, UINT flags, MSG* out) {
    if (!messageMatches(WM_TIMER, minMsg, maxMsg)) return false;
    ULONGLONG now = tickNow();
    Timer* best = nullptr;
    for (auto& t : q->timers) {
        if (t.due > now || !windowMatches(t.hwnd, filter)) continue;
        if (!best || t.due < best->due) best = &t;
    }
    if (!best) return false;
    *out = MSG{
        best->hwnd,      WM_TIMER, best->id, reinterpret_cast<LPARAM>(best->proc), static_cast<DWORD>(now),
        manager().cursor};
    // Late timers fire once, not once per missed period.
    if (flags & PM_REMOVE) best->due = now + best->interval;
    return true;
}

// Returns the milliseconds until the next timer or hover check, 0 when one is already due, and -1
// when there is neither. For example, timers due in 250 and 40 with a hover of 100 give 40. The
// result is capped at the largest int.
int nextTimeout(ThreadQueue* q) {
    long long timeout = -1;
    ULONGLONG now = tickNow();
    for (auto& t : q->timers) {
        long long left = t.due > now ? static_cast<long long>(t.due - now) : 0;
        if (timeout < 0 || left < timeout) timeout = left;
    }
    int hover = hoverTimeout(q);
    if (hover >= 0 && (timeout < 0 || hover < timeout)) timeout = hover;
    return static_cast<int>(std::min<long long>(timeout, 0x7fffffff));
}

// The heart of GetMessageW and PeekMessageW. Returns true with a message, false when
// none is available (only without waiting).
bool retrieveMessage(MSG* out, HWND filter, UINT minMsg, UINT maxMsg, UINT flags, bool wait) {
    // Sent messages are always run, never returned. Then come posted messages, quit, fresh backend
    // events, input, paint and timers. Each `continue` restarts from the top so that anything of
    // higher priority that appeared meanwhile goes first.
    Lock lock(manager().mutex);
    ThreadQueue* q = currentQueue();
    for (;;) {
        if (!q->sent.empty()) {
            runSent(lock, q);
            continue;
        }
        if (takePosted(q, filter, minMsg, maxMsg, flags, out)) break;
        // Quit is reported only once no matching posted message is left, and is a flag rather than
        // a queued message.
        if (q->quit && messageMatches(WM_QUIT, minMsg, maxMsg)) {
            *out =
                MSG{nullptr, WM_QUIT, static_cast<WPARAM>(q->quitCode), 0, GetTickCount(), manager().cursor};
            if (flags & PM_REMOVE) q->quit = false;
            break;
        }
        // New events may have produced sent or posted messages, so the checks start over.
        if (pumpEvents(lock, q, 0)) continue;
        // When the pump was busy elsewhere, `pumpEvents` returned at once, but another thread may
        // have sent something meanwhile.
        if (!q->sent.empty()) continue;
        if (takeInput(lock, q, filter, minMsg, maxMsg, flags, out)) break;
        // Taking input may itself queue sent or posted messages, which must precede paint.
        if (!q->sent.empty() || !q->posted.empty()) continue;
        if (takePaint(q, filter, minMsg, maxMsg, out)) break;
        checkHover(q);
        // Hover checking can leave posted messages behind, and they take priority over timers.
        if (!q->posted.empty()) continue;
        if (takeTimer(q, filter, minMsg, maxMsg, flags, out)) break;
        if (!wait) return false;
        int timeout = nextTimeout(q);
        // Something is already due, so loop again rather than block.
        if (timeout == 0) continue;
        // Blocks on the backend, or on this queue's condition when another thread is pumping,
        // until the next due time; -1 waits without limit.
        pumpEvents(lock, q, timeout);
    }
    // Recorded for `GetMessageTime` and `GetMessagePos`, also when the message was only peeked.
    q->last = *out;
    return true;
}

} // namespace

// Drops every timer of the window from every thread's queue; `remove_if` plus `erase` compacts
// each vector in one pass.
void freeTimersOf(HWND hwnd) {
    for (auto& [tid, q] : manager().queues) {
        auto& t = q->timers;
        t.erase(std::remove_if(t.begin(), t.end(), [&](const Timer& x) { return x.hwnd == hwnd; }), t.end());
    }
}

// Returns true when the queue ran dry or a quit was met, and false when `maxMessages` ran out with
// messages possibly left.
bool dispatchUntilIdle(int maxMessages, bool* quit) {
    *quit = false;
    for (int i = 0; i < maxMessages; ++i) {
        MSG msg;
        if (!retrieveMessage(&msg, nullptr, 0, 0, PM_REMOVE, false)) return true;
        // Retrieval with `PM_REMOVE` cleared the quit flag; posting it again restores both flag
        // and code.
        if (msg.message == WM_QUIT) {
            // Leave it for the caller's message loop.
            PostQuitMessage(static_cast<int>(msg.wParam));
            *quit = true;
            return true;
        }
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    return false;
}

} // namespace uiplatform::wm

using namespace uiplatform::wm;

// Returns -1 for a null `msg`, or for a filter window that does not exist or belongs to another
// thread. -1 as a filter is passed through to `windowMatches` unchecked. 0 means `WM_QUIT` and 1
// means any other message.
BOOL WINAPI GetMessageW(LPMSG msg, HWND hwnd, UINT minMsg, UINT maxMsg) {
    if (!msg) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return -1;
    }
    if (hwnd && hwnd != reinterpret_cast<HWND>(-1)) {
        Lock lock(manager().mutex);
        Window* w = findWindowOrFail(hwnd);
        if (!w) return -1;
        if (w->thread != GetCurrentThreadId()) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return -1;
        }
    }
    retrieveMessage(msg, hwnd, minMsg, maxMsg, PM_REMOVE, true);
    return msg->message == WM_QUIT ? 0 : 1;
}

// Only the `PM_REMOVE` bit is forwarded; other flag bits have no effect. Unlike `GetMessageW`, the
// filter window only has to exist, not belong to this thread.
BOOL WINAPI PeekMessageW(LPMSG msg, HWND hwnd, UINT minMsg, UINT maxMsg, UINT flags) {
    if (!msg) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (hwnd && hwnd != reinterpret_cast<HWND>(-1) && !IsWindow(hwnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    return retrieveMessage(msg, hwnd, minMsg, maxMsg, flags & PM_REMOVE, false) ? TRUE : FALSE;
}

// Returns once something could be retrieved, without removing it and without filtering. Raw input
// still in the manager's shared queue counts even before it is assigned to a thread. Sent messages
// are run here rather than reported.
BOOL WINAPI WaitMessage() {
    Lock lock(manager().mutex);
    ThreadQueue* q = currentQueue();
    for (;;) {
        if (!q->sent.empty()) {
            runSent(lock, q);
            continue;
        }
        if (!q->posted.empty() || q->quit || !q->input.empty() || !manager().rawInput.empty()) return TRUE;
        MSG m;
        // `PM_NOREMOVE` keeps `takeTimer` from rescheduling the timer it finds.
        if (takePaint(q, nullptr, 0, 0, &m) || takeTimer(q, nullptr, 0, 0, PM_NOREMOVE, &m)) return TRUE;
        int timeout = nextTimeout(q);
        if (timeout == 0) return TRUE;
        pumpEvents(lock, q, timeout);
    }
}

// The high word repeats the low word, so "new since last call" is the same as "present now". For
// example, with a posted message pending and `flags = QS_POSTMESSAGE | QS_TIMER`, both words hold
// `QS_POSTMESSAGE`.
DWORD WINAPI GetQueueStatus(UINT flags) {
    Lock lock(manager().mutex);
    ThreadQueue* q = currentQueue();
    DWORD status = 0;
    if (!q->posted.empty()) status |= QS_POSTMESSAGE;
    if (!q->sent.empty()) status |= QS_SENDMESSAGE;
    if (!q->input.empty() || !manager().rawInput.empty()) status |= QS_INPUT;
    MSG m;
    if (takePaint(q, nullptr, 0, 0, &m)) status |= QS_PAINT;
    if (takeTimer(q, nullptr, 0, 0, PM_NOREMOVE, &m)) status |= QS_TIMER;
    return (status & flags) | ((status & flags) << 16);
}

// Needs the lock. Time and cursor position are stamped at posting, not at retrieval. A null or
// ended queue fails with `ERROR_INVALID_PARAMETER`.
static BOOL postToQueue(ThreadQueue* q, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (!q || !q->alive) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    q->posted.push_back(MSG{hwnd, msg, wParam, lParam, GetTickCount(), manager().cursor});
    notifyQueue(q);
    return TRUE;
}

BOOL WINAPI PostMessageW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    // Broadcast posts to each top-level window in z-order, ignores individual failures, and always
    // returns TRUE.
    if (hwnd == HWND_BROADCAST) {
        Lock lock(manager().mutex);
        for (HWND h : manager().zorder) {
            Window* w = findWindow(h);
            if (w) postToQueue(queueOf(w->thread), h, msg, wParam, lParam);
        }
        return TRUE;
    }
    Lock lock(manager().mutex);
    // A null window posts a thread message to the calling thread.
    if (!hwnd) return postToQueue(currentQueue(), nullptr, msg, wParam, lParam);
    Window* w = findWindowOrFail(hwnd);
    if (!w) return FALSE;
    return postToQueue(queueOf(w->thread), hwnd, msg, wParam, lParam);
}

BOOL WINAPI PostThreadMessageW(DWORD thread, UINT msg, WPARAM wParam, LPARAM lParam) {
    Lock lock(manager().mutex);
    // A thread that never had a queue, has ended, or never was: as on Windows, no such thread.
    ThreadQueue* q = thread == GetCurrentThreadId() ? currentQueue() : queueOf(thread);
    if (!q || !q->alive) {
        SetLastError(ERROR_INVALID_THREAD_ID);
        return FALSE;
    }
    return postToQueue(q, nullptr, msg, wParam, lParam);
}

// A flag, not a queued message: two calls give one `WM_QUIT`, with the later code.
void WINAPI PostQuitMessage(int code) {
    Lock lock(manager().mutex);
    ThreadQueue* q = currentQueue();
    q->quit = true;
    q->quitCode = code;
}

// Broadcast copies the z-order under the lock, then sends unlocked because procedures run without
// it. It uses no timeout and discards the results.
static LRESULT sendInternal(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, int timeoutMs,
                            bool* timedOut) {
    if (timedOut) *timedOut = false;
    if (hwnd == HWND_BROADCAST) {
        std::vector<HWND> tops;
        {
            Lock lock(manager().mutex);
            tops = manager().zorder;
        }
        for (HWND h : tops)
            SendMessageW(h, msg, wParam, lParam);
        return 0;
    }
    Lock lock(manager().mutex);
    Window* w = findWindowOrFail(hwnd);
    if (!w) return 0;
    // A window of the calling thread is called directly, with no queueing. A target whose queue
    // has ended yields 0 without an error code.
    if (w->thread == GetCurrentThreadId()) {
        lock.unlock();
        return callProcedure(hwnd, msg, wParam, lParam);
    }
    ThreadQueue* target = queueOf(w->thread);
    if (!target || !target->alive) return 0;
    ThreadQueue* me = currentQueue();
    // On the heap: when the wait times out while the receiver runs the message, the item is
    // left to the receiver, which frees it once done, and its reply goes nowhere.
    auto* item = new SentItem();
    item->hwnd = hwnd;
    item->msg = msg;
    item->wParam = wParam;
    item->lParam = lParam;
    item->sender = me;
    target->sent.push_back(item);
    notifyQueue(target);
    auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
    while (!item->done) {
        // While waiting, this thread still answers what is sent to it.
        if (!me->sent.empty()) {
            runSent(lock, me);
            continue;
        }
        if (timeoutMs < 0) {
            me->wake.wait(lock);
        } else if (me->wake.wait_until(lock, deadline) == std::cv_status::timeout && !item->done) {
            auto& s = target->sent;
            auto it = std::find(s.begin(), s.end(), item);
            if (it != s.end()) {
                s.erase(it); // never started: nobody else knows the item
                delete item;
            } else {
                item->sender = nullptr; // running on the other thread: it frees the item
            }
            if (timedOut) *timedOut = true;
            SetLastError(ERROR_TIMEOUT);
            return 0;
        }
    }
    // Once `done` is set while `sender` is still this queue, the item belongs to this thread
    // again.
    LRESULT result = item->result;
    delete item;
    return result;
}

LRESULT WINAPI SendMessageW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    return sendInternal(hwnd, msg, wParam, lParam, -1, nullptr);
}

// The flags argument is ignored and the timeout is capped at `INT_MAX` ms. Returns 0 for a missing
// window or a timeout, and 1 otherwise, with the procedure's result in `*result`.
LRESULT WINAPI SendMessageTimeoutW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT, UINT timeout,
                                   DWORD_PTR* result) {
    if (!IsWindow(hwnd) && hwnd != HWND_BROADCAST) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    bool timedOut = false;
    LRESULT r = sendInternal(hwnd, msg, wParam, lParam, static_cast<int>(std::min<UINT>(timeout, 0x7fffffff)),
                             &timedOut);
    if (timedOut) return 0;
    if (result) *result = static_cast<DWORD_PTR>(r);
    return 1;
}

// True only while `runSent` runs another thread's message on this thread; direct same-thread sends
// do not count.
BOOL WINAPI InSendMessage() {
    Lock lock(manager().mutex);
    return currentQueue()->inSend > 0;
}

// From the last message retrieved or peeked by this thread.
DWORD WINAPI GetMessageTime() {
    Lock lock(manager().mutex);
    return currentQueue()->last.time;
}

LONG WINAPI GetMessagePos() {
    Lock lock(manager().mutex);
    POINT p = currentQueue()->last.pt;
    // Each coordinate is cut to a signed 16-bit value. For example, x = -5 and y = 300 give
    // `0x012CFFFB`.
    return MAKELONG(static_cast<WORD>(static_cast<SHORT>(p.x)), static_cast<WORD>(static_cast<SHORT>(p.y)));
}

LRESULT WINAPI DispatchMessageW(const MSG* msg) {
    if (!msg) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // A timer message with a procedure runs that procedure instead of the window's. The fourth
    // argument is the current tick.
    if (msg->message == WM_TIMER && msg->lParam) {
        // Only the procedure of a timer that exists runs, never an address from the message.
        TIMERPROC proc = nullptr;
        {
            Lock lock(manager().mutex);
            ThreadQueue* q = currentQueue();
            // The procedure must still belong to a live timer with the same window and id; a
            // killed timer's message does nothing and returns 0.
            for (auto& t : q->timers) {
                if (t.hwnd == msg->hwnd && t.id == msg->wParam && t.proc &&
                    reinterpret_cast<LPARAM>(t.proc) == msg->lParam)
                    proc = t.proc;
            }
        }
        if (proc) proc(msg->hwnd, WM_TIMER, msg->wParam, GetTickCount());
        return 0;
    }
    if (!msg->hwnd) return 0;
    // The window procedure is fetched under the lock but called without it, and only on the owning
    // thread.
    WNDPROC proc;
    {
        Lock lock(manager().mutex);
        Window* w = findWindowOrFail(msg->hwnd);
        if (!w) return 0;
        if (w->thread != GetCurrentThreadId()) {
            SetLastError(ERROR_ACCESS_DENIED);
            return 0;
        }
        proc = w->proc;
    }
    LRESULT r = proc(msg->hwnd, msg->message, msg->wParam, msg->lParam);
    if (msg->message == WM_PAINT) {
        // A window that does not validate in WM_PAINT would be asked forever; Windows
        // keeps asking too, but an internal paint request is satisfied by one message.
        Lock lock(manager().mutex);
        // The window is looked up again because the procedure may have destroyed it. The update
        // region is kept, so an unvalidated window gets `WM_PAINT` again.
        if (Window* w = findWindow(msg->hwnd)) w->internalPaint = false;
    }
    return r;
}

// ---- timers ----

UINT_PTR WINAPI SetTimer(HWND hwnd, UINT_PTR id, UINT elapse, TIMERPROC proc) {
    // Timers live in the calling thread's queue, and a window timer needs the window to belong to
    // this thread, so both end up in the owner's queue. The interval is clamped into the
    // `USER_TIMER_MINIMUM`..`USER_TIMER_MAXIMUM` range.
    Lock lock(manager().mutex);
    ThreadQueue* q = currentQueue();
    if (hwnd) {
        Window* w = findWindowOrFail(hwnd);
        if (!w) return 0;
        if (w->thread != GetCurrentThreadId()) {
            SetLastError(ERROR_ACCESS_DENIED);
            return 0;
        }
    }
    if (elapse < USER_TIMER_MINIMUM) elapse = USER_TIMER_MINIMUM;
    if (elapse > USER_TIMER_MAXIMUM) elapse = USER_TIMER_MAXIMUM;
    // For example, with the counter at 1, `SetTimer(nullptr, 7, ...)` with no thread timer 7
    // returns id 1 and moves the counter to 2. Id 0 is never handed out, even after wraparound.
    if (!hwnd) {
        // Thread timers: a given id that exists is replaced, otherwise a new id is chosen.
        bool exists = false;
        for (auto& t : q->timers)
            if (!t.hwnd && t.id == id && id) exists = true;
        if (!exists) {
            id = q->nextThreadTimer++;
            if (q->nextThreadTimer == 0) q->nextThreadTimer = 1;
        }
    }
    // An existing timer with the same window and id is reset in place: new interval, due time and
    // procedure. Window timers return 1 and thread timers return their id.
    for (auto& t : q->timers) {
        if (t.hwnd == hwnd && t.id == id) {
            t.interval = elapse;
            t.due = tickNow() + elapse;
            t.proc = proc;
            return hwnd ? 1 : id;
        }
    }
    q->timers.push_back(Timer{hwnd, id, elapse, tickNow() + elapse, proc});
    notifyQueue(q);
    return hwnd ? 1 : id;
}

// Searches only the calling thread's queue for an exact window and id pair.
BOOL WINAPI KillTimer(HWND hwnd, UINT_PTR id) {
    Lock lock(manager().mutex);
    ThreadQueue* q = currentQueue();
    auto& t = q->timers;
    auto it = std::find_if(t.begin(), t.end(), [&](const Timer& x) { return x.hwnd == hwnd && x.id == id; });
    if (it == t.end()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    t.erase(it);
    // A WM_TIMER already posted for it is not delivered: timers are made at retrieval.
    return TRUE;
}
