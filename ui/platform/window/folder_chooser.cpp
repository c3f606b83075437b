// The desktop's own folder chooser, zenity or kdialog, run as a child program while the
// windows of this thread keep being answered.
#include "ui/platform/base/utf8.h"
#include "ui/platform/host.h"
#include "ui/platform/kernel/host_services.h"
#include "ui/platform/window/manager.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

// Asks the desktop for a folder by spawning zenity, or kdialog when zenity is not found, with the
// child's standard output sent into a pipe and this process's environment passed on through
// environ. runDesktopFolderChooser builds the argument list and hands it to runChooser. runChooser
// starts the program and, until it exits, dispatches this thread's window messages every 20 ms so
// the caller's windows keep answering. It then reads the printed path. The exit status and output
// become chosen, cancelled or unavailable, and a chosen host path is converted into a
// Windows-style path for the caller.
extern char** environ;

namespace uiplatform::wm {

namespace {

// Runs the chooser and keeps the windows answering meanwhile. 1: chosen, 0: cancelled, -1: failed.
int runChooser(const std::vector<std::string>& args, std::string* chosen) {
    int out[2];
    if (pipe(out) != 0) return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // In the child, standard output becomes the pipe's write end and the read end is closed, so
    // only the parent reads.
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid;
    int rc = posix_spawn(&pid, args[0].c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent drops its write end at once, so after the child exits, read() reaches end of file
    // instead of waiting for a writer.
    close(out[1]);
    if (rc != 0) {
        close(out[0]);
        return -1;
    }
    std::string text;
    int status = 0;
    for (;;) {
        // WNOHANG only polls, so the message loop below can run between checks instead of blocking
        // until the dialog closes.
        pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid) break;
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            // WM_QUIT is posted again so the caller's own message loop still sees it and can end.
            if (msg.message == WM_QUIT) {
                PostQuitMessage(static_cast<int>(msg.wParam));
                break;
            }
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        Sleep(20);
    }
    char buffer[4096];
    ssize_t n;
    while ((n = read(out[0], buffer, sizeof buffer)) > 0)
        text.append(buffer, static_cast<size_t>(n));
    close(out[0]);
    if (!WIFEXITED(status)) return -1;
    // Exit status 1 counts as cancelled and any other non-zero status as failure.
    if (WEXITSTATUS(status) != 0) return WEXITSTATUS(status) == 1 ? 0 : -1;
    // Trailing line ends are stripped, e.g. "/home/a\n" becomes "/home/a".
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    // A zero exit status with no printed path is also treated as cancelled.
    if (text.empty()) return 0;
    *chosen = text;
    return 1;
}

} // namespace

FolderChoice runDesktopFolderChooser(const FolderRequest& request, std::wstring* windowsPath) {
    std::string title = utf8FromWide(request.title);
    std::vector<std::string> args;
    // zenity is preferred when both programs are found.
    std::string zenity = findHostProgram("zenity"), kdialog = findHostProgram("kdialog");
    if (!zenity.empty()) {
        args = {zenity, "--file-selection", "--directory"};
        if (!title.empty()) args.push_back("--title=" + title);
    } else if (!kdialog.empty()) {
        const char* home = getenv("HOME");
        // kdialog takes its starting directory as a positional argument: HOME, or "/" when HOME is
        // unset or empty.
        args = {kdialog, "--getexistingdirectory", home && *home ? home : "/"};
        if (!title.empty()) args.insert(args.end(), {"--title", title});
    } else {
        return FolderChoice::Unavailable;
    }
    std::string host;
    int r = runChooser(args, &host);
    if (r < 0) return FolderChoice::Unavailable;
    if (r == 0) return FolderChoice::Cancelled;
    *windowsPath = WindowsPathFromHost(host);
    return FolderChoice::Chosen;
}

} // namespace uiplatform::wm
