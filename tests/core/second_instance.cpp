// The second process of the single-instance test: exits 0 when InitInstance refused it
// because the first instance runs, 2 when it became the first instance itself.
#include "ui/core/UIApplication.h"

#include <cstdio>
#include <cwchar>
#include <string>

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: %s INSTANCE-NAME\n", argv[0]);
        return 64;
    }
    wchar_t name[256];
    if (MultiByteToWideChar(CP_UTF8, 0, argv[1], -1, name, 256) == 0) return 64;
    CUIApplication app;
    app.SetSingleApplication(true, name);
    app.SetResType_ZipResource(L"skin", L"", 130, L"ZIPRES");
    bool first = app.InitInstance(GetModuleHandleW(nullptr));
    return first ? 2 : 0;
}
