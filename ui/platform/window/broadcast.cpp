// Registered window messages and BroadcastSystemMessageW across the processes of a
// session. Each process with top-level windows listens on a datagram socket in a
// per-session folder; a broadcast goes to every socket there. Registered messages travel
// by name, so each process delivers its own number for the name.
#include "ui/platform/base/utf8.h"
#include "ui/platform/kernel/host_services.h"
#include "ui/platform/window/manager.h"

#include <dirent.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <cwctype>
#include <string>
#include <thread>

namespace uiplatform::wm {

namespace {

std::map<std::wstring, UINT>& registeredMessages() {
    static auto* map = new std::map<std::wstring, UINT>();
    return *map;
}
std::map<UINT, std::wstring>& registeredNames() {
    static auto* map = new std::map<UINT, std::wstring>();
    return *map;
}

std::wstring lowerCase(LPCWSTR s) {
    std::wstring out;
    for (; *s; ++s)
        out.push_back(static_cast<wchar_t>(towlower(*s)));
    return out;
}

// The sockets live in the private runtime folder, so no other user can send to them or plant
// one; "" when that folder is refused (broadcasts then stay within the process).
std::string sessionFolder() {
    std::string runtime = uiplatform::privateRuntimeFolder();
    if (runtime.empty()) return {};
    std::string dir = runtime + "/messages";
    if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return {};
    struct stat st {};
    if (lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != getuid()) return {};
    return dir;
}

std::string socketPath(const std::string& dir, pid_t pid) {
    return dir + "/" + std::to_string(pid) + ".sock";
}

std::string ownSocketPath;

void removeOwnSocket() {
    if (!ownSocketPath.empty()) unlink(ownSocketPath.c_str());
}

// Datagram: "name\n<registered name>\n<wParam>\n<lParam>" or "num\n<message>\n<wParam>\n<lParam>".
void deliver(const std::string& datagram) {
    size_t a = datagram.find('\n');
    if (a == std::string::npos) return;
    size_t b = datagram.find('\n', a + 1);
    if (b == std::string::npos) return;
    size_t c = datagram.find('\n', b + 1);
    if (c == std::string::npos) return;
    std::string kind = datagram.substr(0, a), key = datagram.substr(a + 1, b - a - 1);
    char* end = nullptr;
    unsigned long long wp = strtoull(datagram.c_str() + b + 1, &end, 10);
    long long lp = strtoll(datagram.c_str() + c + 1, &end, 10);
    UINT msg;
    if (kind == "name") {
        std::wstring name = wideFromUtf8(key);
        if (name.empty()) return;
        msg = RegisterWindowMessageW(name.c_str());
    } else if (kind == "num") {
        unsigned long v = strtoul(key.c_str(), &end, 10);
        // Only pointer-free system messages are accepted from other processes.
        if (v != WM_NULL) return;
        msg = static_cast<UINT>(v);
    } else {
        return;
    }
    if (!msg) return;
    std::vector<HWND> tops;
    {
        Lock lock(manager().mutex);
        tops = manager().zorder;
    }
    for (HWND h : tops)
        PostMessageW(h, msg, static_cast<WPARAM>(wp), static_cast<LPARAM>(lp));
}

} // namespace

// Called when the process gets its first top-level window.
void ensureBroadcastListener() {
    static bool started = false;
    if (started) return;
    started = true;
    std::string dir = sessionFolder();
    if (dir.empty()) return;
    int fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return;
    std::string path = socketPath(dir, getpid());
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    if (path.size() >= sizeof(addr.sun_path)) {
        close(fd);
        return;
    }
    memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    unlink(path.c_str());
    if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0) {
        close(fd);
        return;
    }
    ownSocketPath = path;
    atexit(removeOwnSocket);
    std::thread([fd] {
        char buffer[2048];
        for (;;) {
            ssize_t n = recv(fd, buffer, sizeof buffer - 1, 0);
            if (n < 0) {
                if (errno == EINTR) continue;
                return;
            }
            deliver(std::string(buffer, static_cast<size_t>(n)));
        }
    }).detach();
}

} // namespace uiplatform::wm

using namespace uiplatform::wm;

UINT WINAPI RegisterWindowMessageW(LPCWSTR name) {
    if (!name || IS_INTRESOURCE(name) || !*name || wcslen(name) > 255) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    Lock lock(manager().mutex);
    std::wstring key = lowerCase(name);
    auto it = registeredMessages().find(key);
    if (it != registeredMessages().end()) return it->second;
    static UINT next = 0xC100;
    if (next > 0xFFFF) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return 0;
    }
    UINT id = next++;
    registeredMessages()[key] = id;
    registeredNames()[id] = name;
    return id;
}

LONG WINAPI BroadcastSystemMessageW(DWORD flags, LPDWORD recipients, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (recipients && !(*recipients & (BSM_APPLICATIONS | BSM_ALLDESKTOPS)) &&
        *recipients != BSM_ALLCOMPONENTS) {
        return 1; // nothing of ours among the recipients
    }
    std::string datagram;
    {
        Lock lock(manager().mutex);
        auto it = registeredNames().find(msg);
        if (it != registeredNames().end())
            datagram = "name\n" + uiplatform::utf8FromWide(it->second);
        else if (msg == WM_NULL)
            datagram = "num\n0";
        datagram += "\n" + std::to_string(static_cast<unsigned long long>(wParam)) + "\n" +
                    std::to_string(static_cast<long long>(lParam));
    }
    // This process's own windows.
    if (!(flags & BSF_IGNORECURRENTTASK)) {
        std::vector<HWND> tops;
        {
            Lock lock(manager().mutex);
            tops = manager().zorder;
        }
        for (HWND h : tops) {
            if (flags & (BSF_POSTMESSAGE | BSF_NOHANG))
                PostMessageW(h, msg, wParam, lParam);
            else
                SendMessageW(h, msg, wParam, lParam);
        }
    }
    if (datagram.rfind("name\n", 0) != 0 && datagram.rfind("num\n", 0) != 0) return 1;
    // Other processes: every socket of the session but our own.
    std::string dir = sessionFolder();
    DIR* d = dir.empty() ? nullptr : opendir(dir.c_str());
    if (!d) return 1;
    int fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        closedir(d);
        return -1;
    }
    std::string own = socketPath(dir, getpid());
    while (dirent* e = readdir(d)) {
        std::string file = e->d_name;
        if (file.size() < 6 || file.compare(file.size() - 5, 5, ".sock") != 0) continue;
        std::string path = dir + "/" + file;
        if (path == own) continue;
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        if (path.size() >= sizeof(addr.sun_path)) continue;
        memcpy(addr.sun_path, path.c_str(), path.size() + 1);
        ssize_t sent = sendto(fd, datagram.data(), datagram.size(), MSG_DONTWAIT,
                              reinterpret_cast<sockaddr*>(&addr), sizeof(addr));
        // Nobody listens there any more: the process ended without cleaning up.
        if (sent < 0 && errno == ECONNREFUSED) unlink(path.c_str());
    }
    close(fd);
    closedir(d);
    return 1;
}
