// Single-style text: GDI text with the platform's layout flags, GDI+ text for layered windows
// or when the window asks for it, and text measuring.
#include "ui/render/UIRender.h"
#include "ui/render/UIRenderPrivate.h"

#include <cwchar>

using namespace Gdiplus;
using namespace Gdiplus::DllExports;

namespace {

// "&#xE60A;" anywhere in a text asks for that one character alone (an icon font's glyph):
// up to four characters after "&#x", less one trailing space and then one trailing ";".
bool glyphReference(LPCTSTR text, wchar_t& glyph) {
    // The reference may sit anywhere in the text; anything before or after it is not drawn.
    LPCTSTR at = std::wcsstr(text, L"&#x");
    if (at == nullptr) return false;
    at += 3;
    std::wstring digits;
    // At most four characters are taken, stopping early at the terminator.
    for (int i = 0; i < 4 && at[i] != L'\0'; ++i)
        digits += at[i];
    // Only fewer than four digits leave room for the suffix: "&#x41; " yields "41; ", which trims
    // to "41", while "&#xE60A;" yields "E60A" untouched.
    if (!digits.empty() && digits.back() == L' ') digits.pop_back();
    if (!digits.empty() && digits.back() == L';') digits.pop_back();
    // wcstoul stops at the first non-hex character, and the value is cut to 16 bits.
    glyph = static_cast<wchar_t>(std::wcstoul(digits.c_str(), nullptr, 16) & 0xFFFF);
    return true;
}

void drawWithGdiplus(HDC hDC, CPaintManagerUI* pManager, RECT& rc, LPCTSTR text, DWORD color, HFONT font,
                     UINT uStyle) {
    // The font is selected first because GdipCreateFontFromDC takes the DC's current font.
    HGDIOBJ oldFont = SelectObject(hDC, font);
    GpGraphics* graphics = nullptr;
    GpFont* gpFont = nullptr;
    GpStringFormat* generic = nullptr;
    GpStringFormat* format = nullptr;
    GpSolidFill* brush = nullptr;
    // The chain stops at the first failure; whatever was created is deleted below either way.
    if (GdipCreateFromHDC(hDC, &graphics) == Ok && GdipCreateFontFromDC(hDC, &gpFont) == Ok &&
        GdipStringFormatGetGenericTypographic(&generic) == Ok &&
        GdipCloneStringFormat(generic, &format) == Ok &&
        GdipCreateSolidFill(0xFE000000u | (color & 0x00FFFFFFu), &brush) == Ok) {
        const int hint = pManager->GetGdiplusTextRenderingHint();
        // Hints 1 to 5 are passed through; any other value gives the system default.
        GdipSetTextRenderingHint(graphics, hint >= 1 && hint <= 5 ? static_cast<TextRenderingHint>(hint)
                                                                  : TextRenderingHintSystemDefault);
        GdipSetSmoothingMode(graphics, SmoothingModeHighQuality);
        GdipSetInterpolationMode(graphics, InterpolationModeHighQualityBicubic);
        if (uStyle & DT_END_ELLIPSIS) GdipSetStringFormatTrimming(format, StringTrimmingEllipsisCharacter);
        INT flags = 0;
        if (uStyle & DT_NOCLIP) flags |= StringFormatFlagsNoClip;
        if (uStyle & DT_SINGLELINE) flags |= StringFormatFlagsNoWrap;
        // The flags are set rather than added, so only the two mapped flags apply.
        GdipSetStringFormatFlags(format, flags);
        // DT_CENTER wins over DT_RIGHT; with neither, text is left-aligned, and the vertical flags
        // work the same way.
        GdipSetStringFormatAlign(format, (uStyle & DT_CENTER)  ? StringAlignmentCenter
                                         : (uStyle & DT_RIGHT) ? StringAlignmentFar
                                                               : StringAlignmentNear);
        GdipSetStringFormatLineAlign(format, (uStyle & DT_VCENTER)  ? StringAlignmentCenter
                                             : (uStyle & DT_BOTTOM) ? StringAlignmentFar
                                                                    : StringAlignmentNear);
        const RECT r = uirender::plusRect(rc);
        RectF layout(static_cast<REAL>(r.left), static_cast<REAL>(r.top), static_cast<REAL>(r.right - r.left),
                     static_cast<REAL>(r.bottom - r.top));
        if (uStyle & DT_CALCRECT) {
            RectF bounds;
            if (GdipMeasureString(graphics, text, -1, gpFont, &layout, format, &bounds, nullptr, nullptr) ==
                Ok) {
                // The float size is truncated and one is added; for example, left 10 and width
                // 42.6 give right 53. On failure rc is unchanged.
                rc.right = uirender::clampCoord(static_cast<long long>(rc.left) +
                                                static_cast<long long>(bounds.Width) + 1);
                rc.bottom = uirender::clampCoord(static_cast<long long>(rc.top) +
                                                 static_cast<long long>(bounds.Height) + 1);
            }
        } else {
            GdipDrawString(graphics, text, -1, gpFont, &layout, format, brush);
        }
    }
    // Objects are released in reverse order of creation, and the caller's font is restored.
    if (brush != nullptr) GdipDeleteBrush(brush);
    if (format != nullptr) GdipDeleteStringFormat(format);
    if (generic != nullptr) GdipDeleteStringFormat(generic);
    if (gpFont != nullptr) GdipDeleteFont(gpFont);
    if (graphics != nullptr) GdipDeleteGraphics(graphics);
    SelectObject(hDC, oldFont);
}

} // namespace

