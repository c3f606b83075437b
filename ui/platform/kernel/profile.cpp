// Profile strings (INI files). Files are UTF-8 here; a UTF-16LE file with a byte-order mark is read
// and written back as UTF-16LE. Changes go through a temp file and a rename, under a lock, so a
// reader never sees half a file and concurrent writers do not lose each other's keys. Lines a
// change does not touch are written back byte for byte, even those that are not valid text.
#include "ui/platform/kernel/internal.h"

#include <cerrno>
#include <optional>
#include <sys/stat.h>

using namespace uiplatform::kernel;

namespace {

// Kept from the read so that a rewrite uses the same form: no mark, a UTF-8 mark, or UTF-16LE.
enum class Encoding { Utf8, Utf8Bom, Utf16Le };

// One line of an INI file, without its line ending.
struct Line {
    std::wstring text;
    std::string raw; // the line's bytes as read (UTF-8 files), so that it is written back as it was
    // True only for lines read from a UTF-8 file. Lines that are added or rewritten are written
    // from text.
    bool fromFile = false;
    enum class Kind { Other, Section, Key } kind = Kind::Other;
    std::wstring name;  // section or key name, trimmed
    std::wstring value; // key value, trimmed
};

struct IniFile {
    std::vector<Line> lines;
    Encoding encoding = Encoding::Utf8;
    // The line ending of the first line read, "\n" by default. It is used for every line written.
    std::wstring newline = L"\n";
};

// Strips blanks, tabs and carriage returns from both ends; input that is all blank gives an empty
// string.
std::wstring trim(const std::wstring& s) {
    size_t b = s.find_first_not_of(L" \t\r");
    if (b == std::wstring::npos) return {};
    size_t e = s.find_last_not_of(L" \t\r");
    return s.substr(b, e - b + 1);
}

// Sorts a line into blank/comment, section or key. For example, "  Color = red ; x" becomes a key
// named "Color" with the value "red ; x", because inline comments are not stripped.
Line classify(const std::wstring& text) {
    Line line;
    line.text = text;
    std::wstring t = trim(text);
    if (t.empty() || t[0] == L';') return line;
    if (t[0] == L'[') {
        line.kind = Line::Kind::Section;
        size_t close = t.find(L']');
        // "[ Main ]x" gives "Main"; with no closing bracket, the name is the rest of the line.
        line.name = trim(t.substr(1, close == std::wstring::npos ? std::wstring::npos : close - 1));
        return line;
    }
    // Any other non-blank line is a key, even without "=". In that case the whole trimmed line is
    // the name and the value is empty.
    line.kind = Line::Kind::Key;
    size_t eq = t.find(L'=');
    line.name = trim(t.substr(0, eq));
    line.value = eq == std::wstring::npos ? std::wstring() : trim(t.substr(eq + 1));
    return line;
}

bool isUtf16(const std::string& bytes) {
    return bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
           static_cast<unsigned char>(bytes[1]) == 0xFE;
}

// UTF-8: lines are split on the bytes and each keeps its own bytes.
IniFile parseUtf8(const std::string& bytes) {
    IniFile file;
    size_t start = 0;
    if (bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) {
        file.encoding = Encoding::Utf8Bom;
        start = 3;
    }
    // Only the first line ending is inspected: a "\r" before it makes every written line end in
    // "\r\n".
    size_t firstNewline = bytes.find('\n', start);
    if (firstNewline != std::string::npos && firstNewline > start && bytes[firstNewline - 1] == '\r')
        file.newline = L"\r\n";
    // A final "\n" ends the loop without adding an empty line. serialize adds an ending after
    // every line, so a rewritten file always ends with one.
    while (start < bytes.size()) {
        size_t end = bytes.find('\n', start);
        if (end == std::string::npos) end = bytes.size();
        std::string raw = bytes.substr(start, end - start);
        if (!raw.empty() && raw.back() == '\r') raw.pop_back();
        Line line = classify(fromUtf8(raw));
        // raw keeps the line's bytes without the carriage return, which serialize writes back
        // through newline.
        line.raw = std::move(raw);
        line.fromFile = true;
        file.lines.push_back(std::move(line));
        start = end + 1;
    }
    return file;
}

// UTF-16LE after its mark; lone surrogates are kept as they are, so the text itself is lossless.
IniFile parseUtf16(const std::string& bytes) {
    IniFile file;
    file.encoding = Encoding::Utf16Le;
    std::wstring text;
    // A trailing odd byte is ignored.
    for (size_t i = 2; i + 1 < bytes.size(); i += 2) {
        uint32_t u = static_cast<unsigned char>(bytes[i]) | (static_cast<unsigned char>(bytes[i + 1]) << 8);
        // A high surrogate followed by a low one becomes one code point: D83D DE00 gives 0x10000 +
        // (0x3D << 10) + 0x200 = 0x1F600. An unpaired surrogate keeps its own value.
        if (u >= 0xD800 && u < 0xDC00 && i + 3 < bytes.size()) {
            uint32_t lo =
                static_cast<unsigned char>(bytes[i + 2]) | (static_cast<unsigned char>(bytes[i + 3]) << 8);
            if (lo >= 0xDC00 && lo < 0xE000) {
                u = 0x10000 + ((u - 0xD800) << 10) + (lo - 0xDC00);
                i += 2;
            }
        }
        text += static_cast<wchar_t>(u);
    }
    size_t firstNewline = text.find(L'\n');
    if (firstNewline != std::wstring::npos && firstNewline > 0 && text[firstNewline - 1] == L'\r')
        file.newline = L"\r\n";
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find(L'\n', start);
        if (end == std::wstring::npos) end = text.size();
        std::wstring line = text.substr(start, end - start);
        if (!line.empty() && line.back() == L'\r') line.pop_back();
        file.lines.push_back(classify(line));
        start = end + 1;
    }
    return file;
}

