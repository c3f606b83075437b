// The headless display's dialogs: message boxes are recorded and answered with what the test
// queued (else the default button), the folder chooser with the path the test set.
#include "ui/platform/headless/headless_backend.h"
#include "ui/platform/host.h"

#include <deque>
#include <mutex>

namespace uiplatform::wm {

namespace {

struct DialogAnswers {
    std::mutex mutex;
    std::deque<int> messageBoxAnswers;
    std::vector<host::MessageBoxRecord> messageBoxLog;
    bool folderSet = false;
    std::wstring folder;
};

DialogAnswers& answers() {
    static auto* answers = new DialogAnswers(); // message boxes may come from exit handlers
    return *answers;
}

} // namespace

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

FolderChoice takeFolderAnswer(std::wstring* windowsPath) {
    DialogAnswers& a = answers();
    std::lock_guard<std::mutex> lock(a.mutex);
    if (!a.folderSet) return FolderChoice::Unavailable;
    if (a.folder.empty()) return FolderChoice::Cancelled;
    *windowsPath = a.folder;
    return FolderChoice::Chosen;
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

void ClearFolderChooserAnswer() {
    auto& a = wm::answers();
    std::lock_guard<std::mutex> lock(a.mutex);
    a.folderSet = false;
    a.folder.clear();
}

} // namespace uiplatform::host
