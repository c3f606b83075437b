// The skin file lookup: reads a skin file by name from the resource folder or the skin archive.
#include "ui/markup/UISkinFile.h"

#include "ui/core/UIManager.h"
#include "ui/markup/ZipArchive.h"

#include <cstring>
#include <string>

namespace {

const DWORD kMaxMarkupSize = 4 * 1024 * 1024;

bool Allocate(SkinFileData& data, DWORD size) {
    data.bytes.reset(new (std::nothrow) BYTE[static_cast<size_t>(size) + 1]());
    data.size = data.bytes ? size : 0;
    return data.bytes != nullptr;
}

// Reads a whole file. The failure text of markup reading goes to *error when it is set.
bool ReadWholeFile(LPCTSTR path, SkinFileData& data, DWORD cap, CUIString* error) {
    HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        if (error) *error = L"Error opening file";
        return false;
    }
    DWORD high = 0;
    DWORD size = GetFileSize(file, &high);
    bool ok = false;
    if (size == 0 && high == 0) {
        if (error) *error = L"File is empty";
    } else if (high != 0 || size == INVALID_FILE_SIZE || (cap != 0 && size > cap)) {
        if (error) *error = L"File too large";
    } else if (!Allocate(data, size)) {
        if (error) *error = L"Could not read file";
    } else {
        DWORD got = 0;
        ok = ReadFile(file, data.bytes.get(), size, &got, nullptr) && got == size;
        if (!ok) {
            data.bytes.reset();
            data.size = 0;
            if (error) *error = L"Could not read file";
        }
    }
    CloseHandle(file);
    return ok;
}

bool ReadZipEntry(LPCTSTR name, SkinFileData& data, DWORD cap, CUIString* error) {
    auto fail = [&](LPCTSTR text) {
        if (error) *error = text;
        return false;
    };
    std::unique_ptr<ZipArchive> ownArchive; // opened for this lookup only
    ZipArchive* archive = nullptr;
    if (CPaintManagerUI::IsCachedResourceZip()) {
        archive = CPaintManagerUI::GetResourceZipHandle();
    } else {
        ownArchive = OpenSkinArchive(CPaintManagerUI::GetResourcePath() + CPaintManagerUI::GetResourceZip(),
                                     CPaintManagerUI::GetResourceZipPwd());
        archive = ownArchive.get();
    }
    if (archive == nullptr) return fail(L"Error opening zip file");
    CUIString entryName = name;
    entryName.Replace(L"\\", L"/");
    ZipEntryInfo info;
    if (!archive->FindEntry(entryName, true, &info)) return fail(L"Could not find ziped file");
    // The entry is there but its data is bad; its declared size is not worth an allocation.
    if (!info.sizesPlausible) return fail(L"Could not unzip file");
    if (info.uncompressedSize == 0) return fail(L"File is empty");
    if (cap != 0 && info.uncompressedSize > cap) return fail(L"File too large");
    if (!Allocate(data, info.uncompressedSize)) return fail(L"Could not unzip file");
    DWORD written = 0;
    // The extra byte is part of the buffer: a complete read stops at the entry's size.
    ZipResult result = archive->ReadEntry(info.index, data.bytes.get(), info.uncompressedSize + 1, &written);
    if (result != ZipResult::Complete || written != info.uncompressedSize) {
        data.bytes.reset();
        data.size = 0;
        return fail(L"Could not unzip file");
    }
    data.bytes[info.uncompressedSize] = 0;
    return true;
}

bool LookUp(LPCTSTR name, SkinFileData& data, DWORD cap, CUIString* error) {
    if (name == nullptr) name = L"";
    if (CPaintManagerUI::GetResourceZip().IsEmpty())
        return ReadWholeFile(CPaintManagerUI::GetResourcePath() + name, data, cap, error);
    return ReadZipEntry(name, data, cap, error);
}

} // namespace

// ---- skin archives ----

namespace {

// The password in the narrow (ANSI) code page, as the archive format stores it.
std::string NarrowPassword(LPCTSTR password) {
    if (password == nullptr || *password == 0) return std::string();
    int n = WideCharToMultiByte(CP_ACP, 0, password, -1, nullptr, 0, nullptr, nullptr);
    if (n <= 0) return std::string();
    std::string out(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(CP_ACP, 0, password, -1, out.data(), n, nullptr, nullptr);
    out.resize(static_cast<size_t>(n - 1));
    return out;
}

} // namespace

std::unique_ptr<ZipArchive> OpenSkinArchive(const CUIString& path, LPCTSTR password) {
    std::string narrow = NarrowPassword(password);
    return ZipArchive::OpenFile(path, narrow.c_str());
}

std::unique_ptr<ZipArchive> OpenSkinArchive(LPVOID bytes, unsigned int len, LPCTSTR password) {
    std::string narrow = NarrowPassword(password);
    return ZipArchive::OpenMemory(bytes, len, narrow.c_str());
}

// ---- skin file lookup ----

bool ReadSkinFile(LPCTSTR pstrName, SkinFileData& data, CUIString& error) {
    data.bytes.reset();
    data.size = 0;
    return LookUp(pstrName, data, kMaxMarkupSize, &error);
}

bool ReadSkinFile(LPCTSTR pstrName, SkinFileData& data) {
    data.bytes.reset();
    data.size = 0;
    if (LookUp(pstrName, data, 0, nullptr)) return true;
    // The name as a path of its own (absolute, or relative to the current directory).
    return pstrName != nullptr && *pstrName != 0 && ReadWholeFile(pstrName, data, 0, nullptr);
}

bool ReadSkinResource(STRINGorID name, LPCTSTR type, HINSTANCE instance, SkinFileData& data) {
    data.bytes.reset();
    data.size = 0;
    HINSTANCE module = instance != nullptr ? instance : CPaintManagerUI::GetResourceDll();
    HRSRC hResource = ::FindResourceW(module, name.m_lpstr, type);
    if (hResource != nullptr) {
        HGLOBAL hGlobal = ::LoadResource(module, hResource);
        DWORD size = ::SizeofResource(module, hResource);
        LPVOID bytes = hGlobal != nullptr ? ::LockResource(hGlobal) : nullptr;
        bool ok = bytes != nullptr && size != 0 && Allocate(data, size);
        if (ok) memcpy(data.bytes.get(), bytes, size);
        if (hGlobal != nullptr) ::FreeResource(hGlobal);
        if (ok) return true;
    }
    if (name.IsID() || name.m_lpstr == nullptr || *name.m_lpstr == 0) return false;
    return ReadWholeFile(name.m_lpstr, data, 0, nullptr);
}
