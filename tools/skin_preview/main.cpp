// skin_preview: renders one window layout of a skin (folder or zip) to a PNG on the headless
// display, optionally after interacting with it, or opens it live on X11.
#include "ui/controls/UIContainer.h"
#include "ui/controls/UIOption.h"
#include "ui/controls/UIProgress.h"
#include "ui/core/UIWindow.h"
#include "ui/markup/UILanguage.h"
#include "ui/markup/UIMarkup.h"
#include "ui/markup/UISkinFile.h"
#include "ui/platform/host.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace host = uiplatform::host;

// Printed to stdout for --help and to stderr after any argument error; keep it in step with the
// options ParseArgs accepts.
const char kUsage[] = "usage: skin_preview <skin folder or .zip> [layout.xml] [options]\n"
                      "  --lang <folder>          language folder of the skin, e.g. Lang/ChineseSimplified\n"
                      "  --size <w>x<h>           window size (default: the layout's own)\n"
                      "  --out <file.png>         where the picture goes (default preview.png)\n"
                      "  --show <name>            make a control visible (repeatable; e.g. a page)\n"
                      "  --hide <name>            make a control invisible (repeatable)\n"
                      "  --select <name>          select an option or check box\n"
                      "  --progress <name>=<int>  set a progress bar's value\n"
                      "  --disable <name>         disable a control\n"
                      "  --hover <name>           put the pointer over a control\n"
                      "  --press <name>           press the left button on a control (and keep it down)\n"
                      "  --live                   open the window on X11 instead and run until it is closed\n"
                      "  --exit-after <ms>        with --live: close the window after this time\n"
                      "  --log                    print every notification\n"
                      "The layout defaults to MainFrame.xml. Exit status: 0 done, 1 skin or window failure,\n"
                      "2 bad arguments or an unknown control name.\n";

// Converts UTF-8 to UTF-16 in two passes: the first call asks for the length including the
// terminator, and the second fills the buffer. For "ab", n is 3, the buffer is sized 3 and then
// cut to 2, so the string does not carry its own terminator. A failed conversion (n <= 0) gives an
// empty string, and an empty input gives n = 1 and also ends up empty.
std::wstring Widen(const std::string& s) {
    std::wstring out;
    int n = MultiByteToWideChar(CP_UTF8, 0, s.c_str(), -1, nullptr, 0);
    if (n <= 0) return out;
    out.resize(static_cast<size_t>(n));
    MultiByteToWideChar(CP_UTF8, 0, s.c_str(), -1, out.data(), n);
    out.resize(static_cast<size_t>(n - 1));
    return out;
}

// The reverse of Widen, from UTF-16 to UTF-8, with the same two-pass sizing and the same trimming
// of the counted terminator. Every use here is for text printed to the terminal.
std::string Narrow(LPCTSTR s) {
    std::string out;
    int n = WideCharToMultiByte(CP_UTF8, 0, s, -1, nullptr, 0, nullptr, nullptr);
    if (n <= 0) return out;
    out.resize(static_cast<size_t>(n));
    WideCharToMultiByte(CP_UTF8, 0, s, -1, out.data(), n, nullptr, nullptr);
    out.resize(static_cast<size_t>(n - 1));
    return out;
}

// One command-line interaction, applied in the order given once the window is laid out. name is
// the control's markup name, and value is read only by Progress.
struct Step {
    enum Kind { Show, Hide, Select, Progress, Disable, Hover, Press } kind;
    std::wstring name;
    int value = 0;
};

// Everything ParseArgs collects. width and height stay 0 unless --size was given, and main tests
// width against 0 to keep the layout's own size. exitAfter 0 means no timer is set.
struct Options {
    std::string skin;
    std::wstring layout = L"MainFrame.xml";
    std::wstring lang;
    int width = 0;
    int height = 0;
    std::string out = "preview.png";
    std::vector<Step> steps;
    bool live = false;
    bool log = false;
    int exitAfter = 0;
};

// Accepts only 1 to 9 plain digits, with no sign or blanks, so atoi can never overflow: the
// largest accepted value, 999999999, is below INT_MAX. Input such as "12a" or "" fails and leaves
// out untouched.
bool ParseInt(const std::string& s, int& out) {
    if (s.empty() || s.size() > 9) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    out = std::atoi(s.c_str());
    return true;
}

// Says what is wrong with the command line; the caller adds the usage text.
bool Bad(const std::string& what) {
    std::fprintf(stderr, "skin_preview: %s\n", what.c_str());
    return false;
}

