// The registry: one readable text file per hive under <prefix>/registry/. Every operation reads the
// hive under a lock and every change rewrites it through a temp file and a rename, so processes
// share one consistent view and a crash never leaves half a hive.
//
//   [Software\velmio\Quorvel]
//   "Path"=sz:1040:"C:\\Program Files\\velmio\\"      string: exact byte count, then the text
//   "Count"=dword:0000002a                              (zero characters fill it up to the count)
//   "Blob"=hex(3):01,02,ff                              anything else: type and bytes
//
// Lines the reader does not understand are kept as they are and written back in their place.
#include "ui/platform/kernel/internal.h"

#include <cerrno>
#include <cstring>
#include <map>
#include <sys/stat.h>

using namespace uiplatform::kernel;

namespace {

enum class Hive { LocalMachine, CurrentUser };

// One named value: type is the registry type code and bytes holds the data exactly as the caller
// set it, so a string keeps whatever terminator it was given.
struct Value {
    std::wstring name;
    DWORD type = REG_NONE;
    std::string bytes;
};

// A key's values in the order they were set, plus the lines carried through unchanged; the map
// that holds it is keyed by the upper-case path, while path keeps the spelling.
struct Key {
    std::wstring path; // as first written
    std::vector<Value> values;
    // Lines of the file this reader does not understand, as bytes, each after the number of
    // values that preceded it; a later version of the layer (or a person) may have written them.
    std::vector<std::pair<size_t, std::string>> unknownLines;
};

// Keys by upper-case path; the root key is "".
using HiveData = std::map<std::wstring, Key>;

// Handle object for an opened sub-key: it records the hive, the path as spelled in the hive, and
// the access mask asked for at open, which later calls check; the key itself is looked up again in
// the hive on every call.
class KeyObject : public Object {
public:
    KeyObject(Hive h, std::wstring p, REGSAM a) : hive(h), path(std::move(p)), access(a) {}
    Hive hive;
    std::wstring path;
    REGSAM access;
};

// For example, LocalMachine gives <prefix>/registry/HKEY_LOCAL_MACHINE.reg; this same path is the
// name given to FileLock, so every operation on one hive locks the same name.
std::string hiveFile(Hive hive) {
    return prefixPath() + "/registry/" +
           (hive == Hive::LocalMachine ? "HKEY_LOCAL_MACHINE" : "HKEY_CURRENT_USER") + ".reg";
}

// Backslash-escapes the characters that would break a quoted field or a line (backslash, quote,
// newline, CR, tab, NUL), e.g. a"b becomes a\"b; unescape turns each of these back.
std::wstring escape(const std::wstring& s) {
    std::wstring out;
    for (wchar_t c : s) {
        switch (c) {
        case L'\\':
            out += L"\\\\";
            break;
        case L'"':
            out += L"\\\"";
            break;
        case L'\n':
            out += L"\\n";
            break;
        case L'\r':
            out += L"\\r";
            break;
        case L'\t':
            out += L"\\t";
            break;
        case L'\0':
            out += L"\\0";
            break;
        default:
            out += c;
        }
    }
    return out;
}

// Reads a quoted, escaped string at pos; false on malformed input.
bool unescape(const std::wstring& line, size_t& pos, std::wstring& out) {
    // pos must point at the opening quote; on success it ends just past the closing quote, so the
    // caller goes on parsing from there.
    if (pos >= line.size() || line[pos] != L'"') return false;
    ++pos;
    out.clear();
    while (pos < line.size()) {
        wchar_t c = line[pos++];
        if (c == L'"') return true;
        if (c == L'\\') {
            if (pos >= line.size()) return false;
            wchar_t e = line[pos++];
            switch (e) {
            case L'n':
                out += L'\n';
                break;
            case L'r':
                out += L'\r';
                break;
            case L't':
                out += L'\t';
                break;
            case L'0':
                out += L'\0';
                break;
            default:
                out += e;
            }
        } else {
            out += c;
        }
    }
    // Reaching the end of the line without a closing quote is malformed.
    return false;
}

bool isStringType(DWORD type) {
    return type == REG_SZ || type == REG_EXPAND_SZ;
}

// Strings take the text form only when the bytes are whole wchar_t units and everything after the
// first zero unit is also zero; otherwise the text could not restore the exact bytes, so the value
// falls through to hex.
std::wstring formatValue(const Value& v) {
    std::wstring line = v.name.empty() ? L"@=" : L"\"" + escape(v.name) + L"\"=";
    const size_t unit = sizeof(wchar_t);
    // With a 4-byte wchar_t, 12 bytes holding 'a', 'b', 0 are three units: nul is 2, text is "ab",
    // the tail is all zero, and the line becomes sz:12:"ab".
    if (isStringType(v.type) && v.bytes.size() % unit == 0) {
        std::wstring chars(v.bytes.size() / unit, L'\0');
        if (!chars.empty()) memcpy(chars.data(), v.bytes.data(), v.bytes.size());
        size_t nul = chars.find(L'\0');
        std::wstring text = chars.substr(0, nul);
        // A string with no zero unit at all also qualifies; the written byte count then equals the
        // text length.
        bool zeroTail =
            nul == std::wstring::npos || chars.find_first_not_of(L'\0', nul) == std::wstring::npos;
        // Only characters that survive UTF-8 are written as text; anything else stays hex.
        bool encodable = true;
        for (wchar_t c : text) {
            auto u = static_cast<uint32_t>(c);
            // Code points above the Unicode range and surrogate halves are not written as text,
            // because UTF-8 cannot carry them.
            if (u > 0x10FFFF || (u >= 0xD800 && u <= 0xDFFF)) encodable = false;
        }
        if (zeroTail && encodable) {
            return line + (v.type == REG_SZ ? L"sz:" : L"expand:") + std::to_wstring(v.bytes.size()) +
                   L":\"" + escape(text) + L"\"";
        }
    }
    // Eight hex digits only for a 4-byte DWORD, e.g. 42 gives dword:0000002a; a DWORD-typed value
    // of any other length goes to the hex form with its type number.
    if (v.type == REG_DWORD && v.bytes.size() == 4) {
        uint32_t d;
        memcpy(&d, v.bytes.data(), 4);
        wchar_t hex[16];
        swprintf(hex, 16, L"%08x", d);
        return line + L"dword:" + hex;
    }
    // Every other value: the decimal type, then comma-separated two-digit bytes, e.g. type 3 with
    // bytes 1, 2, 255 gives hex(3):01,02,ff; an empty value gives hex(3): with nothing after it.
    line += L"hex(" + std::to_wstring(v.type) + L"):";
    for (size_t i = 0; i < v.bytes.size(); ++i) {
        wchar_t hex[4];
        swprintf(hex, 4, L"%02x", static_cast<unsigned char>(v.bytes[i]));
        line += (i ? L"," : L"") + std::wstring(hex);
    }
    return line;
}

// Accepts only the three forms formatValue writes and returns false for anything else, so loadHive
// keeps that line as an unknown line; "@=" names the default value, whose name is empty.
bool parseValue(const std::wstring& line, Value& v) {
    size_t pos = 0;
    if (line.compare(0, 2, L"@=") == 0) {
        v.name.clear();
        pos = 2;
    } else {
        if (!unescape(line, pos, v.name) || pos >= line.size() || line[pos] != L'=') return false;
        ++pos;
    }
    std::wstring rest = line.substr(pos);
    auto startsWith = [&rest](const wchar_t* p) { return rest.compare(0, wcslen(p), p) == 0; };
    if (startsWith(L"sz:") || startsWith(L"expand:")) {
        v.type = startsWith(L"sz:") ? REG_SZ : REG_EXPAND_SZ;
        // The byte count starts after the first colon; for sz:12:"ab" it reads 12, and q then
        // points at the opening quote.
        size_t p = rest.find(L':') + 1;
        wchar_t* end = nullptr;
        unsigned long long size = wcstoull(rest.c_str() + p, &end, 10);
        // wcstoull stops at the first non-digit, which has to be the colon before the quoted text.
        if (!end || *end != L':') return false;
        size_t q = static_cast<size_t>(end - rest.c_str()) + 1;
        std::wstring text;
        // The count must be whole wchar_t units, at most 1 GiB, and no shorter than the text it
        // carries.
        if (!unescape(rest, q, text) || size % sizeof(wchar_t) != 0 || size > (1u << 30) ||
            text.size() * sizeof(wchar_t) > size)
            return false;
        // Pads with zero units up to the count: "ab" with 12 and a 4-byte wchar_t becomes 'a',
        // 'b', 0, the same bytes formatValue started from.
        text.resize(size / sizeof(wchar_t), L'\0');
        v.bytes.assign(reinterpret_cast<const char*>(text.data()), size);
        return true;
    }
    if (startsWith(L"dword:")) {
        wchar_t* end = nullptr;
        // Base 16 after "dword:"; the rest of the line must be digits, and the check against
        // 0xFFFFFFFF matters where unsigned long is wider than 32 bits.
        unsigned long d = wcstoul(rest.c_str() + 6, &end, 16);
        if (!end || *end || d > 0xFFFFFFFFul) return false;
        auto value = static_cast<uint32_t>(d);
        v.type = REG_DWORD;
        v.bytes.assign(reinterpret_cast<const char*>(&value), 4);
        return true;
    }
    if (startsWith(L"hex(")) {
        wchar_t* end = nullptr;
        // The type number is decimal and must be followed directly by "):".
        unsigned long type = wcstoul(rest.c_str() + 4, &end, 10);
        if (!end || end[0] != L')' || end[1] != L':') return false;
        v.type = static_cast<DWORD>(type);
        v.bytes.clear();
        const wchar_t* p = end + 2;
        // Each byte is one hex number no greater than 0xFF, separated by commas; any other
        // character fails the whole line.
        while (*p) {
            wchar_t* after = nullptr;
            unsigned long b = wcstoul(p, &after, 16);
            if (after == p || b > 0xFF) return false;
            v.bytes += static_cast<char>(b);
            p = after;
            if (*p == L',')
                ++p;
            else if (*p)
                return false;
        }
        return true;
    }
    return false;
}

// First line of every saved hive; loadHive skips it and saveHive writes it again, so it never
// piles up as an unknown line.
const char kHiveHeader[] = "; registry hive, written by the platform layer";

// Reads a hive; a missing one is empty. A hive that exists but cannot be read fails with
// ERROR_CANTREAD, so that nothing is ever written over it.
DWORD loadHive(Hive hive, HiveData& data) {
    // The root key always exists, even for a missing or empty hive, so operations on a predefined
    // handle find it.
    data.clear();
    data[L""] = Key{};
    std::string bytes;
    // Only a missing file (ENOENT) counts as an empty hive; any other read failure is reported and
    // the caller stops before saving.
    if (!readWholeFile(hiveFile(hive), bytes)) return errno == ENOENT ? ERROR_SUCCESS : ERROR_CANTREAD;
    // Lines before the first bracketed line belong to the root key.
    Key* current = &data[L""];
    size_t start = 0;
    while (start < bytes.size()) {
        size_t end = bytes.find('\n', start);
        if (end == std::string::npos) end = bytes.size();
        std::string raw = bytes.substr(start, end - start);
        start = end + 1;
        // Unknown lines are kept as their raw bytes, so they are written back byte for byte rather
        // than through a UTF-8 round trip.
        std::wstring line = fromUtf8(raw);
        if (!line.empty() && line.back() == L'\r') line.pop_back();
        if (line.empty() || raw == kHiveHeader) continue;
        // A bracketed line starts a key; the same path seen twice in different case merges into
        // one entry that keeps the first spelling.
        if (line[0] == L'[' && line.back() == L']') {
            std::wstring path = line.substr(1, line.size() - 2);
            Key& key = data[upperCase(path)];
            if (key.path.empty()) key.path = path;
            current = &key;
            continue;
        }
        Value v;
        // Comment lines and lines that do not parse are stored with the number of values read so
        // far, e.g. a line after two values is stored with index 2.
        if (line[0] != L';' && parseValue(line, v))
            current->values.push_back(std::move(v));
        else
            current->unknownLines.emplace_back(current->values.size(), raw);
    }
    return ERROR_SUCCESS;
}

// Rebuilds the whole file from data: the header, then each key in the map's order of upper-case
// paths, with its values and unknown lines interleaved.
DWORD saveHive(Hive hive, const HiveData& data) {
    std::string text = std::string(kHiveHeader) + "\n";
    for (const auto& [upper, key] : data) {
        // The root key's path is empty, so it is written as [] and loadHive reads that back as the
        // root.
        text += "\n[" + toUtf8(key.path) + "]\n";
        auto unknown = key.unknownLines.begin();
        // The loop runs one step past the last value so that unknown lines stored after every
        // value are still written; a line with index i goes just before value i.
        for (size_t i = 0; i <= key.values.size(); ++i) {
            for (; unknown != key.unknownLines.end() && unknown->first <= i; ++unknown)
                text += unknown->second + "\n";
            if (i < key.values.size()) text += toUtf8(formatValue(key.values[i])) + "\n";
        }
    }
    std::string folder = prefixPath() + "/registry";
    // The registry folder is created on the first save.
    if (!ensureHostDirectory(folder)) return ERROR_PATH_NOT_FOUND;
    return writeFileAtomically(hiveFile(hive), text);
}

// Resolves a key handle. Predefined keys are the hive roots with full access.
bool resolve(HKEY hKey, Hive& hive, std::wstring& path, REGSAM& access) {
    // The two predefined handles need no entry in the handle table.
    if (hKey == HKEY_LOCAL_MACHINE || hKey == HKEY_CURRENT_USER) {
        hive = hKey == HKEY_LOCAL_MACHINE ? Hive::LocalMachine : Hive::CurrentUser;
        path.clear();
        access = KEY_ALL_ACCESS;
        return true;
    }
    // Any other handle must be a KeyObject in the handle table; a handle of another kind fails.
    auto key = lookupHandleAs<KeyObject>(reinterpret_cast<HANDLE>(hKey));
    if (!key) return false;
    hive = key->hive;
    path = key->path;
    access = key->access;
    return true;
}

// Joins a sub-key path to a key path; false for names the registry refuses.
bool joinPath(const std::wstring& base, const wchar_t* sub, std::wstring& out) {
    out = base;
    if (!sub) return true;
    std::wstring s(sub);
    size_t start = 0;
    while (start <= s.size()) {
        size_t end = s.find(L'\\', start);
        if (end == std::wstring::npos) end = s.size();
        std::wstring part = s.substr(start, end - start);
        start = end + 1;
        if (part.empty()) continue;
        // Each part may be at most 255 characters long and may hold no control characters.
        if (part.size() > 255) return false;
        for (wchar_t c : part)
            if (c < 32) return false;
        // e.g. base Software joined with velmio\\Quorvel gives Software\\velmio\\Quorvel; at the
        // root there is no leading backslash.
        out += (out.empty() ? L"" : L"\\") + part;
    }
    return true;
}

// Drops the last component; a path with a single component gives the root "".
std::wstring parentPath(const std::wstring& path) {
    size_t slash = path.find_last_of(L'\\');
    return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash);
}

