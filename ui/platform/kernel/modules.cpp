// Modules and resources: module names, LoadLibraryW/GetProcAddress, the embedded resource table.
#include "ui/platform/kernel/modules.h"
#include "ui/platform/host.h"
#include "ui/platform/kernel/internal.h"
#include "ui/platform/textserv.h"

#include <cerrno>
#include <climits>
#include <dlfcn.h>
#include <link.h>
#include <map>
#include <mutex>
#include <unistd.h>
#include <vector>

using namespace uiplatform::kernel;

namespace {

// A module handle points at one of these. The executable's record is never freed; the layer's own
// modules live as long as the process; dlopen'ed libraries go when their count drops to zero.
struct Module {
    // Executable and Builtin records stay for the whole run; only Library records are counted and
    // freed.
    enum class Kind { Executable, Builtin, Library } kind;
    std::wstring name;                      // upper case, without ".DLL", for builtin modules
    std::map<std::string, FARPROC> exports; // builtin modules
    void* library = nullptr;                // dlopen handle
    // For libraries, this counts the LoadLibraryW calls still open; records of other kinds start
    // at 1 and are never counted down, because FreeLibrary leaves them alone.
    int references = 0;
};

struct ModuleTable {
    // Guards builtins, libraries and every reference count; any lookup of a module handle holds
    // it.
    std::mutex mutex;
    // The executable's record lives inside the table, so its address is a fixed handle that never
    // changes.
    Module executable{Module::Kind::Executable, L"", {}, nullptr, 1};
    std::map<std::wstring, Module*> builtins;
    std::vector<Module*> libraries;
};

ModuleTable& modules() {
    static ModuleTable* table = new ModuleTable; // used by static registrars and at exit
    return *table;
}

// Reduces any spelling to one key. For example, C:\Windows\riched20.dll and Riched20 both become
// RICHED20; a bare ".DLL" keeps its suffix because the name must be longer than four characters.
std::wstring moduleKey(const wchar_t* name) {
    std::wstring n(name);
    auto slash = n.find_last_of(L"\\/");
    if (slash != std::wstring::npos) n.erase(0, slash + 1);
    n = upperCase(n);
    if (n.size() > 4 && n.compare(n.size() - 4, 4, L".DLL") == 0) n.erase(n.size() - 4);
    return n;
}

bool knownLibrary(ModuleTable& t, Module* m) {
    for (Module* lib : t.libraries)
        if (lib == m) return true;
    return false;
}

// A handle is compared with the known records before it is ever dereferenced, so a stray value is
// rejected rather than read. The caller must hold the table's mutex.
bool validModule(ModuleTable& t, HMODULE h) {
    auto* m = reinterpret_cast<Module*>(h);
    if (m == &t.executable) return true;
    for (auto& [key, builtin] : t.builtins)
        if (builtin == m) return true;
    return knownLibrary(t, m);
}

// ---- resources ----

struct ResourceId {
    bool isNumber = false;
    WORD number = 0;
    std::wstring text; // upper case

    // Never fails: a value that is neither an integer id nor a valid "#number" is kept as
    // upper-case text.
    static bool from(const wchar_t* value, ResourceId& id) {
        if (IS_INTRESOURCE(value)) {
            id.isNumber = true;
            id.number = static_cast<WORD>(reinterpret_cast<ULONG_PTR>(value));
            return true;
        }
        std::wstring s(value);
        // Needs at least one digit after '#' and nothing else after the number; "#12x" or "#70000"
        // stays the text "#12X" or "#70000".
        if (s.size() > 1 && s[0] == L'#') { // "#130" names id 130
            wchar_t* end = nullptr;
            unsigned long v = wcstoul(s.c_str() + 1, &end, 10);
            if (end && *end == 0 && v <= 0xFFFF) {
                id.isNumber = true;
                id.number = static_cast<WORD>(v);
                return true;
            }
        }
        id.text = upperCase(s);
        return true;
    }
    bool operator==(const ResourceId& o) const {
        // Because "#130" converts to the number 130, it matches MAKEINTRESOURCE(130); a number
        // never matches a text id.
        return isNumber == o.isNumber && (isNumber ? number == o.number : text == o.text);
    }
};

struct Resource {
    ResourceId type;
    ResourceId name;
    // The caller's bytes are referenced, not copied, so they must outlive every use of the
    // resource.
    const void* data;
    DWORD size;
};

std::mutex& resourceMutex() {
    static std::mutex* m = new std::mutex;
    return *m;
}
std::vector<Resource*>& resources() {
    static auto* list = new std::vector<Resource*>;
    return *list;
}

// An HRSRC is accepted only when it is the address of a registered record, so an unknown value
// yields null.
const Resource* resourceFromHandle(HRSRC h) {
    std::lock_guard<std::mutex> lock(resourceMutex());
    for (Resource* r : resources())
        if (reinterpret_cast<HRSRC>(r) == h) return r;
    return nullptr;
}

// Gives an empty or null registration a non-null address, so LoadResource still succeeds for a
// zero-size resource.
const unsigned char kEmpty[1] = {0};

} // namespace