// argv[1] is always the skin, and the rest are options in any order plus at most one bare layout
// name. Each failure prints its reason through Bad and returns false; main then adds the usage
// text and exits with 2.
bool ParseArgs(int argc, char** argv, Options& o) {
    if (argc < 2) return Bad("no skin given");
    o.skin = argv[1];
    if (o.skin.empty()) return Bad("the skin path is empty");
    bool layoutSeen = false;
    for (int i = 2; i < argc; i++) {
        const std::string arg = argv[i];
        // Takes the next argument as this option's value and advances i past it, so the loop does
        // not read the value again as an option. An option standing last on the line fails here.
        auto value = [&](std::string& v) {
            if (i + 1 >= argc) return Bad(arg + " needs a value");
            v = argv[++i];
            return true;
        };
        std::string v;
        if (arg == "--live") {
            o.live = true;
        } else if (arg == "--log") {
            o.log = true;
        } else if (arg == "--exit-after") {
            if (!value(v)) return false;
            // ParseInt already refuses signs, so only 0 needs this extra check.
            if (!ParseInt(v, o.exitAfter) || o.exitAfter <= 0)
                return Bad("--exit-after wants milliseconds from 1 to 999999999, not '" + v + "'");
        } else if (arg == "--lang") {
            if (!value(v)) return false;
            if (v.empty()) return Bad("--lang wants a language folder");
            o.lang = Widen(v);
            // Slashes become backslashes so the folder joins the backslash paths built for the
            // language files, and main can split off its last segment: Lang/ChineseSimplified
            // turns into Lang\ChineseSimplified.
            for (wchar_t& c : o.lang)
                if (c == L'/') c = L'\\';
        } else if (arg == "--size") {
            if (!value(v)) return false;
            // Splits at the first x. 800x600 gives 800 and 600. x600 and 800x fail because
            // ParseInt rejects an empty part, and 800x600x2 fails because 600x2 is not all digits.
            const size_t x = v.find('x');
            if (x == std::string::npos || !ParseInt(v.substr(0, x), o.width) ||
                !ParseInt(v.substr(x + 1), o.height) || o.width <= 0 || o.height <= 0 || o.width > 8192 ||
                o.height > 8192)
                return Bad("--size wants <w>x<h>, each from 1 to 8192, not '" + v + "'");
        } else if (arg == "--out") {
            if (!value(o.out)) return false;
            if (o.out.empty()) return Bad("--out wants a file name");
        } else if (arg == "--progress") {
            if (!value(v)) return false;
            const size_t eq = v.find('=');
            // eq == 0 would give a step with an empty control name.
            if (eq == std::string::npos || eq == 0)
                return Bad("--progress wants <name>=<int>, not '" + v + "'");
            Step s{Step::Progress, Widen(v.substr(0, eq))};
            std::string number = v.substr(eq + 1);
            // The sign is handled here because ParseInt takes digits only. bar=-5 parses 5 and
            // negates it to -5, while bar=- leaves nothing to parse and fails.
            bool negative = !number.empty() && number[0] == '-';
            if (!ParseInt(negative ? number.substr(1) : number, s.value))
                return Bad("--progress wants a whole number of at most 9 digits after '=', not '" + number +
                           "'");
            if (negative) s.value = -s.value;
            o.steps.push_back(s);
        } else if (arg == "--show" || arg == "--hide" || arg == "--select" || arg == "--disable" ||
                   arg == "--hover" || arg == "--press") {
            if (!value(v)) return false;
            if (v.empty()) return Bad(arg + " wants a control name");
            const Step::Kind kind = arg == "--show"      ? Step::Show
                                    : arg == "--hide"    ? Step::Hide
                                    : arg == "--select"  ? Step::Select
                                    : arg == "--disable" ? Step::Disable
                                    : arg == "--hover"   ? Step::Hover
                                                         : Step::Press;
            o.steps.push_back(Step{kind, Widen(v)});
        } else if (!layoutSeen && !arg.empty() && arg[0] != '-') {
            o.layout = Widen(arg);
            layoutSeen = true;
        } else {
            return Bad("unknown argument '" + arg + "'");
        }
    }
    return true;
}