IniFile parse(const std::string& bytes) {
    return isUtf16(bytes) ? parseUtf16(bytes) : parseUtf8(bytes);
}

// Turns the lines back into file bytes in the encoding they were read with, putting the newline
// after every line.
std::string serialize(const IniFile& file) {
    if (file.encoding != Encoding::Utf16Le) {
        std::string out = file.encoding == Encoding::Utf8Bom ? std::string("\xEF\xBB\xBF") : std::string();
        const std::string newline = toUtf8(file.newline);
        for (const auto& line : file.lines)
            out += (line.fromFile ? line.raw : toUtf8(line.text)) + newline;
        return out;
    }
    std::wstring text;
    for (const auto& line : file.lines)
        text += line.text + file.newline;
    std::string out("\xFF\xFE", 2);
    auto put = [&out](uint32_t u) {
        out += static_cast<char>(u & 0xFF);
        out += static_cast<char>(u >> 8);
    };
    for (wchar_t wc : text) {
        auto c = static_cast<uint32_t>(wc);
        // Code points above the 16-bit range are split back into a surrogate pair.
        if (c >= 0x10000 && c <= 0x10FFFF) {
            c -= 0x10000;
            put(0xD800 + (c >> 10));
            put(0xDC00 + (c & 0x3FF));
        } else {
            // A value that UTF-16 cannot hold becomes U+FFFD.
            put(c > 0xFFFF ? 0xFFFD : c);
        }
    }
    return out;
}

// A bare file name lives in the Windows folder, as on Windows.
bool profileHostPath(const wchar_t* fileName, std::string& host) {
    std::wstring name(fileName);
    if (name.find_first_of(L"\\/:") == std::wstring::npos) {
        std::string windowsFolder;
        // The folder is created if needed, so the first write to a bare name can succeed.
        if (mapPath(L"C:\\windows", windowsFolder)) ensureHostDirectory(windowsFolder);
        name = L"C:\\windows\\" + name;
    }
    return mapPath(name.c_str(), host);
}

// Index of the first section with this name, or npos.
size_t findSection(const IniFile& file, const std::wstring& section) {
    // The first match wins, compared without regard to case. Later sections with the same name are
    // ignored by both reads and writes.
    for (size_t i = 0; i < file.lines.size(); ++i)
        if (file.lines[i].kind == Line::Kind::Section && equalsNoCase(file.lines[i].name, section)) return i;
    return std::wstring::npos;
}