// Names compare without regard to case, and a null name means the default value "". The pointer
// points into key.values and stays valid only while that vector is unchanged.
Value* findValue(Key& key, const wchar_t* name) {
    std::wstring n = name ? name : L"";
    for (auto& v : key.values)
        if (equalsNoCase(v.name, n)) return &v;
    return nullptr;
}

// Resolving the handle and joining the path need no lock. Loading the hive, checking that the base
// key still exists, creating missing keys and saving all happen under a single hive lock, so no
// other process can change the hive in between.
LSTATUS openOrCreate(HKEY hKey, LPCWSTR lpSubKey, REGSAM sam, PHKEY phkResult, bool create,
                     LPDWORD disposition) {
    if (!phkResult) return ERROR_INVALID_PARAMETER;
    *phkResult = nullptr;
    Hive hive;
    std::wstring base, path;
    REGSAM access;
    if (!resolve(hKey, hive, base, access)) return ERROR_INVALID_HANDLE;
    if (!joinPath(base, lpSubKey, path)) return ERROR_INVALID_PARAMETER;

    FileLock lock("registry", hiveFile(hive));
    if (lock.error()) return static_cast<LSTATUS>(lock.error());
    HiveData data;
    if (DWORD err = loadHive(hive, data)) return static_cast<LSTATUS>(err);
    // A handle whose key has since been deleted fails here, before the sub-key is looked up.
    if (!data.count(upperCase(base))) return ERROR_KEY_DELETED;
    bool existed = data.count(upperCase(path)) != 0;
    if (!existed) {
        if (!create) return ERROR_FILE_NOT_FOUND;
        // Creation is checked against the access of the handle passed in, not against samDesired.
        if (!(access & KEY_CREATE_SUB_KEY)) return ERROR_ACCESS_DENIED;
        // Creates every missing ancestor, e.g. A\\B\\C adds entries for A\\B\\C, A\\B and A; keys
        // that already exist keep their spelling.
        for (std::wstring p = path; !p.empty(); p = parentPath(p)) {
            Key& key = data[upperCase(p)];
            if (key.path.empty()) key.path = p;
        }
        // The file is written only when something was created; opening an existing key never
        // rewrites it.
        if (DWORD err = saveHive(hive, data)) return static_cast<LSTATUS>(err);
    }
    if (disposition) *disposition = existed ? REG_OPENED_EXISTING_KEY : REG_CREATED_NEW_KEY;
    // Keep the spelling stored in the hive, so the handle follows the key.
    *phkResult = reinterpret_cast<HKEY>(
        insertHandle(std::make_shared<KeyObject>(hive, data[upperCase(path)].path, sam), false));
    return ERROR_SUCCESS;
}

} // namespace

