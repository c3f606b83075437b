// Part of win32.h (through win32_gdi.h); include that header, not this one.
// The GDI+ flat API the render engine calls: start-up, graphics on a DC, solid fills, inset
// rectangle outlines and string drawing/measuring. Names and namespaces as the Windows
// headers have them: types in Gdiplus, the flat functions in Gdiplus::DllExports.
#pragma once

#include "ui/platform/win32_base.h"

namespace Gdiplus {

// REAL coordinates are single-precision floats, so half-pixel positions such as 0.5 pass through
// unrounded; ARGB packs alpha in the top byte, then red, green and blue.
typedef float REAL;
typedef DWORD ARGB;
typedef uint32_t UINT32;

// Every flat call returns one of these codes, and Ok is zero. The explicit values fix each code's
// integer regardless of its place in the list.
enum Status {
    Ok = 0,
    GenericError = 1,
    InvalidParameter = 2,
    OutOfMemory = 3,
    ObjectBusy = 4,
    InsufficientBuffer = 5,
    NotImplemented = 6,
    Win32Error = 7,
    WrongState = 8,
    Aborted = 9,
    FileNotFound = 10,
    ValueOverflow = 11,
    AccessDenied = 12,
    UnknownImageFormat = 13,
    FontFamilyNotFound = 14,
    FontStyleNotFound = 15,
    NotTrueTypeFont = 16,
    UnsupportedGdiplusVersion = 17,
    GdiplusNotInitialized = 18,
    PropertyNotFound = 19,
    PropertyNotSupported = 20
};
typedef Status GpStatus;

// Passed with a pen width to GdipCreatePen1; UnitPixel measures that width in device pixels.
enum Unit {
    UnitWorld = 0,
    UnitDisplay = 1,
    UnitPixel = 2,
    UnitPoint = 3,
    UnitInch = 4,
    UnitDocument = 5,
    UnitMillimeter = 6
};
typedef Unit GpUnit;

// Chosen per graphics object through GdipSetSmoothingMode; Invalid sits at -1, apart from Default
// at 0.
enum SmoothingMode {
    SmoothingModeInvalid = -1,
    SmoothingModeDefault = 0,
    SmoothingModeHighSpeed = 1,
    SmoothingModeHighQuality = 2,
    SmoothingModeNone = 3,
    SmoothingModeAntiAlias = 4
};

enum InterpolationMode {
    InterpolationModeInvalid = -1,
    InterpolationModeDefault = 0,
    InterpolationModeLowQuality = 1,
    InterpolationModeHighQuality = 2,
    InterpolationModeBilinear = 3,
    InterpolationModeBicubic = 4,
    InterpolationModeNearestNeighbor = 5,
    InterpolationModeHighQualityBilinear = 6,
    InterpolationModeHighQualityBicubic = 7
};

// Chosen per graphics object through GdipSetTextRenderingHint.
enum TextRenderingHint {
    TextRenderingHintSystemDefault = 0,
    TextRenderingHintSingleBitPerPixelGridFit = 1,
    TextRenderingHintSingleBitPerPixel = 2,
    TextRenderingHintAntiAliasGridFit = 3,
    TextRenderingHintAntiAlias = 4,
    TextRenderingHintClearTypeGridFit = 5
};

// Passed to GdipSetPenMode: Inset selects the inside-the-box placement described at
// GdipDrawRectangle, and Center selects the placement centred on the edge.
enum PenAlignment { PenAlignmentCenter = 0, PenAlignmentInset = 1 };
typedef PenAlignment GpPenAlignment;

// Near, Center and Far place text along a line (GdipSetStringFormatAlign) or across lines
// (GdipSetStringFormatLineAlign) within the layout rectangle.
enum StringAlignment { StringAlignmentNear = 0, StringAlignmentCenter = 1, StringAlignmentFar = 2 };

// The ellipsis modes end cut text with U+2026, as noted at GdipDrawString.
enum StringTrimming {
    StringTrimmingNone = 0,
    StringTrimmingCharacter = 1,
    StringTrimmingWord = 2,
    StringTrimmingEllipsisCharacter = 3,
    StringTrimmingEllipsisWord = 4,
    StringTrimmingEllipsisPath = 5
};

// Bit flags: a format holds any OR of them in one INT, read and written whole through
// GdipGetStringFormatFlags and GdipSetStringFormatFlags. Adding one flag therefore means reading
// the INT, OR-ing the flag in and writing it back.
enum StringFormatFlags {
    StringFormatFlagsDirectionRightToLeft = 0x00000001,
    StringFormatFlagsDirectionVertical = 0x00000002,
    StringFormatFlagsNoFitBlackBox = 0x00000004,
    StringFormatFlagsDisplayFormatControl = 0x00000020,
    StringFormatFlagsNoFontFallback = 0x00000400,
    StringFormatFlagsMeasureTrailingSpaces = 0x00000800,
    StringFormatFlagsNoWrap = 0x00001000,
    StringFormatFlagsLineLimit = 0x00002000,
    StringFormatFlagsNoClip = 0x00004000
};

// A float rectangle given by origin and size, not by corners: RectF(10, 20, 100, 30) spans x 10 to
// 110 and y 20 to 50. It serves as the layout box and the measured box of strings.
struct RectF {
    REAL X = 0, Y = 0, Width = 0, Height = 0;
    RectF() = default;
    RectF(REAL x, REAL y, REAL width, REAL height) : X(x), Y(y), Width(width), Height(height) {}
};

// The integer counterpart of RectF, with the same origin-and-size layout.
struct Rect {
    INT X = 0, Y = 0, Width = 0, Height = 0;
    Rect() = default;
    Rect(INT x, INT y, INT width, INT height) : X(x), Y(y), Width(width), Height(height) {}
};

// Opaque objects of the flat API.
class GpGraphics {};
// GpSolidFill derives from GpBrush, so a solid fill can be passed wherever a brush is taken,
// including GdipDeleteBrush.
class GpBrush {};
class GpSolidFill : public GpBrush {};
class GpPen {};
class GpFont {};
class GpStringFormat {};

// Callback types used by the start-up structures; the defaults below leave them null.
typedef void(WINAPI* DebugEventProc)(int level, CHAR* message);
typedef Status(WINAPI* NotificationHookProc)(ULONG_PTR* token);
typedef void(WINAPI* NotificationUnhookProc)(ULONG_PTR token);

// The defaults request version 1 with no debug callback, and both suppress flags are FALSE.
struct GdiplusStartupInput {
    UINT32 GdiplusVersion = 1;
    DebugEventProc DebugEventCallback = nullptr;
    BOOL SuppressBackgroundThread = FALSE;
    BOOL SuppressExternalCodecs = FALSE;
};

// Filled by GdiplusStartup; both hooks start out null.
struct GdiplusStartupOutput {
    NotificationHookProc NotificationHook = nullptr;
    NotificationUnhookProc NotificationUnhook = nullptr;
};

// Start-up is counted; every other call answers GdiplusNotInitialized while the count is 0.
Status WINAPI GdiplusStartup(ULONG_PTR* token, const GdiplusStartupInput* input,
                             GdiplusStartupOutput* output);
// Each successful start-up is paired with a shutdown that passes its token back, and the count
// described above falls by that one start-up.
void WINAPI GdiplusShutdown(ULONG_PTR token);

namespace DllExports {

// The graphics object draws on the DC and is released with GdipDeleteGraphics.
GpStatus WINAPI GdipCreateFromHDC(HDC hdc, GpGraphics** graphics);
GpStatus WINAPI GdipDeleteGraphics(GpGraphics* graphics);
GpStatus WINAPI GdipSetSmoothingMode(GpGraphics* graphics, SmoothingMode smoothingMode);
GpStatus WINAPI GdipSetInterpolationMode(GpGraphics* graphics, InterpolationMode interpolationMode);
GpStatus WINAPI GdipSetTextRenderingHint(GpGraphics* graphics, TextRenderingHint mode);

// Alpha sits in the top byte, so 0x80FF0000 is half-transparent red; the brush is released with
// GdipDeleteBrush.
GpStatus WINAPI GdipCreateSolidFill(ARGB color, GpSolidFill** brush);
GpStatus WINAPI GdipDeleteBrush(GpBrush* brush);
// Fills blend the ARGB colour over the pixels; whole-pixel rectangles stay crisp.
GpStatus WINAPI GdipFillRectangle(GpGraphics* graphics, GpBrush* brush, REAL x, REAL y, REAL width,
                                  REAL height);
// The integer form of GdipFillRectangle, for whole-pixel rectangles.
GpStatus WINAPI GdipFillRectangleI(GpGraphics* graphics, GpBrush* brush, INT x, INT y, INT width, INT height);

// The width is measured in the given unit; the pen is released with GdipDeletePen.
GpStatus WINAPI GdipCreatePen1(ARGB color, REAL width, GpUnit unit, GpPen** pen);
GpStatus WINAPI GdipDeletePen(GpPen* pen);
GpStatus WINAPI GdipSetPenMode(GpPen* pen, GpPenAlignment penMode);
// The outline covers the pixels x..x+width and y..y+height (both ends included), inside
// that box for an inset pen and centred on its edge otherwise.
GpStatus WINAPI GdipDrawRectangle(GpGraphics* graphics, GpPen* pen, REAL x, REAL y, REAL width, REAL height);
// The integer form of GdipDrawRectangle, with the same both-ends-included coverage: x 0 and width
// 9 outline a box 10 pixels wide.
GpStatus WINAPI GdipDrawRectangleI(GpGraphics* graphics, GpPen* pen, INT x, INT y, INT width, INT height);

// Both functions take the DC; the second builds the font from a LOGFONTW. Each font is released
// with GdipDeleteFont.
GpStatus WINAPI GdipCreateFontFromDC(HDC hdc, GpFont** font);
GpStatus WINAPI GdipCreateFontFromLogfontW(HDC hdc, const LOGFONTW* logfont, GpFont** font);
GpStatus WINAPI GdipDeleteFont(GpFont* font);

GpStatus WINAPI GdipStringFormatGetGenericTypographic(GpStringFormat** format);
// The clone is a separate format that can be changed on its own and is released with
// GdipDeleteStringFormat.
GpStatus WINAPI GdipCloneStringFormat(const GpStringFormat* format, GpStringFormat** newFormat);
GpStatus WINAPI GdipDeleteStringFormat(GpStringFormat* format);
GpStatus WINAPI GdipSetStringFormatFlags(GpStringFormat* format, INT flags);
GpStatus WINAPI GdipGetStringFormatFlags(const GpStringFormat* format, INT* flags);
GpStatus WINAPI GdipSetStringFormatAlign(GpStringFormat* format, StringAlignment align);
GpStatus WINAPI GdipSetStringFormatLineAlign(GpStringFormat* format, StringAlignment align);
GpStatus WINAPI GdipSetStringFormatTrimming(GpStringFormat* format, StringTrimming trimming);

// length -1: terminated. Ellipsis trimming uses the ellipsis character U+2026.
GpStatus WINAPI GdipDrawString(GpGraphics* graphics, const WCHAR* string, INT length, const GpFont* font,
                               const RectF* layoutRect, const GpStringFormat* stringFormat,
                               const GpBrush* brush);
// Takes the same text, font, rectangle and format as GdipDrawString; it writes the box the string
// occupies, plus counts of the code points fitted and the lines filled.
GpStatus WINAPI GdipMeasureString(GpGraphics* graphics, const WCHAR* string, INT length, const GpFont* font,
                                  const RectF* layoutRect, const GpStringFormat* stringFormat,
                                  RectF* boundingBox, INT* codepointsFitted, INT* linesFilled);

} // namespace DllExports
} // namespace Gdiplus
