// The second process of the broadcast test: registers a message by name and broadcasts it
// with wParam 5 and lParam 6; exits 0 when the broadcast went out.
#include "ui/platform/win32.h"

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: %s MESSAGE-NAME\n", argv[0]);
        return 64;
    }
    wchar_t name[256];
    if (MultiByteToWideChar(CP_UTF8, 0, argv[1], -1, name, 256) == 0) return 64;
    UINT msg = RegisterWindowMessageW(name);
    if (msg == 0) return 1;
    DWORD recipients = BSM_APPLICATIONS;
    return BroadcastSystemMessageW(BSF_NOHANG, &recipients, msg, 5, 6) > 0 ? 0 : 1;
}
