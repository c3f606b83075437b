// The installer's application object and its start-up: single instance, the skin from the program's
// own resources, the fixed language, the main window, the message loop and the tear-down.
#pragma once

#include "ui/core/UIApplication.h"

class CMainFrame;

class CApp : public CUIApplication {
public:
    CApp() = default;
    ~CApp() override = default;
    // The framework's start, the language, then the main window created and centred. False for a
    // second instance (the first one was asked to show itself) or when COM cannot start.
    bool InitInstance(HINSTANCE hInstance) override;
    int ExitInstance() override;

protected:
    // The main window object; tests give it their own service addresses.
    virtual CMainFrame* NewMainFrame();
};

// The entry point's work on the application object: settings, InitInstance, language reload,
// the message loop and ExitInstance. Returns 0 on every path that returns.
int RunInstaller(CApp& app, HINSTANCE instance);
