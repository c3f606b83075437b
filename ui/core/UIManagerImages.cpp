// The paint manager's images: decoded images per window and process-wide, parsed image
// descriptions per window, reloading, and hue/saturation/lightness adjustment.
#include "ui/core/UIManager.h"

#include "ui/controls/UIControl.h"
#include "ui/render/UIRender.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

// Colour adjustment settings are static, so every manager and the shared image set use one state;
// SetHSL clamps H to 0..360 and S and L to 0..200, and these starting values lie inside those
// ranges.
bool CPaintManagerUI::m_bUseHSL = false;
short CPaintManagerUI::m_H = 180;
short CPaintManagerUI::m_S = 100;
short CPaintManagerUI::m_L = 100;

namespace {

// The bare name is the key only when width, height and fill colour are all zero; otherwise they
// are appended, so "btn.png" loaded at 16x16 with fill 0xFF000000 becomes "btn.png-16-16-FF000000"
// and each size or fill gets its own entry.
CUIString ImageKey(LPCTSTR name, int width, int height, DWORD fillcolor) {
    CUIString key(name);
    if (width != 0 || height != 0 || fillcolor != 0)
        key.Format(L"%s-%d-%d-%08X", name, width, height, fillcolor);
    return key;
}

// A null pointer and an empty string are both treated as no text.
bool HasText(LPCTSTR text) {
    return text != nullptr && text[0] != L'\0';
}

// Every manager alive, for changes that reach all windows' images.
std::mutex& ManagersMutex() {
    static std::mutex m;
    return m;
}

// ImageCacheLink adds and removes entries, and SetHSL reads them; every access happens under
// ManagersMutex.
std::vector<CPaintManagerUI*>& LiveManagers() {
    static std::vector<CPaintManagerUI*> managers;
    return managers;
}

// Loads an image the way the registry names it: by resource number when a type is given (the
// name must then be a decimal number below 65536), else by name through the skin lookup.
TImageInfo* LoadRegistered(LPCTSTR name, LPCTSTR type, DWORD mask, int width, int height, DWORD fillcolor,
                           CPaintManagerUI* pManager, HINSTANCE instance) {
    if (!HasText(name)) return nullptr;
    if (!HasText(type))
        return CRenderEngine::LoadImage(name, nullptr, mask, width, height, fillcolor, pManager, instance);
    // Digits are read until the first non-digit, so "12abc" yields 12. The bound is checked after
    // each digit, so "70000" stops at 70000 before another multiply could overflow.
    if (name[0] < L'0' || name[0] > L'9') return nullptr;
    UINT id = 0;
    for (LPCTSTR p = name; *p >= L'0' && *p <= L'9'; ++p) {
        id = id * 10 + static_cast<UINT>(*p - L'0');
        if (id > 0xFFFF) return nullptr;
    }
    return CRenderEngine::LoadImage(id, type, mask, width, height, fillcolor, pManager, instance);
}

// An image taking part in colour adjustment keeps a copy of its pixels as loaded.
bool KeepSourcePixels(TImageInfo* data) {
    // GetObjectW fills the full DIBSECTION only for a DIB section with a pixel pointer; any other
    // bitmap returns false and is left unadjusted.
    DIBSECTION ds{};
    if (GetObjectW(data->hBitmap, sizeof(ds), &ds) != static_cast<int>(sizeof(ds)) ||
        ds.dsBm.bmBits == nullptr)
        return false;
    // Four bytes per pixel are assumed, so a 20x10 image copies 800 bytes.
    const size_t bytes = static_cast<size_t>(data->nX) * static_cast<size_t>(data->nY) * 4;
    data->pBits = static_cast<LPBYTE>(ds.dsBm.bmBits);
    // With nothrow, a failed allocation returns false and clears pBits instead of throwing, and
    // the image stays as loaded.
    data->pSrcBits = new (std::nothrow) BYTE[bytes];
    if (data->pSrcBits == nullptr) {
        data->pBits = nullptr;
        return false;
    }
    std::memcpy(data->pSrcBits, data->pBits, bytes);
    return true;
}

// Keys are copied out so callers can remove entries while walking them; ReloadImagesOf depends on
// this.
std::vector<CUIString> KeysOf(const CStdStringPtrMap& map) {
    std::vector<CUIString> keys;
    for (int i = 0; i < map.GetSize(); i++) {
        LPCTSTR key = map.GetAt(i);
        if (key != nullptr) keys.emplace_back(key);
    }
    return keys;
}

CUIString DrawInfoKey(LPCTSTR pStrImage, LPCTSTR pStrModify) {
    return CUIString(pStrImage != nullptr ? pStrImage : L"") + (pStrModify != nullptr ? pStrModify : L"");
}

// Two pairs of texts can join to the same key ("a" + "bc", "ab" + "c"); later such pairs are
// kept under further keys, numbered. Markup can put any character into a description, so a
// key may also be taken by an unrelated record: every record found is checked against its
// own texts, and the next number is tried.
CUIString DrawInfoAlternateKey(LPCTSTR pStrImage, LPCTSTR pStrModify, int n) {
    // The number is wrapped in \x1 characters, so "a" and "bc" with n = 0 give "a", \x1, "0", \x1,
    // "bc".
    CUIString number;
    number.SmallFormat(L"\x1%d\x1", n);
    return CUIString(pStrImage != nullptr ? pStrImage : L"") + number +
           (pStrModify != nullptr ? pStrModify : L"");
}

bool DrawInfoMatches(const TDrawInfo* info, LPCTSTR pStrImage, LPCTSTR pStrModify) {
    return info->sDrawString == (pStrImage != nullptr ? pStrImage : L"") &&
           info->sDrawModify == (pStrModify != nullptr ? pStrModify : L"");
}

} // namespace

