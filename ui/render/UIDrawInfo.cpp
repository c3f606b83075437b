// Image description strings ("file='a.png' source='0,0,16,16'") parsed into tagTDrawInfo.
#include "ui/render/UIRender.h"

#include "ui/controls/UIAttributeValue.h"
#include "ui/render/UIRenderPrivate.h"

#include <algorithm>
#include <string>

namespace {

// Control characters and the space count as blank, but the terminating NUL does not, so every skip
// loop stops at the end of the text.
bool isBlank(wchar_t c) {
    return c != L'\0' && static_cast<uint32_t>(c) <= 32;
}

// Calls apply(key, value) for each key='value' pair, in order, stopping at the first text
// that does not follow the grammar. Empty values are skipped.
template <class Apply> void scanPairs(LPCTSTR text, Apply apply) {
    if (text == nullptr) return;
    const wchar_t* p = text;
    for (;;) {
        while (isBlank(*p))
            ++p;
        const wchar_t* keyStart = p;
        while (*p != L'\0' && *p != L'=' && !isBlank(*p))
            ++p;
        std::wstring key(keyStart, p);
        while (isBlank(*p))
            ++p;
        // A key not followed by '=' ends the scan. A bare name such as "a.png" yields no pairs at
        // all, which leaves sImageName as the whole string.
        if (*p != L'=') return;
        ++p;
        while (isBlank(*p))
            ++p;
        if (*p != L'\'') return;
        const wchar_t* valueStart = ++p;
        while (*p != L'\0' && *p != L'\'')
            ++p;
        // A value whose closing quote is missing is dropped, along with the rest of the text.
        if (*p == L'\0') return;
        std::wstring value(valueStart, p);
        ++p;
        if (!value.empty()) apply(key, value);
        // Another pair is read only if exactly one space follows the closing quote and something
        // comes after it. "a='1'b='2'" stops after a; the blank loop at the top then skips any
        // further blanks.
        if (*p != L' ' || p[1] == L'\0') return;
    }
}

// Four numbers, held to the coordinate range drawing uses, so that scaling them cannot overflow.
RECT readRect(const std::wstring& value) {
    int v[4] = {};
    // Entries of v that ReadInts does not write stay 0 from the initializer.
    uiattr::ReadInts(value.c_str(), v, 4);
    return uirender::clampRect(RECT{v[0], v[1], v[2], v[3]});
}

int readSize(const wchar_t* value) {
    return uirender::clampCoord(uiattr::ReadInt(value));
}

} // namespace

tagTDrawInfo::tagTDrawInfo() {
    Clear();
}

void tagTDrawInfo::Clear() {
    sDrawString.Empty();
    sDrawModify.Empty();
    sImageName.Empty();
    rcDest = RECT{0, 0, 0, 0};
    rcSource = RECT{0, 0, 0, 0};
    rcCorner = RECT{0, 0, 0, 0};
    dwMask = 0;
    uFade = 255;
    bHole = false;
    bTiledX = false;
    bTiledY = false;
    bHSL = false;
    rcPadding = RECT{0, 0, 0, 0};
    uAlign = 0;
    width = 0;
    height = 0;
    dwFillColor = 0;
}