// One past the last line of the section that starts at index.
size_t sectionEnd(const IniFile& file, size_t index) {
    // A section runs until the next header or the end of the file.
    size_t i = index + 1;
    while (i < file.lines.size() && file.lines[i].kind != Line::Kind::Section)
        ++i;
    return i;
}

size_t findKey(const IniFile& file, size_t section, const std::wstring& key) {
    size_t end = sectionEnd(file, section);
    for (size_t i = section + 1; i < end; ++i)
        if (file.lines[i].kind == Line::Kind::Key && equalsNoCase(file.lines[i].name, key)) return i;
    return std::wstring::npos;
}

std::wstring unquote(const std::wstring& v) {
    // Only a matching pair at both ends is removed: 'x' gives x, while "x' is left unchanged.
    if (v.size() >= 2 && (v[0] == L'"' || v[0] == L'\'') && v.back() == v[0])
        return v.substr(1, v.size() - 2);
    return v;
}

// Writes a list of strings, each terminated, plus a final terminator; a list that does not fit is
// cut, ends in two terminators and returns nSize - 2.
DWORD copyList(const std::vector<std::wstring>& items, wchar_t* out, DWORD size) {
    // For example, with items {"ab","c"}, all is "ab\0c\0" (5 characters). A size of 6 copies all
    // 5, adds the final terminator and returns 5. A size of 4 copies "ab", adds two terminators
    // and returns 2.
    std::wstring all;
    for (const auto& item : items) {
        all += item;
        all += L'\0';
    }
    // A size of 0 writes nothing.
    if (size == 0) return 0;
    if (size == 1) {
        out[0] = 0;
        return 0;
    }
    if (all.size() + 1 <= size) {
        wmemcpy(out, all.data(), all.size());
        out[all.size()] = 0;
        return static_cast<DWORD>(all.size());
    }
    wmemcpy(out, all.data(), size - 2);
    out[size - 2] = 0;
    out[size - 1] = 0;
    return size - 2;
}

DWORD copyValue(const std::wstring& value, wchar_t* out, DWORD size) {
    if (size == 0) return 0;
    // The value is cut to size - 1 characters, and the count returned excludes the terminator;
    // "hello" with a size of 3 gives "he" and returns 2.
    size_t n = std::min<size_t>(value.size(), size - 1);
    wmemcpy(out, value.data(), n);
    out[n] = 0;
    return static_cast<DWORD>(n);
}

} // namespace