// ---- manager list ----

CPaintManagerUI::ImageCacheLink::ImageCacheLink(CPaintManagerUI* owner) : owner_(owner) {
    // Each manager registers itself here so SetHSL can reach its images.
    std::lock_guard<std::mutex> lock(ManagersMutex());
    LiveManagers().push_back(owner);
}

CPaintManagerUI::ImageCacheLink::~ImageCacheLink() {
    // Parsed descriptions are freed before the manager leaves the list.
    owner_->RemoveAllDrawInfos();
    std::lock_guard<std::mutex> lock(ManagersMutex());
    auto& managers = LiveManagers();
    managers.erase(std::remove(managers.begin(), managers.end(), owner_), managers.end());
}

// ---- images ----

const TImageInfo* CPaintManagerUI::AddImage(LPCTSTR bitmap, LPCTSTR type, DWORD mask, int width, int height,
                                            DWORD fillcolor, bool bUseHSL, bool bShared, HINSTANCE instance) {
    TImageInfo* data = LoadRegistered(bitmap, type, mask, width, height, fillcolor, this, instance);
    if (data == nullptr) return nullptr;
    // The load parameters are stored on the record so ReloadImagesOf can load it again in the same
    // way.
    data->bUseHSL = bUseHSL;
    if (HasText(type)) data->sResType = type;
    data->dwMask = mask;
    data->sLoadName = bitmap;
    data->nLoadWidth = width;
    data->nLoadHeight = height;
    data->dwLoadFillColor = fillcolor;
    data->hLoadInstance = instance;
    // KeepSourcePixels runs before m_bUseHSL is tested, so an image asking for adjustment keeps
    // its copy even while adjustment is off and can be adjusted by a later SetHSL. If the copy
    // fails, the image stays as loaded.
    if (bUseHSL && KeepSourcePixels(data) && m_bUseHSL) CRenderEngine::AdjustImage(true, data, m_H, m_S, m_L);

    TResInfo& res = TargetRes(bShared);
    CUIString key = ImageKey(bitmap, width, height, fillcolor);
    // A record already stored under the same composed key is passed to FreeImage and replaced by
    // the new load.
    TImageInfo* pOld = static_cast<TImageInfo*>(res.m_ImageHash.Find(key));
    if (pOld != nullptr) {
        CRenderEngine::FreeImage(pOld);
        res.m_ImageHash.Remove(key);
    }
    // If the insert fails, the new image is freed and null is returned.
    if (!res.m_ImageHash.Insert(key, data)) {
        CRenderEngine::FreeImage(data);
        return nullptr;
    }
    return data;
}