void uiplatform::registerModuleExport(const wchar_t* module, const char* name, FARPROC fn) {
    if (!module || !name || !fn) return;
    ModuleTable& t = modules();
    std::lock_guard<std::mutex> lock(t.mutex);
    std::wstring key = moduleKey(module);
    Module*& m = t.builtins[key];
    // The first export of a module creates its builtin record; registering a name again replaces
    // the earlier function.
    if (!m) m = new Module{Module::Kind::Builtin, key, {}, nullptr, 1};
    m->exports[name] = fn;
}

void uiplatform::RegisterResource(const wchar_t* type, const wchar_t* name, const void* data, size_t size) {
    // A size over 0xFFFFFFFF could not be reported through the DWORD of SizeofResource, so such a
    // registration is dropped.
    if (!type || !name || size > 0xFFFFFFFFu) return;
    auto* r = new Resource{};
    ResourceId::from(type, r->type);
    ResourceId::from(name, r->name);
    r->data = data && size ? data : kEmpty;
    r->size = static_cast<DWORD>(size);
    std::lock_guard<std::mutex> lock(resourceMutex());
    // A second registration with the same type and name updates the existing record in place, so
    // HRSRC values handed out earlier stay valid.
    for (Resource*& existing : resources()) {
        if (existing->type == r->type && existing->name == r->name) {
            existing->data = r->data;
            existing->size = r->size;
            delete r;
            return;
        }
    }
    resources().push_back(r);
}

HMODULE WINAPI GetModuleHandleW(LPCWSTR lpModuleName) {
    ModuleTable& t = modules();
    std::lock_guard<std::mutex> lock(t.mutex);
    // The reference count is not touched, as on Windows, so the handle must not be paired with
    // FreeLibrary.
    if (!lpModuleName) return reinterpret_cast<HMODULE>(&t.executable);
    auto it = t.builtins.find(moduleKey(lpModuleName));
    if (it != t.builtins.end()) return reinterpret_cast<HMODULE>(it->second);
    std::wstring key = moduleKey(lpModuleName);
    // Libraries are found by the key they were first loaded under; the first match wins.
    for (Module* lib : t.libraries)
        if (lib->name == key) return reinterpret_cast<HMODULE>(lib);
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
}