// Reads one value, the key names of a section, or the section names, depending on which arguments
// are null.
DWORD WINAPI GetPrivateProfileStringW(LPCWSTR lpAppName, LPCWSTR lpKeyName, LPCWSTR lpDefault,
                                      LPWSTR lpReturnedString, DWORD nSize, LPCWSTR lpFileName) {
    if (!lpReturnedString || !lpFileName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::wstring fallback = lpDefault ? lpDefault : L"";
    // Trailing spaces are removed from the default before it is returned.
    while (!fallback.empty() && fallback.back() == L' ')
        fallback.pop_back();

    IniFile file;
    std::string host;
    bool loaded = false;
    // A missing or unreadable file leaves file empty, so the lookups below find nothing and the
    // default or an empty list is returned.
    if (profileHostPath(lpFileName, host)) {
        std::string bytes;
        if (readWholeFile(host, bytes)) {
            file = parse(bytes);
            loaded = true;
        }
    }
    // The last error reflects only whether the file could be read, not whether the key was found.
    SetLastError(loaded ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND);

    // A null section asks for every section name, in file order and with duplicates included.
    if (!lpAppName) {
        std::vector<std::wstring> sections;
        for (const auto& line : file.lines)
            if (line.kind == Line::Kind::Section) sections.push_back(line.name);
        return copyList(sections, lpReturnedString, nSize);
    }
    size_t section = findSection(file, lpAppName);
    // A null key asks for the key names of the first section with that name.
    if (!lpKeyName) {
        std::vector<std::wstring> keys;
        if (section != std::wstring::npos) {
            size_t end = sectionEnd(file, section);
            for (size_t i = section + 1; i < end; ++i)
                if (file.lines[i].kind == Line::Kind::Key) keys.push_back(file.lines[i].name);
        }
        return copyList(keys, lpReturnedString, nSize);
    }
    if (section != std::wstring::npos) {
        size_t key = findKey(file, section, lpKeyName);
        if (key != std::wstring::npos)
            return copyValue(unquote(file.lines[key].value), lpReturnedString, nSize);
    }
    return copyValue(fallback, lpReturnedString, nSize);
}

// Sets, deletes a key from, or deletes a whole section of an INI file. It reads and parses the
// file, edits the lines, and writes the file back only if something changed.
BOOL WINAPI WritePrivateProfileStringW(LPCWSTR lpAppName, LPCWSTR lpKeyName, LPCWSTR lpString,
                                       LPCWSTR lpFileName) {
    if (!lpFileName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (!lpAppName) {
        // All three null only asks to flush a cache; nothing is cached here.
        if (!lpKeyName && !lpString) return TRUE;
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::string host;
    if (!profileHostPath(lpFileName, host)) return FALSE;

    // The lock is held from the read through the write, until the function returns.
    FileLock lock("ini", host);
    if (lock.error()) {
        SetLastError(lock.error());
        return FALSE;
    }
    IniFile file;
    std::string bytes;
    // A missing file starts out empty when its folder exists. Any other read failure, or a missing
    // folder, stops the call here.
    bool exists = readWholeFile(host, bytes);
    if (exists) {
        file = parse(bytes);
    } else if (errno != ENOENT) {
        SetLastError(win32ErrorFromErrno(errno));
        return FALSE;
    } else if (missingError(host) == ERROR_PATH_NOT_FOUND) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return FALSE;
    }

    const std::wstring sectionName(lpAppName);
    size_t section = findSection(file, sectionName);
    bool changed = false;
    // A null key deletes the section's first occurrence, from its header through the last line
    // before the next header.
    if (!lpKeyName) {
        if (section != std::wstring::npos) {
            file.lines.erase(file.lines.begin() + static_cast<ptrdiff_t>(section),
                             file.lines.begin() + static_cast<ptrdiff_t>(sectionEnd(file, section)));
            changed = true;
        }
    } else if (!lpString) {
        if (section != std::wstring::npos) {
            size_t key = findKey(file, section, lpKeyName);
            if (key != std::wstring::npos) {
                file.lines.erase(file.lines.begin() + static_cast<ptrdiff_t>(key));
                changed = true;
            }
        }
    } else {
        const std::wstring keyName(lpKeyName);
        // A new section is added at the end of the file, together with its key.
        if (section == std::wstring::npos) {
            file.lines.push_back(classify(L"[" + sectionName + L"]"));
            file.lines.push_back(classify(keyName + L"=" + lpString));
        } else {
            size_t key = findKey(file, section, keyName);
            if (key != std::wstring::npos) {
                // The key keeps its existing spelling. The rewritten line loses its original
                // spacing and is written from text from then on.
                file.lines[key] = classify(file.lines[key].name + L"=" + lpString);
            } else {
                // After the section's last non-blank line, so blank separators stay below it.
                size_t at = sectionEnd(file, section);
                // For example, with the lines "[S]", "a=1", "" and "[T]", the section ends at
                // index 3. The scan steps back past the blank line, so the new key goes in at
                // index 2.
                while (at > section + 1 && file.lines[at - 1].kind == Line::Kind::Other &&
                       trim(file.lines[at - 1].text).empty())
                    --at;
                file.lines.insert(file.lines.begin() + static_cast<ptrdiff_t>(at),
                                  classify(keyName + L"=" + lpString));
            }
        }
        changed = true;
    }
    // When nothing changed, nothing is written, so deleting from a missing file does not create
    // it.
    if (!changed) return TRUE;
    // serialize keeps the encoding the file was read with.
    if (DWORD err = writeFileAtomically(host, serialize(file))) {
        SetLastError(err);
        return FALSE;
    }
    return TRUE;
}