// The window that loads the chosen layout. The paint manager returned by Manager is where the
// steps look controls up by name, and m_live decides whether closing the window ends the message
// loop.
class PreviewWindow : public CUIFrameWnd {
public:
    PreviewWindow(std::wstring layout, bool log, bool live)
        : m_layout(std::move(layout)), m_log(log), m_live(live) {}
    LPCTSTR GetWindowClassName() const override { return L"SkinPreviewWindow"; }
    // The name handed to the framework as the layout to load, looked up in the skin that SetUpSkin
    // registered.
    CUIString GetSkinFile() override { return CUIString(m_layout.c_str()); }
    CPaintManagerUI& Manager() { return m_pm; }
    // With --log, each notification is printed and flushed at once, so it stays in order with the
    // rest of the output. The base class still handles the notification afterwards.
    void Notify(TNotifyUI& msg) override {
        if (m_log) {
            std::printf("notify %s from %s\n", Narrow(msg.sType).c_str(),
                        msg.pSender != nullptr ? Narrow(msg.pSender->GetName()).c_str() : "-");
            std::fflush(stdout);
        }
        CUIFrameWnd::Notify(msg);
    }
    // Escape closes the window, and every key that reaches here is reported as handled by
    // returning 1.
    LRESULT ResponseDefaultKeyEvent(WPARAM wParam) override {
        if (wParam == VK_ESCAPE) Close(IDCANCEL);
        return 1;
    }
    // Only the live run's GetMessage loop needs WM_QUIT. In a headless run the window is destroyed
    // at the end and no quit message is posted.
    void OnFinalMessage(HWND hWnd) override {
        CUIFrameWnd::OnFinalMessage(hWnd);
        if (m_live) ::PostQuitMessage(0);
    }

private:
    std::wstring m_layout;
    bool m_log;
    bool m_live;
};

// Handles whatever is queued, through the paint managers like the real message loop.
void Pump() {
    // Drains the queue without waiting. The cap of 100000 messages makes it return even if
    // handlers keep posting new ones, and a WM_QUIT stops it early. The paint manager's
    // TranslateMessage gets the first look, as in the live loop in main.
    MSG msg = {};
    for (int handled = 0; handled < 100000 && ::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE); handled++) {
        if (msg.message == WM_QUIT) return;
        if (!CPaintManagerUI::TranslateMessage(&msg)) {
            ::TranslateMessage(&msg);
            ::DispatchMessageW(&msg);
        }
    }
}

// The skin's files are read from the folder, or from the archive held in memory for the
// whole run (the lookup reads it in place).
bool SetUpSkin(const std::string& skin) {
    // Only the exact suffixes .zip and .ZIP select archive mode; a name such as skin.Zip is
    // treated as a folder.
    const bool zip = skin.size() > 4 && (skin.compare(skin.size() - 4, 4, ".zip") == 0 ||
                                         skin.compare(skin.size() - 4, 4, ".ZIP") == 0);
    if (zip) {
        static std::vector<char> archive;
        // A folder named like an archive opens as a stream but fails on the first read, which
        // the stream reports by throwing.
        std::error_code ec;
        // With an error code, is_regular_file does not throw; any failure to inspect the path
        // counts as not a file.
        if (!std::filesystem::is_regular_file(skin, ec)) return false;
        std::ifstream in(skin, std::ios::binary);
        if (!in) return false;
        try {
            archive.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        } catch (const std::exception&) {
            return false;
        }
        // An empty archive is refused, and the 0x7FFFFFFF limit keeps the size within what the
        // unsigned int passed to SetResourceZip can hold.
        if (archive.empty() || archive.size() > 0x7FFFFFFF) return false;
        CPaintManagerUI::SetResourceType(ResZipResource);
        CPaintManagerUI::SetResourcePath(L"");
        CPaintManagerUI::SetResourceZip(archive.data(), static_cast<unsigned int>(archive.size()));
        return true;
    }
    // An empty result means the host path could not be turned into a Windows path, and the skin is
    // refused.
    std::wstring path = uiplatform::WindowsPathFromHost(skin);
    if (path.empty()) return false;
    // The trailing backslash lets file names from the markup be appended directly to the resource
    // path.
    if (path.back() != L'\\') path += L'\\';
    CPaintManagerUI::SetResourceType(ResFile);
    CPaintManagerUI::SetResourcePath(path.c_str());
    return true;
}