const TImageInfo* CPaintManagerUI::AddImage(LPCTSTR bitmap, HBITMAP hBitmap, int iWidth, int iHeight,
                                            bool bAlpha, bool bShared) {
    if (!HasText(bitmap) || hBitmap == nullptr || iWidth <= 0 || iHeight <= 0) return nullptr;
    BITMAP bm{};
    if (GetObjectW(hBitmap, sizeof(bm), &bm) == 0) return nullptr; // stale or forged handle
    TResInfo& res = TargetRes(bShared);
    // Unlike the loading overload, an existing entry is not replaced; the call returns null.
    if (res.m_ImageHash.Find(bitmap) != nullptr) return nullptr;
    // sLoadName stays empty, which marks the record as having no source to reload.
    auto* data = new TImageInfo();
    data->hBitmap = hBitmap;
    data->nX = iWidth;
    data->nY = iHeight;
    data->bAlpha = bAlpha;
    if (!res.m_ImageHash.Insert(bitmap, data)) {
        // delete is used, not FreeImage, so the handle is left untouched.
        delete data; // the bitmap stays the caller's
        return nullptr;
    }
    return data;
}

const TImageInfo* CPaintManagerUI::GetImage(LPCTSTR bitmap) {
    if (bitmap == nullptr) return nullptr;
    // A window's own entry hides a shared entry with the same key.
    TImageInfo* data = static_cast<TImageInfo*>(m_ResInfo.m_ImageHash.Find(bitmap));
    if (data == nullptr) data = static_cast<TImageInfo*>(m_SharedResInfo.m_ImageHash.Find(bitmap));
    return data;
}

const TImageInfo* CPaintManagerUI::GetImageEx(LPCTSTR bitmap, LPCTSTR type, DWORD mask, int width, int height,
                                              DWORD fillcolor, bool bUseHSL, HINSTANCE instance) {
    if (!HasText(bitmap)) return nullptr;
    // The key is composed the same way AddImage stores it, so a later request with the same size
    // and fill is a hit. A miss loads into the window's own set, never the shared one.
    const TImageInfo* data = GetImage(ImageKey(bitmap, width, height, fillcolor));
    if (data == nullptr)
        data = AddImage(bitmap, type, mask, width, height, fillcolor, bUseHSL, false, instance);
    return data;
}

const TImageInfo* CPaintManagerUI::GetImageString(LPCTSTR pStrImage, LPCTSTR pStrModify) {
    TDrawInfo info;
    // Parsing gets no manager, and only name, type and mask are passed on; size and fill colour
    // take the defaults declared for GetImageEx.
    info.Parse(pStrImage, pStrModify, nullptr);
    return GetImageEx(info.sImageName, info.sResType.IsEmpty() ? nullptr : info.sResType.GetData(),
                      info.dwMask);
}

void CPaintManagerUI::RemoveImage(LPCTSTR bitmap, bool bShared) {
    if (bitmap == nullptr) return;
    // The given text is used as the key unchanged, so an image loaded with a size or fill must be
    // named by its composed key.
    CStdStringPtrMap& images = bShared ? m_SharedResInfo.m_ImageHash : m_ResInfo.m_ImageHash;
    TImageInfo* data = static_cast<TImageInfo*>(images.Find(bitmap));
    if (data == nullptr) return;
    CRenderEngine::FreeImage(data);
    images.Remove(bitmap);
}

void CPaintManagerUI::RemoveAllImages(bool bShared) {
    FreeImages(bShared ? m_SharedResInfo : m_ResInfo);
}

