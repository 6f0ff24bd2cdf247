/*
 * Paints the compass rose into a temporary bitmap surface and copies it into an image bitmap.
 * RenderCompassRose checks its arguments, sizes and key-fills the surface, and sets the Rose
 * centre, radius and angle. PaintRose then selects the font and lets MeasureLetters set the letter
 * size and inner radius, which every later part reads. It draws the outer disc, marker, inner disc
 * with ticks, and letters in that order, each over the one before, then restores the context.
 */
#include "drawing/compass/CompassRose.h"

#include "drawing/canvas/DrawingMessages.h"
#include "drawing/surfaces/BitmapSurface.h"
#include "imaging/core/DibConversion.h"

#include <algorithm>
#include <cmath>
#include <cwchar>

namespace QVTDrawing {
namespace {

constexpr COLORREF kKey = 0x7F7F7F;
constexpr COLORREF kOuterDisc = 0x9E9E9E;
constexpr COLORREF kRed = 0x0000FF;
constexpr COLORREF kBlack = 0x000000;
constexpr COLORREF kWhite = 0xFFFFFF;
constexpr double kPi = 3.14159265358979323846;

int Trunc(double value) {
    return static_cast<int>(value);
}

// The geometry every part of the rose shares.
struct Rose {
    int cx = 0;
    int cy = 0;
    double radius = 0;
    double inner = 0;
    int letterWidth = 0;
    int letterHeight = 0;
    double angle = 0;
};

HFONT MakeLetterFont(double radius) {
    LOGFONTW font{};
    // A negative height asks for that character height. Radius 50 gives -16, and any radius below
    // 27 gives -8.
    font.lfHeight = -std::max(8, Trunc(radius / 3));
    font.lfWeight = FW_NORMAL;
    font.lfPitchAndFamily = FF_ROMAN;
    std::wcsncpy(font.lfFaceName, L"SYSTEM", LF_FACESIZE - 1);
    return CreateFontIndirectW(&font);
}

void MeasureLetters(HDC dc, const std::wstring& letters, Rose& rose) {
    SIZE extent{};
    // Only the first four letters are measured. If measuring fails, the fallback extent gives
    // letters 6 wide and 8 high.
    if (!GetTextExtentPoint32W(dc, letters.c_str(), 4, &extent))
        extent = SIZE{24, 8};
    rose.letterWidth = extent.cx >> 2;
    rose.letterHeight = extent.cy;
    // Example: radius 50 with letters 10 wide and 16 high gives inner 34. The inner radius never
    // drops below 20.
    rose.inner = std::max(20.0, rose.radius - std::max(rose.letterWidth, rose.letterHeight));
}

void DrawOuterDisc(HDC dc, unsigned width, unsigned height, const Rose& rose) {
    HPEN pen = CreatePen(PS_SOLID, 1, kOuterDisc);
    HBRUSH brush = CreateSolidBrush(kOuterDisc);
    if (pen && brush) {
        HGDIOBJ previousPen = SelectObject(dc, pen);
        HGDIOBJ previousBrush = SelectObject(dc, brush);
        // The chord's box is the whole bitmap, so the corners outside it keep the key colour.
        Chord(dc, 0, 0, static_cast<int>(width), static_cast<int>(height), rose.cx, rose.cy,
              rose.cx, rose.cy);
        SelectObject(dc, previousBrush);
        SelectObject(dc, previousPen);
    }
    if (pen)
        DeleteObject(pen);
    if (brush)
        DeleteObject(brush);
}

void DrawMarker(HDC dc, const Rose& rose) {
    HPEN red = CreatePen(PS_SOLID, 1, kRed);
    HGDIOBJ previous = red ? SelectObject(dc, red) : nullptr;
    if (!previous)
        previous = SelectObject(dc, GetStockObject(WHITE_PEN));
    MoveToEx(dc, rose.cx, 0, nullptr);
    // The marker is not turned by the angle. It always runs from the top edge, at y 0, down to
    // twice the letter height.
    LineTo(dc, rose.cx, 2 * rose.letterHeight);
    SelectObject(dc, previous);
    if (red)
        DeleteObject(red);
}

void DrawInnerDiscAndTicks(HDC dc, const Rose& rose) {
    HGDIOBJ previousPen = SelectObject(dc, GetStockObject(BLACK_PEN));
    HGDIOBJ previousBrush = SelectObject(dc, GetStockObject(LTGRAY_BRUSH));
    const int r = Trunc(rose.inner);
    Chord(dc, rose.cx - r, rose.cy - r, rose.cx + r, rose.cy + r, rose.cx, rose.cy, rose.cx,
          rose.cy);
    for (int i = 0; i < 16; ++i) {
        // Turned the same way as the letters.
        const double a = i * kPi * 0.125 - rose.angle;
        // Ticks run inward from the inner rim: 15 long at every fourth step, where the letters
        // stand, 9 at the other even steps, and 3 at odd steps. With angle pi/2, north's tick
        // points left and east's (i 4, a 0) points to the top.
        const double length = rose.inner - (i % 4 == 0 ? 15 : i % 2 == 0 ? 9 : 3);
        MoveToEx(dc, rose.cx + Trunc(rose.inner * std::sin(a)),
                 rose.cy - Trunc(rose.inner * std::cos(a)), nullptr);
        LineTo(dc, rose.cx + Trunc(length * std::sin(a)), rose.cy - Trunc(length * std::cos(a)));
    }
    SelectObject(dc, previousBrush);
    SelectObject(dc, previousPen);
}

void DrawLetters(HDC dc, const std::wstring& letters, const Rose& rose) {
    // The letter radius is the mean of cx and the inner radius: at 100 x 100 with inner 34 it is
    // 42.
    const double letterRadius = (rose.cx + rose.inner) * 0.5;
    const COLORREF previousColour = SetTextColor(dc, kBlack);
    // In two passes, each letter is drawn first one pixel up and left, then in its place over
    // that, which gives it an offset edge. North is drawn white then red; the others black then
    // white.
    for (int pass = 0; pass < 2; ++pass) {
        const int centreX = rose.cx - 1 + pass;
        const int centreY = rose.cy - 1 + pass;
        for (int k = 0; k < 4; ++k) {
            const double b = k * kPi * 0.5 - rose.angle;
            const COLORREF colour =
                k == 0 ? (pass == 0 ? kWhite : kRed) : (pass == 0 ? kBlack : kWhite);
            SetTextColor(dc, colour);
            // Each letter is centred on its point by half its measured size. Passing &letters[k]
            // with count 1 draws just that character.
            TextOutW(dc, centreX + Trunc(letterRadius * std::sin(b)) - rose.letterWidth / 2,
                     centreY - Trunc(letterRadius * std::cos(b)) - rose.letterHeight / 2,
                     &letters[k], 1);
        }
    }
    SetTextColor(dc, previousColour);
}

void PaintRose(HDC dc, unsigned width, unsigned height, const std::wstring& letters, Rose& rose) {
    HFONT font = MakeLetterFont(rose.radius);
    HGDIOBJ previousFont = font ? SelectObject(dc, font) : nullptr;
    if (!previousFont)
        previousFont = SelectObject(dc, GetStockObject(SYSTEM_FONT));
    MeasureLetters(dc, letters, rose);
    const int previousMode = SetBkMode(dc, TRANSPARENT);
    DrawOuterDisc(dc, width, height, rose);
    DrawMarker(dc, rose);
    DrawInnerDiscAndTicks(dc, rose);
    DrawLetters(dc, letters, rose);
    SetBkMode(dc, previousMode);
    SelectObject(dc, previousFont);
    if (font)
        DeleteObject(font);
}

} // namespace

ReturnStatusPoolPtr RenderCompassRose(HDC referenceDC, const double* angle, unsigned width,
                                      unsigned height, const std::wstring& letters,
                                      QVTImaging::ImageBitmap& out) {
    if (width == 0 || height == 0 || letters.size() < 4)
        return Failure(InvalidParameters);
    BitmapSurface surface;
    if (width > INT32_MAX || height > INT32_MAX ||
        !surface.Resize(static_cast<int>(width), static_cast<int>(height), AnchorTopLeft))
        return Failure(DrawingFailed);
    // The key colour goes down first, so everything outside the outer disc keeps it.
    surface.Fill(kKey);
    HDC dc = surface.BeginDraw();
    if (!dc) {
        surface.EndDraw();
        return Failure(DrawingFailed);
    }
    Rose rose;
    rose.cx = static_cast<int>(width / 2);
    rose.cy = static_cast<int>(height / 2);
    // The smaller side sets the radius: 100 x 60 gives radius 30, centred at (50, 30).
    rose.radius = std::min(width, height) * 0.5;
    rose.angle = angle && std::isfinite(*angle) ? *angle : 0.0;
    PaintRose(dc, width, height, letters, rose);
    surface.EndDraw();
    ReturnStatusPoolPtr copied =
        QVTImaging::BitmapFromHbitmap(referenceDC, surface.GetBitmap(), out);
    if (!copied.IsSuccess())
        return Failure(RequestNotCompleted, copied);
    return SuccessStatus();
}

ReturnStatusPoolPtr RenderCompass(HDC referenceDC, const double* angle, const std::wstring& letters,
                                  QVTImaging::ImageBitmap& out) {
    return RenderCompassRose(referenceDC, angle, 100, 100, letters, out);
}

} // namespace QVTDrawing
