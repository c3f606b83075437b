// The headless display's dialogs: message boxes are recorded and answered with what the test
// queued (else the default button), the folder chooser with the path the test set, popup menus
// with the queued command; and the in-memory clipboard.
#include "ui/platform/headless/headless_backend.h"
#include "ui/platform/host.h"

#include <deque>
#include <mutex>

namespace uiplatform::wm {

namespace {

// This state is shared between the backend side, which takes answers and appends records, and the
// host functions below, which queue answers and read the logs; every access holds mutex. folderSet
// tells "never set" (Unavailable) apart from an empty path (Cancelled).
struct DialogAnswers {
    std::mutex mutex;
    std::deque<int> messageBoxAnswers;
    std::vector<host::MessageBoxRecord> messageBoxLog;
    bool folderSet = false;
    std::wstring folder;
    std::deque<UINT> popupAnswers;
    std::vector<host::PopupMenuRecord> popupLog;
};

// The headless clipboard: what we offered, or what "another program" put there.
struct HeadlessClipboard {
    std::mutex mutex;
    bool ours = false;
    bool foreign = false;
    std::wstring foreignText;
};

// Allocated once and never freed, so the clipboard stays usable in code that runs during static
// destruction.
HeadlessClipboard& clipboard() {
    static auto* c = new HeadlessClipboard();
    return *c;
}

DialogAnswers& answers() {
    static auto* answers = new DialogAnswers(); // message boxes may come from exit handlers
    return *answers;
}

} // namespace

// Every request is logged, whether or not an answer is queued. Queued answers are used first in,
// first out, and once none are left the request's default answer is returned. Example: with 6 then
// 7 queued, the next three boxes get 6, 7 and then the default.
int takeMessageBoxAnswer(const MessageBoxRequest& request) {
    DialogAnswers& a = answers();
    std::lock_guard<std::mutex> lock(a.mutex);
    a.messageBoxLog.push_back(
        host::MessageBoxRecord{request.owner, request.text, request.caption, request.type});
    if (a.messageBoxAnswers.empty()) return request.defaultAnswer;
    int answer = a.messageBoxAnswers.front();
    a.messageBoxAnswers.pop_front();
    return answer;
}

// Unlike the queues, the folder answer is not consumed: each call gives the same result until
// ClearFolderChooserAnswer or another SetFolderChooserAnswer. The path is written only for Chosen.
FolderChoice takeFolderAnswer(std::wstring* windowsPath) {
    DialogAnswers& a = answers();
    std::lock_guard<std::mutex> lock(a.mutex);
    if (!a.folderSet) return FolderChoice::Unavailable;
    if (a.folder.empty()) return FolderChoice::Cancelled;
    *windowsPath = a.folder;
    return FolderChoice::Chosen;
}

// A queued command is used up even when it does not match. 0 means no choice: it is returned when
// the queue is empty and when the command names a separator, a grayed item or no item at all.
UINT takePopupMenuAnswer(const PopupMenuRequest& request) {
    DialogAnswers& a = answers();
    std::lock_guard<std::mutex> lock(a.mutex);
    host::PopupMenuRecord record{request.owner, request.pt, {}};
    for (const auto& item : request.items)
        record.items.push_back(
            host::PopupMenuRecord::Item{item.id, item.text, item.separator, item.grayed, item.checked});
    a.popupLog.push_back(std::move(record));
    if (a.popupAnswers.empty()) return 0;
    UINT answer = a.popupAnswers.front();
    a.popupAnswers.pop_front();
    // Only an enabled item can be chosen, as with the pointer.
    for (const auto& item : request.items)
        if (!item.separator && !item.grayed && item.id == answer) return answer;
    return 0;
}

bool HeadlessBackend::answerPopupMenu(const PopupMenuRequest& request, UINT* command) {
    *command = takePopupMenuAnswer(request);
    return true;
}

// The text itself is not stored. Only ownership is recorded, and any foreign text marked present
// is dropped.
void HeadlessBackend::offerClipboardText(const std::wstring&) {
    auto& c = clipboard();
    std::lock_guard<std::mutex> lock(c.mutex);
    c.ours = true;
    c.foreign = false;
}

// Clears both flags, so afterwards neither this program nor a foreign one holds text.
void HeadlessBackend::withdrawClipboard() {
    auto& c = clipboard();
    std::lock_guard<std::mutex> lock(c.mutex);
    c.ours = false;
    c.foreign = false;
}

bool HeadlessBackend::ownsClipboard() {
    auto& c = clipboard();
    std::lock_guard<std::mutex> lock(c.mutex);
    return c.ours;
}

bool HeadlessBackend::foreignClipboardHasText() {
    auto& c = clipboard();
    std::lock_guard<std::mutex> lock(c.mutex);
    return c.foreign;
}

// Returns false and leaves text untouched when no foreign text is present.
bool HeadlessBackend::readForeignClipboardText(std::wstring* text) {
    auto& c = clipboard();
    std::lock_guard<std::mutex> lock(c.mutex);
    if (!c.foreign) return false;
    *text = c.foreignText;
    return true;
}

bool HeadlessBackend::answerMessageBox(const MessageBoxRequest& request, int* answer) {
    *answer = takeMessageBoxAnswer(request);
    return true;
}

FolderChoice HeadlessBackend::chooseFolder(const FolderRequest&, std::wstring* windowsPath) {
    return takeFolderAnswer(windowsPath);
}

} // namespace uiplatform::wm

namespace uiplatform::host {

void QueueMessageBoxAnswer(int answer) {
    auto& a = wm::answers();
    std::lock_guard<std::mutex> lock(a.mutex);
    a.messageBoxAnswers.push_back(answer);
}

std::vector<MessageBoxRecord> MessageBoxLog() {
    auto& a = wm::answers();
    std::lock_guard<std::mutex> lock(a.mutex);
    return a.messageBoxLog;
}

void SetFolderChooserAnswer(const std::wstring& windowsPath) {
    auto& a = wm::answers();
    std::lock_guard<std::mutex> lock(a.mutex);
    a.folderSet = true;
    a.folder = windowsPath;
}

void QueuePopupMenuAnswer(UINT command) {
    auto& a = wm::answers();
    std::lock_guard<std::mutex> lock(a.mutex);
    a.popupAnswers.push_back(command);
}

std::vector<PopupMenuRecord> PopupMenuLog() {
    auto& a = wm::answers();
    std::lock_guard<std::mutex> lock(a.mutex);
    return a.popupLog;
}

// Queued popup answers are discarded along with the log, so commands that were never consumed do
// not answer later menus.
void ClearPopupMenuLog() {
    auto& a = wm::answers();
    std::lock_guard<std::mutex> lock(a.mutex);
    a.popupLog.clear();
    a.popupAnswers.clear();
}

// Takes effect only while the headless backend is active; otherwise it returns false and leaves
// the clipboard as it was. Foreign text replaces ownership, so ownsClipboard reports false
// afterwards.
bool SetForeignClipboardText(const std::wstring& text) {
    if (std::string(BackendName()) != "headless") return false;
    auto& c = wm::clipboard();
    std::lock_guard<std::mutex> lock(c.mutex);
    c.ours = false;
    c.foreign = true;
    c.foreignText = text;
    return true;
}

// Returns the chooser to Unavailable, which differs from the Cancelled result that an empty path
// gives.
void ClearFolderChooserAnswer() {
    auto& a = wm::answers();
    std::lock_guard<std::mutex> lock(a.mutex);
    a.folderSet = false;
    a.folder.clear();
}

} // namespace uiplatform::host