void CPaintManagerUI::FreeImages(TResInfo& res) {
    for (int i = 0; i < res.m_ImageHash.GetSize(); i++) {
        LPCTSTR key = res.m_ImageHash.GetAt(i);
        if (key != nullptr)
            CRenderEngine::FreeImage(static_cast<TImageInfo*>(res.m_ImageHash.Find(key, false)));
    }
    // Every record is freed first, and then all keys are dropped at once.
    res.m_ImageHash.RemoveAll();
}

void CPaintManagerUI::ReloadImagesOf(TResInfo& res, CPaintManagerUI* pManager) {
    // The key list is a copy, because failed reloads remove entries during the walk.
    for (const CUIString& key : KeysOf(res.m_ImageHash)) {
        TImageInfo* data = static_cast<TImageInfo*>(res.m_ImageHash.Find(key, false));
        if (data == nullptr || data->sLoadName.IsEmpty()) continue; // a caller's bitmap has no source
        TImageInfo* fresh =
            LoadRegistered(data->sLoadName, data->sResType, data->dwMask, data->nLoadWidth, data->nLoadHeight,
                           data->dwLoadFillColor, pManager, data->hLoadInstance);
        // If the source can no longer be loaded, the entry is freed and removed, so GetImage then
        // misses for that key.
        if (fresh == nullptr) {
            CRenderEngine::FreeImage(data);
            res.m_ImageHash.Remove(key);
            continue;
        }
        // The record stays where callers hold it; its pixels are replaced.
        CRenderEngine::FreeImage(data, false);
        data->hBitmap = fresh->hBitmap;
        data->nX = fresh->nX;
        data->nY = fresh->nY;
        data->bAlpha = fresh->bAlpha;
        // Only the shell of the fresh record is deleted; its bitmap now belongs to data.
        // KeepSourcePixels then copies the new pixels, and adjustment is applied again.
        delete fresh;
        if (data->bUseHSL && KeepSourcePixels(data) && m_bUseHSL)
            CRenderEngine::AdjustImage(true, data, m_H, m_S, m_L);
    }
}

void CPaintManagerUI::ReloadImages() {
    // Parsed descriptions are discarded, so the next GetDrawInfo parses them again with the
    // current images.
    RemoveAllDrawInfos();
    ReloadImagesOf(m_ResInfo, this);
    // The layered mask is drawn once and kept; it must be drawn again from the new pixels.
    if (!m_sLayeredImage.IsEmpty()) m_bLayeredChanged = true;
    if (m_pRoot != nullptr) m_pRoot->Invalidate();
}

void CPaintManagerUI::ReloadSharedImages() {
    // The shared set is loaded with no manager, because it belongs to no single window.
    ReloadImagesOf(m_SharedResInfo, nullptr);
}

void CPaintManagerUI::ReloadSkin() {
    // Shared images are reloaded first, then each manager in m_aPreMessages reloads its own set;
    // each entry is cast to a manager.
    ReloadSharedImages();
    for (int i = 0; i < m_aPreMessages.GetSize(); i++)
        static_cast<CPaintManagerUI*>(m_aPreMessages[i])->ReloadImages();
}

// ---- image descriptions ----

const tagTDrawInfo* CPaintManagerUI::GetDrawInfo(LPCTSTR pStrImage, LPCTSTR pStrModify) {
    CUIString key = DrawInfoKey(pStrImage, pStrModify);
    // The key is empty only when both texts are null or empty, and then no record exists.
    if (key.IsEmpty()) return nullptr;
    CStdStringPtrMap& infos = m_ResInfo.m_DrawInfoHash;
    TDrawInfo* info = nullptr;
    // The base key is tried first, then the alternates 0, 1, and so on. For example, with "a"+"bc"
    // stored under "abc", a lookup of "ab"+"c" finds a mismatch there and tries "ab", \x1, "0",
    // \x1, "c". When a key is free the loop ends, and that free key is where the new record goes.
    for (int n = 0; (info = static_cast<TDrawInfo*>(infos.Find(key))) != nullptr; ++n) {
        if (DrawInfoMatches(info, pStrImage, pStrModify)) return info;
        key = DrawInfoAlternateKey(pStrImage, pStrModify, n);
    }
    info = new TDrawInfo();
    info->Parse(pStrImage, pStrModify, this);
    if (!infos.Insert(key, info)) {
        delete info;
        return nullptr;
    }
    return info;
}