void CRenderEngine::DrawText(HDC hDC, CPaintManagerUI* pManager, RECT& rc, LPCTSTR pstrText,
                             DWORD dwTextColor, int iFont, UINT uStyle) {
    if (hDC == nullptr || pManager == nullptr || pstrText == nullptr) return;
    // The text of an empty or reversed rectangle shows nowhere: GDI+ takes a layout rectangle
    // without width or height as one without bounds, and the platform's clip puts a reversed
    // rectangle the right way round.
    if (!(uStyle & (DT_CALCRECT | DT_NOCLIP)) && ::IsRectEmpty(&rc)) return;
    HFONT font = pManager->GetFont(iFont);
    // Layered windows, and windows that ask for it, draw only through GDI+; the return keeps GDI
    // from drawing the text again.
    if (pManager->IsLayered() || pManager->IsUseGdiplusText()) {
        drawWithGdiplus(hDC, pManager, rc, pstrText, dwTextColor, font, uStyle);
        return;
    }
    // A transparent background mode paints only the glyphs, leaving the rectangle's pixels
    // unchanged.
    SetBkMode(hDC, TRANSPARENT);
    // The colour's alpha byte is dropped, since GDI text has no alpha.
    SetTextColor(hDC, uirender::toColorRef(dwTextColor));
    HGDIOBJ oldFont = SelectObject(hDC, font);
    wchar_t glyph = 0;
    // A glyph reference draws that single character in place of the whole string.
    if (glyphReference(pstrText, glyph))
        ::DrawTextW(hDC, &glyph, 1, &rc, uStyle);
    else
        ::DrawTextW(hDC, pstrText, -1, &rc, uStyle);
    SelectObject(hDC, oldFont);
}

void CRenderEngine::DrawText(HDC hDC, CPaintManagerUI* pManager, RECT& rc, LPCTSTR pstrText,
                             DWORD dwTextColor, DWORD dwTextBKColor, int iFont, UINT uStyle) {
    if (hDC == nullptr || pManager == nullptr || pstrText == nullptr) return;
    // The background is filled first so the text lands on top. It fills rc as given, even when
    // DT_CALCRECT only measures.
    DrawColor(hDC, rc, dwTextBKColor);
    DrawText(hDC, pManager, rc, pstrText, dwTextColor, iFont, uStyle);
}

SIZE CRenderEngine::GetTextSize(HDC hDC, CPaintManagerUI* pManager, LPCTSTR pstrText, int iFont,
                                UINT uStyle) {
    SIZE size{0, 0};
    if (hDC == nullptr || pManager == nullptr || pstrText == nullptr) return size;
    // The length is capped at the int maximum because GetTextExtentPoint32W takes an int count.
    const size_t length = std::wcslen(pstrText);
    HGDIOBJ oldFont = SelectObject(hDC, pManager->GetFont(iFont));
    // A failed measurement reports a zero size rather than a partial value.
    if (!GetTextExtentPoint32W(hDC, pstrText, static_cast<int>(std::min<size_t>(length, 0x7FFFFFFF)), &size))
        size = SIZE{0, 0};
    SelectObject(hDC, oldFont);
    return size;
}