HMODULE WINAPI LoadLibraryW(LPCWSTR lpLibFileName) {
    if (!lpLibFileName || !*lpLibFileName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    ModuleTable& t = modules();
    std::wstring key = moduleKey(lpLibFileName);
    {
        // The lock is released before dlopen, so a library's static initialisers that call
        // registerModuleExport do not block on it.
        std::lock_guard<std::mutex> lock(t.mutex);
        auto it = t.builtins.find(key);
        if (it != t.builtins.end()) return reinterpret_cast<HMODULE>(it->second);
    }
    std::wstring given(lpLibFileName);
    std::string host;
    // A name with a separator is a Windows path and is mapped; a bare name is given to the host's
    // own library search unchanged.
    if (given.find_first_of(L"\\/") != std::wstring::npos) {
        if (!mapPath(lpLibFileName, host)) return nullptr;
    } else {
        host = toUtf8(given); // a bare name goes through the host's library search
    }
    // RTLD_NOW makes unresolved symbols fail here rather than at a later call; RTLD_LOCAL keeps
    // the library's symbols out of the global scope.
    void* library = dlopen(host.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    std::lock_guard<std::mutex> lock(t.mutex);
    // dlopen returns the same handle for a library that is already loaded, so two spellings of one
    // library share a single record.
    for (Module* lib : t.libraries) {
        if (lib->library == library) {
            ++lib->references;
            dlclose(library); // the module already holds one host reference
            return reinterpret_cast<HMODULE>(lib);
        }
    }
    auto* m = new Module{Module::Kind::Library, key, {}, library, 1};
    t.libraries.push_back(m);
    return reinterpret_cast<HMODULE>(m);
}

BOOL WINAPI FreeLibrary(HMODULE hLibModule) {
    ModuleTable& t = modules();
    std::lock_guard<std::mutex> lock(t.mutex);
    // The handle is validated under the lock, so a library freed by another thread is reported as
    // invalid rather than read.
    if (!hLibModule || !validModule(t, hLibModule)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    auto* m = reinterpret_cast<Module*>(hLibModule);
    if (m->kind != Module::Kind::Library) return TRUE; // the executable and the layer's modules stay
    // The last reference closes the library and deletes the record; the handle is then unknown to
    // validModule, and later calls get ERROR_INVALID_HANDLE.
    if (--m->references == 0) {
        dlclose(m->library);
        std::erase(t.libraries, m);
        delete m;
    }
    return TRUE;
}

FARPROC WINAPI GetProcAddress(HMODULE hModule, LPCSTR lpProcName) {
    ModuleTable& t = modules();
    std::lock_guard<std::mutex> lock(t.mutex);
    if (!hModule) hModule = reinterpret_cast<HMODULE>(&t.executable);
    if (!validModule(t, hModule)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    // Values that pass IS_INTRESOURCE are ordinals, and a null name finds nothing, so both are
    // reported as not found.
    if (!lpProcName || IS_INTRESOURCE(lpProcName)) { // no ordinals on this platform
        SetLastError(ERROR_PROC_NOT_FOUND);
        return nullptr;
    }
    auto* m = reinterpret_cast<Module*>(hModule);
    void* symbol = nullptr;
    switch (m->kind) {
    case Module::Kind::Builtin: {
        auto it = m->exports.find(lpProcName);
        // A builtin name that is missing falls through with symbol still null and is reported
        // below.
        if (it != m->exports.end()) return it->second;
        break;
    }
    case Module::Kind::Library:
        symbol = dlsym(m->library, lpProcName);
        break;
    case Module::Kind::Executable:
        // RTLD_DEFAULT searches the global scope, which does not include libraries loaded here
        // with RTLD_LOCAL.
        symbol = dlsym(RTLD_DEFAULT, lpProcName);
        break;
    }
    if (!symbol) {
        SetLastError(ERROR_PROC_NOT_FOUND);
        return nullptr;
    }
    return reinterpret_cast<FARPROC>(symbol);
}

DWORD WINAPI GetModuleFileNameW(HMODULE hModule, LPWSTR lpFilename, DWORD nSize) {
    std::string host;
    {
        ModuleTable& t = modules();
        std::lock_guard<std::mutex> lock(t.mutex);
        // A null handle means the executable and falls through to /proc/self/exe.
        if (hModule && !validModule(t, hModule)) {
            SetLastError(ERROR_MOD_NOT_FOUND);
            return 0;
        }
        auto* m = reinterpret_cast<Module*>(hModule);
        if (m && m->kind == Module::Kind::Library) {
            link_map* map = nullptr;
            if (dlinfo(m->library, RTLD_DI_LINKMAP, &map) == 0 && map && map->l_name) host = map->l_name;
        } else {
            // The layer's own modules are part of the executable.
            std::vector<char> buf(PATH_MAX + 1);
            // readlink does not add a terminator, so only the n bytes it reports are taken.
            ssize_t n = readlink("/proc/self/exe", buf.data(), buf.size() - 1);
            if (n > 0) host.assign(buf.data(), static_cast<size_t>(n));
        }
    }
    if (host.empty()) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return 0;
    }
    // A module inside a drive's folder answers with that drive (an installed program sees C:\...).
    std::wstring path = windowsPathOf(host);
    if (!lpFilename || nSize == 0) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    // For example, a 10-character path with nSize 5 gets 4 characters and a terminator, and the
    // result is 5 with ERROR_INSUFFICIENT_BUFFER.
    if (path.size() + 1 > nSize) {
        // Cut to nSize - 1 characters plus the terminator; the result is nSize.
        wmemcpy(lpFilename, path.c_str(), nSize - 1);
        lpFilename[nSize - 1] = L'\0';
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return nSize;
    }
    wmemcpy(lpFilename, path.c_str(), path.size() + 1);
    SetLastError(ERROR_SUCCESS);
    return static_cast<DWORD>(path.size());
}

HRSRC WINAPI FindResourceW(HMODULE hModule, LPCWSTR lpName, LPCWSTR lpType) {
    {
        // The module lock is released before the resource lock is taken, so the two are never held
        // together.
        ModuleTable& t = modules();
        std::lock_guard<std::mutex> lock(t.mutex);
        if (hModule && !validModule(t, hModule)) {
            SetLastError(ERROR_INVALID_HANDLE);
            return nullptr;
        }
        // Only the executable carries resources here.
        if (hModule && reinterpret_cast<Module*>(hModule) != &t.executable) {
            SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
            return nullptr;
        }
    }
    if (!lpName || !lpType) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    ResourceId type, name;
    ResourceId::from(lpType, type);
    ResourceId::from(lpName, name);
    std::lock_guard<std::mutex> lock(resourceMutex());
    // Distinguishes the two errors: a type with no such name gives ERROR_RESOURCE_NAME_NOT_FOUND,
    // and an unknown type gives ERROR_RESOURCE_TYPE_NOT_FOUND.
    bool typeSeen = false;
    for (Resource* r : resources()) {
        if (!(r->type == type)) continue;
        typeSeen = true;
        if (r->name == name) return reinterpret_cast<HRSRC>(r);
    }
    SetLastError(typeSeen ? ERROR_RESOURCE_NAME_NOT_FOUND : ERROR_RESOURCE_TYPE_NOT_FOUND);
    return nullptr;
}

// The module argument is ignored, because every resource belongs to the executable.
HGLOBAL WINAPI LoadResource(HMODULE, HRSRC hResInfo) {
    const Resource* r = resourceFromHandle(hResInfo);
    if (!r) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    // As on Windows, the loaded handle is the address of the bytes.
    return const_cast<void*>(r->data);
}

DWORD WINAPI SizeofResource(HMODULE, HRSRC hResInfo) {
    const Resource* r = resourceFromHandle(hResInfo);
    if (!r) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    return r->size;
}

LPVOID WINAPI LockResource(HGLOBAL hResData) {
    // The loaded handle already is the address of the bytes, so locking returns it unchanged.
    return hResData;
}

// Resources are part of the image and never freed; Windows also answers FALSE here.
BOOL WINAPI FreeResource(HGLOBAL) {
    return FALSE;
}

// The layer's text engine answers for the system's rich edit modules. Naming it here links it in
// wherever modules are loaded.
namespace {
const bool textServicesRegistered = [] {
    // The real signature is not kept in the FARPROC; a caller must cast it back to
    // CreateTextServices' own type before calling it.
    auto fn = reinterpret_cast<FARPROC>(reinterpret_cast<void (*)()>(&CreateTextServices));
    // Both module names resolve to the same function, so either name returns it through
    // LoadLibraryW and GetProcAddress.
    uiplatform::registerModuleExport(L"Riched20.dll", "CreateTextServices", fn);
    uiplatform::registerModuleExport(L"Msftedit.dll", "CreateTextServices", fn);
    return true;
}();
} // namespace