// Looks up the step's control by name in the window's paint manager and applies one change. An
// unknown name, or a control of the wrong kind, prints a reason and returns false, which main
// turns into exit status 2. Every successful step ends with a Pump so the next step sees its
// effect.
bool ApplyStep(PreviewWindow& window, const Step& step) {
    CControlUI* control = window.Manager().FindControl(step.name.c_str());
    if (control == nullptr) {
        std::fprintf(stderr, "skin_preview: no control named %s\n", Narrow(step.name.c_str()).c_str());
        return false;
    }
    switch (step.kind) {
    case Step::Show:
        control->SetVisible(true);
        break;
    case Step::Hide:
        control->SetVisible(false);
        break;
    case Step::Disable:
        control->SetEnabled(false);
        break;
    case Step::Select: {
        // GetInterface returns null for a control that is not an option, so a wrongly typed
        // control is caught before the cast pointer is used.
        auto* option = static_cast<COptionUI*>(control->GetInterface(L"Option"));
        if (option == nullptr) {
            std::fprintf(stderr, "skin_preview: %s is no option\n", Narrow(step.name.c_str()).c_str());
            return false;
        }
        option->Selected(true);
        break;
    }
    case Step::Progress: {
        auto* progress = static_cast<CProgressUI*>(control->GetInterface(L"Progress"));
        if (progress == nullptr) {
            std::fprintf(stderr, "skin_preview: %s is no progress bar\n", Narrow(step.name.c_str()).c_str());
            return false;
        }
        progress->SetValue(step.value);
        break;
    }
    case Step::Hover:
    case Step::Press: {
        // Lay out first, so the control has its place.
        Pump();
        // Only the part inside the window can be pointed at; its centre is computed wide, as a
        // control may lie far outside the int range around the window.
        RECT client = {};
        ::GetClientRect(window.GetHWND(), &client);
        const RECT pos = control->GetPos();
        const long long left = std::max<long long>(pos.left, client.left);
        const long long top = std::max<long long>(pos.top, client.top);
        const long long right = std::min<long long>(pos.right, client.right);
        const long long bottom = std::min<long long>(pos.bottom, client.bottom);
        // A control that is clipped away entirely, or is hidden, has no point to aim at.
        if (right <= left || bottom <= top || !control->IsVisible()) {
            std::fprintf(stderr, "skin_preview: %s is not on screen\n", Narrow(step.name.c_str()).c_str());
            return false;
        }
        RECT frame = {};
        ::GetWindowRect(window.GetHWND(), &frame);
        // The injected position is in screen coordinates: the centre of the visible part, offset
        // by the window's top-left corner. A control at 10,20,110,60 in a window placed at 16,16
        // puts the pointer at 76,56.
        host::InjectMouseMove(static_cast<int>(frame.left + (left + right) / 2),
                              static_cast<int>(frame.top + (top + bottom) / 2));
        // Button 1 goes down and is never released, so the picture shows the pressed state.
        if (step.kind == Step::Press) host::InjectMouseButton(1, true);
        break;
    }
    }
    Pump();
    return true;
}

} // namespace