void tagTDrawInfo::Parse(LPCTSTR pStrImage, LPCTSTR pStrModify, CPaintManagerUI* pManager) {
    // Clear leaves sResType alone, so it is reset here as well; otherwise a previous parse's
    // resource type would carry over.
    Clear();
    sResType.Empty();
    sDrawString = pStrImage != nullptr ? pStrImage : L"";
    sDrawModify = pStrModify != nullptr ? pStrModify : L"";
    // A bare file name is a description of its own.
    sImageName = sDrawString;

    // Without a manager there is no DPI object, so nothing is scaled and scale stays 100 below.
    CDPI* dpi = pManager != nullptr ? pManager->GetDPIObj() : nullptr;
    auto scaled = [&](RECT rc) {
        if (dpi != nullptr) dpi->Scale(&rc);
        return rc;
    };
    auto apply = [&](const std::wstring& key, const std::wstring& value) {
        const wchar_t* v = value.c_str();
        if (key == L"file" || key == L"res") {
            sImageName = v;
        } else if (key == L"restype") {
            sResType = v;
        } else if (key == L"dest") {
            // dest, padding, width and height are scaled to the screen now. source and corner stay
            // in image pixels unless a scaled file is chosen at the end.
            rcDest = scaled(readRect(value));
        } else if (key == L"source") {
            rcSource = readRect(value);
        } else if (key == L"corner") {
            rcCorner = readRect(value);
        } else if (key == L"padding") {
            rcPadding = scaled(readRect(value));
        } else if (key == L"mask") {
            dwMask = uiattr::ReadColor(v, false);
        } else if (key == L"fillcolor") {
            dwFillColor = uiattr::ReadColor(v, false);
        } else if (key == L"fade") {
            // Out-of-range fades are clamped before the narrowing cast, so 300 becomes 255 rather
            // than wrapping.
            uFade = static_cast<BYTE>(std::clamp(uiattr::ReadInt(v), 0, 255));
        } else if (key == L"hole") {
            bHole = uiattr::ReadBool(v);
        } else if (key == L"xtiled") {
            bTiledX = uiattr::ReadBool(v);
        } else if (key == L"ytiled") {
            bTiledY = uiattr::ReadBool(v);
        } else if (key == L"hsl") {
            bHSL = uiattr::ReadBool(v);
        } else if (key == L"align") {
            if (value == L"left") {
                // align touches only the horizontal bits and valign only the vertical ones, so the
                // two combine. A later value of the same key replaces the earlier one.
                uAlign &= ~(DT_CENTER | DT_RIGHT);
            } else if (value == L"right") {
                uAlign = (uAlign & ~DT_CENTER) | DT_RIGHT;
            } else if (value == L"center") {
                uAlign = (uAlign & ~DT_RIGHT) | DT_CENTER;
            }
        } else if (key == L"valign") {
            if (value == L"top") {
                uAlign &= ~(DT_VCENTER | DT_BOTTOM);
            } else if (value == L"bottom") {
                uAlign = (uAlign & ~DT_VCENTER) | DT_BOTTOM;
            } else if (value == L"vcenter") {
                uAlign = (uAlign & ~DT_BOTTOM) | DT_VCENTER;
            }
        } else if (key == L"width") {
            width = dpi != nullptr ? dpi->Scale(readSize(v)) : readSize(v);
        } else if (key == L"height") {
            height = dpi != nullptr ? dpi->Scale(readSize(v)) : readSize(v);
        }
    };
    scanPairs(sDrawString, apply);
    // The modify string is scanned second, so its keys override those of the image string.
    scanPairs(sDrawModify, apply);

    // Above 100 % a skin may carry a drawn-to-scale file, "name@150.png" for "name.png".
    const int scale = dpi != nullptr ? dpi->GetScale() : 100;
    if (scale == 100 || sImageName.IsEmpty()) return;
    CUIString suffix;
    suffix.SmallFormat(L"@%d.", scale);
    CUIString candidate;
    for (int i = 0; i < sImageName.GetLength(); ++i) {
        if (sImageName[i] == L'.')
            candidate += suffix;
        else
            candidate += sImageName[i];
    }
    if (candidate == sImageName.GetData()) return; // no extension: nothing to look for
    LPBYTE bytes = nullptr;
    // The image is loaded only to learn whether it exists; the bytes are freed at once.
    const int found = CRenderEngine::LoadImage2Memory(
        STRINGorID(candidate.GetData()), sResType.IsEmpty() ? nullptr : sResType.GetData(), bytes);
    CRenderEngine::FreeMemory(bytes);
    if (found <= 0) return;
    sImageName = candidate;
    // dpi is non-null here, because scale differs from 100 only when it was read from a DPI
    // object. The source and corner rectangles are scaled to match the larger file's pixels.
    dpi->Scale(&rcSource);
    dpi->Scale(&rcCorner);
}