void CPaintManagerUI::RemoveDrawInfo(LPCTSTR pStrImage, LPCTSTR pStrModify) {
    CStdStringPtrMap& infos = m_ResInfo.m_DrawInfoHash;
    CUIString key = DrawInfoKey(pStrImage, pStrModify);
    // Removal follows the same probe order as GetDrawInfo and stops at the first free key.
    for (int n = 0;; ++n) {
        TDrawInfo* info = static_cast<TDrawInfo*>(infos.Find(key));
        if (info == nullptr) return;
        if (DrawInfoMatches(info, pStrImage, pStrModify)) {
            delete info;
            infos.Remove(key);
            return;
        }
        key = DrawInfoAlternateKey(pStrImage, pStrModify, n);
    }
}

void CPaintManagerUI::RemoveAllDrawInfos() {
    CStdStringPtrMap& infos = m_ResInfo.m_DrawInfoHash;
    for (int i = 0; i < infos.GetSize(); i++) {
        LPCTSTR key = infos.GetAt(i);
        // Each parsed record is deleted before the map is cleared.
        if (key != nullptr) delete static_cast<TDrawInfo*>(infos.Find(key, false));
    }
    infos.RemoveAll();
}

// ---- hue, saturation, lightness ----

void CPaintManagerUI::SetHSL(bool bUseHSL, short H, short S, short L) {
    // A call that leaves adjustment off does nothing, whatever values it passes.
    if (!m_bUseHSL && !bUseHSL) return;
    // Out-of-range values are clamped, so H = 400 becomes 360 and S = -5 becomes 0.
    H = std::clamp<short>(H, 0, 360);
    S = std::clamp<short>(S, 0, 200);
    L = std::clamp<short>(L, 0, 200);
    // Switching off must put the original pixels back even when the values stay the same.
    if (bUseHSL == m_bUseHSL && H == m_H && S == m_S && L == m_L) return;
    m_bUseHSL = bUseHSL;
    m_H = H;
    m_S = S;
    m_L = L;
    // The shared set is adjusted once; then each live manager adjusts its own set. The list is
    // copied under the lock, so the adjusting runs without holding the mutex.
    AdjustSharedImagesHSL();
    std::vector<CPaintManagerUI*> managers;
    {
        std::lock_guard<std::mutex> lock(ManagersMutex());
        managers = LiveManagers();
    }
    for (CPaintManagerUI* manager : managers)
        manager->AdjustImagesHSL();
}

bool CPaintManagerUI::GetHSL(short* H, short* S, short* L) {
    // Any pointer may be null, and that value is simply skipped; the return value tells whether
    // adjustment is on.
    if (H != nullptr) *H = m_H;
    if (S != nullptr) *S = m_S;
    if (L != nullptr) *L = m_L;
    return m_bUseHSL;
}

void CPaintManagerUI::AdjustImagesOf(TResInfo& res) {
    for (int i = 0; i < res.m_ImageHash.GetSize(); i++) {
        LPCTSTR key = res.m_ImageHash.GetAt(i);
        if (key != nullptr)
            CRenderEngine::AdjustImage(m_bUseHSL, static_cast<TImageInfo*>(res.m_ImageHash.Find(key, false)),
                                       m_H, m_S, m_L);
    }
}

void CPaintManagerUI::AdjustImagesHSL() {
    AdjustImagesOf(m_ResInfo);
    // The root is invalidated so the window repaints with the adjusted pixels.
    if (m_pRoot != nullptr) m_pRoot->Invalidate();
}

void CPaintManagerUI::AdjustSharedImagesHSL() {
    // The shared set has no root of its own; SetHSL invalidates each window through
    // AdjustImagesHSL.
    AdjustImagesOf(m_SharedResInfo);
}