// Runs the stages in a fixed order: arguments, display back end, skin source, layout check,
// language, window, steps, then either the live loop or the snapshot. Exit status is 0 when done,
// 1 for a display, skin, window or output failure, and 2 for bad arguments or a failing step.
int main(int argc, char** argv) {
    Options options;
    // --help is looked for before parsing, so it wins wherever it stands, even where it would be
    // another option's value.
    for (int i = 1; i < argc; i++)
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs(kUsage, stdout);
            return 0;
        }
    if (!ParseArgs(argc, argv, options)) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    if (options.live && !options.steps.empty()) {
        // Interaction is what the live window is for; steps that change state still apply.
        for (const Step& s : options.steps)
            if (s.kind == Step::Hover || s.kind == Step::Press) {
                std::fputs("skin_preview: --hover and --press need the headless display\n", stderr);
                return 2;
            }
    }
    if (!host::SelectBackend(options.live ? host::Backend::X11 : host::Backend::Headless)) {
        std::fputs("skin_preview: the display could not be opened\n", stderr);
        return 1;
    }
    CPaintManagerUI::SetInstance(GetModuleHandleW(nullptr));
    if (!SetUpSkin(options.skin)) {
        std::fprintf(stderr, "skin_preview: cannot read the skin %s\n", options.skin.c_str());
        return 1;
    }
    {
        // The window ends the process without a word when its layout does not parse: say why first.
        CXmlDocumentUI layout;
        // The document lives only in this block, so it is freed before the window loads the layout
        // itself.
        if (!layout.load_file(options.layout.c_str())) {
            std::fprintf(stderr, "skin_preview: cannot read %s: %s\n", Narrow(options.layout.c_str()).c_str(),
                         Narrow(layout.GetError()).c_str());
            return 1;
        }
    }
    if (!options.lang.empty()) {
        // A folder without language files would silently show the layout's own texts.
        std::wstring folder = options.lang;
        if (folder.back() != L'\\') folder += L'\\';
        // The per-layout package takes the layout's name with its extension replaced:
        // MainFrame.xml gives MainFrame.lng, and a name without a dot just gets .lng appended.
        std::wstring package = options.layout;
        const size_t dot = package.rfind(L'.');
        if (dot != std::wstring::npos) package.erase(dot);
        package += L".lng";
        // Reading a file through the same skin lookup the window uses confirms that it exists in
        // the folder or archive; the data and the error text are thrown away.
        auto readable = [](const std::wstring& name) {
            SkinFileData data;
            CUIString error;
            return ReadSkinFile(name.c_str(), data, error);
        };
        // Either file is enough. The folder is refused with status 2 only when both are missing.
        if (!readable(folder + L"StringTable.lng") && !readable(folder + package)) {
            std::fprintf(stderr, "skin_preview: the language folder %s has neither StringTable.lng nor %s\n",
                         Narrow(options.lang.c_str()).c_str(), Narrow(package.c_str()).c_str());
            return 2;
        }
        // The language's name is the folder's last segment: Lang\ChineseSimplified gives
        // ChineseSimplified, and a folder without a backslash is its own name.
        std::wstring name = options.lang;
        const size_t slash = name.find_last_of(L'\\');
        if (slash != std::wstring::npos) name = name.substr(slash + 1);
        CLangManagerUI::SetLanguage(options.lang.c_str(), name.c_str());
    }

    auto* window = new PreviewWindow(options.layout, options.log, options.live);
    // If Create returns null, no window exists to call back into the object, so it is deleted
    // right here.
    if (window->Create(nullptr, L"skin_preview", WS_POPUP | WS_VISIBLE, 0, 0, 0, 0, 0) == nullptr) {
        std::fputs("skin_preview: the window could not be created\n", stderr);
        delete window;
        return 1;
    }
    // ParseArgs sets width and height together, so testing width alone is enough.
    if (options.width > 0)
        ::SetWindowPos(window->GetHWND(), nullptr, 0, 0, options.width, options.height,
                       SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    // A fixed place on the screen keeps injected pointer positions simple.
    ::SetWindowPos(window->GetHWND(), nullptr, 16, 16, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    window->ShowWindow();
    ::SetForegroundWindow(window->GetHWND());
    // Lays out and paints the window once before the builder's reports are listed and the steps
    // run.
    Pump();

    // What the builder reported (unknown control classes and the like) goes to the author.
    for (const host::MessageBoxRecord& box : host::MessageBoxLog()) {
        std::string text = Narrow(box.text.c_str());
        // Line breaks become spaces so each report stays on one stderr line.
        for (char& c : text)
            if (c == '\r' || c == '\n') c = ' ';
        std::fprintf(stderr, "skin_preview: %s: %s\n", Narrow(box.caption.c_str()).c_str(), text.c_str());
    }

    int status = 0;
    // Steps stop at the first failure and leave status 2; the window is still cleaned up below.
    for (const Step& step : options.steps)
        if (!ApplyStep(*window, step)) {
            status = 2;
            break;
        }

    if (status == 0 && options.live) {
        // A thread timer with no window is set, and the loop recognises its WM_TIMER by the null
        // hwnd. Destroying the window then lets OnFinalMessage post WM_QUIT, which ends
        // GetMessage.
        if (options.exitAfter > 0) ::SetTimer(nullptr, 0, static_cast<UINT>(options.exitAfter), nullptr);
        MSG msg = {};
        while (::GetMessageW(&msg, nullptr, 0, 0)) {
            if (msg.message == WM_TIMER && msg.hwnd == nullptr) {
                if (::IsWindow(window->GetHWND())) ::DestroyWindow(window->GetHWND());
                continue;
            }
            if (!CPaintManagerUI::TranslateMessage(&msg)) {
                ::TranslateMessage(&msg);
                ::DispatchMessageW(&msg);
            }
        }
    } else if (status == 0) {
        // Invalidate followed by Pump forces a fresh paint after the steps, so the snapshot shows
        // their result.
        window->Manager().Invalidate();
        Pump();
        if (!host::SnapshotWindow(window->GetHWND(), options.out.c_str())) {
            std::fprintf(stderr, "skin_preview: cannot write %s\n", options.out.c_str());
            status = 1;
        } else {
            // On success only the output path is printed, on stdout.
            std::printf("%s\n", options.out.c_str());
        }
    }
    // In live mode the window may already be gone, hence the IsWindow test. Destroying and pumping
    // before delete lets the final-message handling run while the object still exists. Term comes
    // last, after the window is gone.
    if (::IsWindow(window->GetHWND())) ::DestroyWindow(window->GetHWND());
    Pump();
    delete window;
    CPaintManagerUI::Term();
    return status;
}