// Never creates anything: a missing key gives ERROR_FILE_NOT_FOUND.
LSTATUS WINAPI RegOpenKeyExW(HKEY hKey, LPCWSTR lpSubKey, DWORD, REGSAM samDesired, PHKEY phkResult) {
    return openOrCreate(hKey, lpSubKey, samDesired, phkResult, false, nullptr);
}

LSTATUS WINAPI RegCreateKeyExW(HKEY hKey, LPCWSTR lpSubKey, DWORD, LPWSTR, DWORD, REGSAM samDesired,
                               const LPSECURITY_ATTRIBUTES, PHKEY phkResult, LPDWORD lpdwDisposition) {
    // Create refuses a null sub-key, while open accepts one and opens the key of hKey itself.
    if (!lpSubKey) return ERROR_INVALID_PARAMETER;
    return openOrCreate(hKey, lpSubKey, samDesired, phkResult, true, lpdwDisposition);
}

LSTATUS WINAPI RegSetValueExW(HKEY hKey, LPCWSTR lpValueName, DWORD, DWORD dwType, const BYTE* lpData,
                              DWORD cbData) {
    Hive hive;
    std::wstring path;
    REGSAM access;
    if (!resolve(hKey, hive, path, access)) return ERROR_INVALID_HANDLE;
    if (!(access & KEY_SET_VALUE)) return ERROR_ACCESS_DENIED;
    // Null data with a size of zero stores an empty value.
    if (!lpData && cbData > 0) return ERROR_INVALID_PARAMETER;
    FileLock lock("registry", hiveFile(hive));
    if (lock.error()) return static_cast<LSTATUS>(lock.error());
    HiveData data;
    if (DWORD err = loadHive(hive, data)) return static_cast<LSTATUS>(err);
    auto it = data.find(upperCase(path));
    if (it == data.end()) return ERROR_KEY_DELETED;
    // The bytes are stored exactly as given, terminator or not, as Windows does.
    std::string bytes(reinterpret_cast<const char*>(lpData), lpData ? cbData : 0);
    // Replacing a value keeps its position and the spelling of its name; a new value goes at the
    // end.
    if (Value* v = findValue(it->second, lpValueName)) {
        v->type = dwType;
        v->bytes = std::move(bytes);
    } else {
        it->second.values.push_back(Value{lpValueName ? lpValueName : L"", dwType, std::move(bytes)});
    }
    return static_cast<LSTATUS>(saveHive(hive, data));
}

