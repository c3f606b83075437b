// The application object: skin registration, single instance, message loop and tear-down.
#include "ui/core/UIApplication.h"

#include "ui/core/UIWindow.h"

#include "ui/core/UIManager.h"
#include "ui/markup/UIResourceManager.h"

namespace {
// Each constructor stores itself here, so the last one built wins. Each destructor clears the
// pointer only if it still points at that object.
CUIApplication* g_pApp = nullptr;
} // namespace

CUIApplication* UIGetApp() {
    return g_pApp;
}

CUIApplication::CUIApplication()
    : m_hInstance(nullptr), m_nResType(0), m_bCachedResourceZip(false), m_nZipResourceID(0),
      m_bSingleApp(false), m_hMutex(nullptr), m_uActivateMsg(0) {
    g_pApp = this;
}

CUIApplication::~CUIApplication() {
    // Never leave UIGetApp pointing at a destroyed object.
    if (g_pApp == this) g_pApp = nullptr;
}

void CUIApplication::SetResType_File(LPCTSTR pstrResourcePath) {
    // Each resource setter records its type and only its own fields; fields of the other types
    // keep their earlier values.
    m_nResType = ResFile;
    m_strResourcePath = pstrResourcePath;
}

void CUIApplication::SetResType_Resource(LPCTSTR pstrResourcePath, LPCTSTR pstrResourceName,
                                         LPCTSTR pstrResourceType) {
    m_nResType = ResResource;
    m_strResourcePath = pstrResourcePath;
    m_strResourceName = pstrResourceName;
    m_strResourceTypeName = pstrResourceType;
}

void CUIApplication::SetResType_ZIP(LPCTSTR pstrResourcePath, LPCTSTR pstrZipFileName,
                                    bool bCachedResourceZip, LPCTSTR pstrPassword) {
    m_nResType = ResZip;
    m_strResourcePath = pstrResourcePath;
    m_strZipFileName = pstrZipFileName;
    m_bCachedResourceZip = bCachedResourceZip;
    m_strPassword = pstrPassword;
}

void CUIApplication::SetResType_ZipResource(LPCTSTR pstrResourcePath, LPCTSTR pstrPassword, WORD nResourceID,
                                            LPCTSTR pstrResourceType) {
    m_nResType = ResZipResource;
    m_strResourcePath = pstrResourcePath;
    m_strPassword = pstrPassword;
    m_nZipResourceID = nResourceID;
    m_strZipResourceType = pstrResourceType;
}

bool CUIApplication::SetSingleApplication(bool bSingle, LPCTSTR pstrName) {
    if (pstrName == nullptr || *pstrName == 0) return false;
    // The name is stored even when bSingle is false; InitInstance needs both the flag and the
    // name.
    m_bSingleApp = bSingle;
    m_strSingleName = pstrName;
    return true;
}

bool CUIApplication::InitInstance(HINSTANCE hInstance) {
    // COM starts before OLE. The instance is set before GetInstancePath and InitResource because
    // every resource path is built from the application path.
    if (FAILED(::CoInitialize(nullptr))) return false;
    ::OleInitialize(nullptr);
    m_hInstance = hInstance;
    CPaintManagerUI::SetInstance(hInstance);
    m_strAppPath = CPaintManagerUI::GetInstancePath();
    InitResource();

    if (!m_bSingleApp || m_strSingleName.IsEmpty()) return true;
    // The message is registered under the same name as the mutex, so every instance gets the same
    // message id.
    m_uActivateMsg = ::RegisterWindowMessageW(m_strSingleName);
    ::SetLastError(ERROR_SUCCESS);
    m_hMutex = ::CreateMutexW(nullptr, FALSE, m_strSingleName);
    // An existing mutex means another process holds the name. The handle is still stored and is
    // closed in ExitInstance.
    if (::GetLastError() == ERROR_ALREADY_EXISTS) {
        // The running instance shows itself when its main window sees this message.
        DWORD recipients = BSM_APPLICATIONS;
        ::BroadcastSystemMessageW(BSF_NOHANG, &recipients, m_uActivateMsg, 0, 0);
        return false;
    }
    return true;
}

void CUIApplication::InitResource() {
    CPaintManagerUI::SetResourceType(m_nResType);
    switch (CPaintManagerUI::GetResourceType()) {
    case ResFile:
        CPaintManagerUI::SetResourcePath(m_strAppPath + m_strResourcePath);
        CResourceManager::GetInstance()->LoadResource(L"res.xml", nullptr);
        break;
    case ResZip:
        CPaintManagerUI::SetResourcePath(m_strAppPath + m_strResourcePath);
        // The lookup opens resource path + this name, so the file lives in the resource folder.
        CPaintManagerUI::SetResourceZip(m_strZipFileName.GetData(), m_bCachedResourceZip, m_strPassword);
        break;
    case ResResource:
        CPaintManagerUI::SetResourcePath(m_strAppPath + m_strResourcePath);
        CResourceManager::GetInstance()->LoadResource(m_strResourceName.GetData(), m_strResourceTypeName);
        break;
    case ResZipResource: {
        CPaintManagerUI::SetResourcePath(m_strAppPath + m_strResourcePath);
        HINSTANCE module = CPaintManagerUI::GetResourceDll();
        HRSRC hResource = ::FindResourceW(module, MAKEINTRESOURCEW(m_nZipResourceID), m_strZipResourceType);
        // A missing or unloadable resource leaves the skin without an archive and loads no
        // res.xml.
        if (hResource == nullptr) break;
        HGLOBAL hGlobal = ::LoadResource(module, hResource);
        if (hGlobal == nullptr) break;
        DWORD size = ::SizeofResource(module, hResource);
        if (size != 0) {
            // Module resource memory lives as long as the process: the archive reads it in place.
            CPaintManagerUI::SetResourceZip(::LockResource(hGlobal), size, m_strPassword);
            CResourceManager::GetInstance()->LoadResource(L"res.xml", nullptr);
        }
        ::FreeResource(hGlobal);
        break;
    }
    default:
        break;
    }
}

void CUIApplication::Run() {
    // The main window is linked to the application before the loop runs.
    if (m_pMainWnd != nullptr) m_pMainWnd->m_pApplication = this;
    CPaintManagerUI::MessageLoop();
}

// Tear-down runs in reverse order: main window, mutex, framework, then OLE and COM.
int CUIApplication::ExitInstance() {
    if (m_pMainWnd != nullptr) {
        delete m_pMainWnd;
        m_pMainWnd = nullptr;
    }
    if (m_hMutex != nullptr) {
        ::CloseHandle(m_hMutex);
        m_hMutex = nullptr;
    }
    CPaintManagerUI::Term();
    ::OleUninitialize();
    ::CoUninitialize();
    return 0;
}
