// The process-wide resource settings of the paint manager: module, skin folder and archive, Term.
#include "ui/core/UIManager.h"

#include "ui/markup/UIControlFactory.h"
#include "ui/markup/UILanguage.h"
#include "ui/markup/UIResourceManager.h"
#include "ui/markup/UISkinFile.h"
#include "ui/markup/ZipArchive.h"

#include <string>

// Module handle of the process: GetInstancePath reads its file name, and GetResourceDll falls back
// to it while no resource module is set.
HINSTANCE CPaintManagerUI::m_hInstance = nullptr;
HINSTANCE CPaintManagerUI::m_hResourceInstance = nullptr;
CUIString CPaintManagerUI::m_pStrResourcePath;
CUIString CPaintManagerUI::m_pStrResourceZip;
CUIString CPaintManagerUI::m_pStrResourceZipPwd;
// While true, the archive is opened once and held in m_hResourceZip; while false, SetResourceZip
// records only the name and password and opens nothing.
bool CPaintManagerUI::m_bCachedResourceZip = true;
// Owned here: SetResourceZip deletes it only while the cached flag is set, and Term deletes it
// whenever it is non-null.
ZipArchive* CPaintManagerUI::m_hResourceZip = nullptr;
int CPaintManagerUI::m_nResType = ResFile;

namespace {

// Recorded as the archive name while the archive comes from a memory buffer; the buffer overload
// checks for it to tell that such an archive is already open.
const wchar_t kMemoryZipName[] = L"membuffer";

} // namespace

void CPaintManagerUI::SetInstance(HINSTANCE hInst) {
    m_hInstance = hInst;
}

HINSTANCE CPaintManagerUI::GetInstance() {
    return m_hInstance;
}

// Returns the module's folder with its trailing backslash, so "dir\app.exe" gives "dir\"; it
// returns an empty string with no instance, a failed call, or no backslash.
CUIString CPaintManagerUI::GetInstancePath() {
    if (m_hInstance == nullptr) return CUIString();
    // The buffer holds one more character than is passed, and it is zeroed, so the result stays
    // terminated even when the name is cut at MAX_PATH.
    TCHAR szModule[MAX_PATH + 1] = {};
    DWORD n = ::GetModuleFileNameW(m_hInstance, szModule, MAX_PATH);
    if (n == 0) return CUIString();
    CUIString path(szModule);
    int pos = path.ReverseFind(L'\\');
    return pos >= 0 ? path.Left(pos + 1) : CUIString();
}

void CPaintManagerUI::SetCurrentPath(LPCTSTR pStrPath) {
    if (pStrPath != nullptr) ::SetCurrentDirectoryW(pStrPath);
}

CUIString CPaintManagerUI::GetCurrentPath() {
    TCHAR szPath[MAX_PATH + 1] = {};
    DWORD n = ::GetCurrentDirectoryW(MAX_PATH + 1, szPath);
    // When the buffer is too small, the call returns the size it needs, which is above MAX_PATH;
    // such a path gives an empty string rather than a cut one.
    if (n == 0 || n > MAX_PATH) return CUIString();
    return CUIString(szPath);
}

void CPaintManagerUI::SetResourceDll(HINSTANCE hInst) {
    m_hResourceInstance = hInst;
}

HINSTANCE CPaintManagerUI::GetResourceDll() {
    return m_hResourceInstance != nullptr ? m_hResourceInstance : m_hInstance;
}

// A separator is appended unless the path already ends in one, because SetResourceZip joins this
// path and the archive name directly; an empty path stays empty.
void CPaintManagerUI::SetResourcePath(LPCTSTR pStrPath) {
    m_pStrResourcePath = pStrPath;
    int n = m_pStrResourcePath.GetLength();
    if (n == 0) return;
    TCHAR last = m_pStrResourcePath.GetAt(n - 1);
    if (last != L'\\' && last != L'/') m_pStrResourcePath += L'\\';
}

const CUIString& CPaintManagerUI::GetResourcePath() {
    return m_pStrResourcePath;
}

void CPaintManagerUI::SetResourceZip(LPCTSTR pstrZip, bool bCachedResourceZip, LPCTSTR password) {
    if (pstrZip == nullptr) pstrZip = L"";
    // The same name in the same mode is a no-op, so a new password alone does not reopen the
    // archive.
    if (m_pStrResourceZip == pstrZip && m_bCachedResourceZip == bCachedResourceZip) return;
    if (m_bCachedResourceZip && m_hResourceZip != nullptr) {
        delete m_hResourceZip;
        m_hResourceZip = nullptr;
    }
    m_pStrResourceZip = pstrZip;
    m_bCachedResourceZip = bCachedResourceZip;
    m_pStrResourceZipPwd = password;
    if (m_bCachedResourceZip)
        m_hResourceZip =
            OpenSkinArchive(m_pStrResourcePath + m_pStrResourceZip, m_pStrResourceZipPwd).release();
}

void CPaintManagerUI::SetResourceZip(LPVOID pVoid, unsigned int len, LPCTSTR password) {
    // Only the first memory archive is opened; later buffers are ignored until Term or a file
    // archive clears the name.
    if (m_pStrResourceZip == kMemoryZipName) return;
    if (m_bCachedResourceZip && m_hResourceZip != nullptr) {
        delete m_hResourceZip;
        m_hResourceZip = nullptr;
    }
    m_pStrResourceZip = kMemoryZipName;
    m_bCachedResourceZip = true;
    m_pStrResourceZipPwd = password;
    m_hResourceZip = OpenSkinArchive(pVoid, len, m_pStrResourceZipPwd).release();
}

const CUIString& CPaintManagerUI::GetResourceZip() {
    return m_pStrResourceZip;
}

const CUIString& CPaintManagerUI::GetResourceZipPwd() {
    return m_pStrResourceZipPwd;
}

ZipArchive* CPaintManagerUI::GetResourceZipHandle() {
    return m_hResourceZip;
}

bool CPaintManagerUI::IsCachedResourceZip() {
    return m_bCachedResourceZip;
}

void CPaintManagerUI::SetResourceType(int nType) {
    m_nResType = nType;
}

int CPaintManagerUI::GetResourceType() {
    return m_nResType;
}

// Releases the resource, control-factory and language tables and the shared resources before the
// archive is closed.
void CPaintManagerUI::Term() {
    CResourceManager::Release();
    CControlFactory::Release();
    CLangManagerUI::ReleaseStringTable();
    RemoveAllSharedResources();
    // The archive is closed and the settings return to folder mode, so that nothing keeps
    // pointing at a closed archive.
    if (m_hResourceZip != nullptr) {
        delete m_hResourceZip;
        m_hResourceZip = nullptr;
    }
    m_pStrResourceZip.Empty();
    m_pStrResourceZipPwd.Empty();
    m_bCachedResourceZip = true;
}

CLangManagerUI* CPaintManagerUI::GetLangManager() {
    return m_LangManager.Get();
}