LSTATUS WINAPI RegQueryValueExW(HKEY hKey, LPCWSTR lpValueName, LPDWORD lpReserved, LPDWORD lpType,
                                LPBYTE lpData, LPDWORD lpcbData) {
    Hive hive;
    std::wstring path;
    REGSAM access;
    if (!resolve(hKey, hive, path, access)) return ERROR_INVALID_HANDLE;
    if (lpReserved || (lpData && !lpcbData)) return ERROR_INVALID_PARAMETER;
    if (!(access & KEY_QUERY_VALUE)) return ERROR_ACCESS_DENIED;
    // The lock covers only the load; the lookup and copy then work on this private copy of the
    // hive.
    HiveData data;
    {
        FileLock lock("registry", hiveFile(hive));
        if (lock.error()) return static_cast<LSTATUS>(lock.error());
        if (DWORD err = loadHive(hive, data)) return static_cast<LSTATUS>(err);
    }
    auto it = data.find(upperCase(path));
    if (it == data.end()) return ERROR_KEY_DELETED;
    Value* v = findValue(it->second, lpValueName);
    if (!v) return ERROR_FILE_NOT_FOUND;
    if (lpType) *lpType = v->type;
    const auto size = static_cast<DWORD>(v->bytes.size());
    // Without a size pointer only the type is returned.
    if (!lpcbData) return ERROR_SUCCESS;
    // With no buffer only the size is reported, which is how a caller learns how large a buffer it
    // needs.
    if (lpData) {
        if (*lpcbData < size) {
            *lpcbData = size;
            return ERROR_MORE_DATA;
        }
        if (size) memcpy(lpData, v->bytes.data(), size);
    }
    *lpcbData = size;
    return ERROR_SUCCESS;
}

LSTATUS WINAPI RegDeleteKeyW(HKEY hKey, LPCWSTR lpSubKey) {
    if (!lpSubKey) return ERROR_INVALID_PARAMETER;
    Hive hive;
    std::wstring base, path;
    REGSAM access;
    if (!resolve(hKey, hive, base, access)) return ERROR_INVALID_HANDLE;
    if (!joinPath(base, lpSubKey, path)) return ERROR_INVALID_PARAMETER;
    if (path.empty()) return ERROR_ACCESS_DENIED; // a hive's root stays
    FileLock lock("registry", hiveFile(hive));
    if (lock.error()) return static_cast<LSTATUS>(lock.error());
    HiveData data;
    if (DWORD err = loadHive(hive, data)) return static_cast<LSTATUS>(err);
    const std::wstring upper = upperCase(path);
    auto it = data.find(upper);
    if (it == data.end()) return ERROR_FILE_NOT_FOUND;
    // Map keys are sorted, so the first entry at or after "A\\" is enough to tell whether A has a
    // sub-key: A\\B is found, while AB sorts before "A\\" and does not match.
    const std::wstring childPrefix = upper + L"\\";
    auto child = data.lower_bound(childPrefix);
    if (child != data.end() && child->first.compare(0, childPrefix.size(), childPrefix) == 0)
        return ERROR_ACCESS_DENIED; // Windows refuses to delete a key that has sub-keys
    // Erasing the entry also drops that key's values and unknown lines when the hive is saved.
    data.erase(it);
    return static_cast<LSTATUS>(saveHive(hive, data));
}

LSTATUS WINAPI RegCloseKey(HKEY hKey) {
    // Closing a predefined root key does nothing and succeeds.
    if (hKey == HKEY_LOCAL_MACHINE || hKey == HKEY_CURRENT_USER) return ERROR_SUCCESS;
    // Only KeyObject handles are closed here; handles of any other kind are refused.
    if (!lookupHandleAs<KeyObject>(reinterpret_cast<HANDLE>(hKey))) return ERROR_INVALID_HANDLE;
    CloseHandle(reinterpret_cast<HANDLE>(hKey));
    return ERROR_SUCCESS;
}
