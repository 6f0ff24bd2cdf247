// A viewer control in its window inside the headless host, driven through its dispatch
// interface, with a sink recording its events, and sample images to load: the container's view
// of the main road. Needs the control, host_headless and sample_images libraries.
#pragma once

#include "control/events/ControlEvents.h"
#include "control/object/QuorvantelViewerCtrl.h"
#include "foundation/geodesy/LatLonGeoCoordSysInterface.h"
#include "host/headless/HeadlessHost.h"
#include "imagemodel/open/ImageOpening.h"
#include "tests/support/DispatchClient.h"
#include "tests/support/TempFolder.h"
#include "tests/support/ViewerControl.h"
#include "tools/samples/SampleImages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace viewertest {

using test_support::Call;
using test_support::Get;
using test_support::Put;
using test_support::ReceivedEvent;

// Dispatch ids of the members the tests call.
enum Member : DISPID {
    DisplayCompassId = 4,
    ZoomfactorId = 6,
    LoadId = 8,
    ZoomInId = 9,
    ZoomOutId = 10,
    ViewCenterId = 11,
    UnloadId = 12,
    ResizeToCurrentSizeId = 13,
    DoSetCrosshairLocationId = 14,
    ViewCrosshairId = 15,
    RedrawControlId = 59,
    GetClientSizeId = 60,
    DisplayCopyrightId = 66,
    SetDefaultCopyrightTextId = 68,
    GetLastErrorStringId = 71,
};

// Event ids.
enum Event : DISPID {
    ZoomEvent = ControlEvents::EventId::Zoom,
    ImageLoadedEvent = ControlEvents::EventId::ImageLoaded,
    ViewUpdatedEvent = ControlEvents::EventId::ViewUpdated,
};

// One event as (id, its first argument as a double); events without arguments give 0.
struct EventValue {
    DISPID id;
    double value;
    bool operator==(const EventValue& other) const {
        return id == other.id && value == other.value;
    }
};

inline std::ostream& operator<<(std::ostream& out, const EventValue& event) {
    return out << "(" << event.id << ", " << event.value << ")";
}

// An oblique sample of the size: the scene's default camera, pixels in the file (JPEG).
inline sampleimages::SampleRequest ObliqueSample(const std::wstring& name, std::uint32_t width,
                                                 std::uint32_t height) {
    sampleimages::SampleRequest spec;
    spec.name = name;
    spec.width = width;
    spec.height = height;
    return spec;
}

class ViewerInHost {
public:
    explicit ViewerInHost(int width = 400, int height = 300, int barThickness = 0) {
        headless::HostOptions options;
        options.width = width;
        options.height = height;
        options.settings.scrollBarThickness = barThickness;
        host = std::make_unique<headless::HeadlessHost>(options);
        AdviseSink();
        window = host->CreateChild(COleControl::WindowClassName(),
                                   static_cast<COleControl*>(&Control()));
        host->Pump();
    }
    ~ViewerInHost() { Disconnect(); }
    ViewerInHost(const ViewerInHost&) = delete;
    ViewerInHost& operator=(const ViewerInHost&) = delete;

    // The container lets the control go: it unadvises its sink and releases every reference
    // it holds. The control is gone once no call of its own runs any more.
    void ReleaseControl() {
        Disconnect();
        viewer.Release();
    }

    IDispatch* Dispatch() const { return viewer.Dispatch(); }
    CQuorvantelViewerCtrl& Control() const { return viewer.Control(); }
    HWND Window() const { return window; }

    // Writes a sample into the test's folder; its path in result.imagePath.
    sampleimages::SampleResult Write(const sampleimages::SampleRequest& spec) {
        sampleimages::SampleResult result;
        EXPECT_TRUE(sampleimages::WriteSample(spec, folder.Wide(""), result).IsSuccess());
        return result;
    }

    LONG CallI4(DISPID id, std::vector<ScopedVariant> arguments = {}) {
        ScopedVariant result;
        EXPECT_EQ(Call(Dispatch(), id, std::move(arguments), &result), S_OK) << id;
        return result.vt == VT_I4 ? result.lVal : -1;
    }
    void CallVoid(DISPID id, std::vector<ScopedVariant> arguments = {}) {
        EXPECT_EQ(Call(Dispatch(), id, std::move(arguments)), S_OK) << id;
    }
    LONG Load(const std::wstring& path) {
        const LONG answer = CallI4(LoadId, {ScopedVariant::Text(path)});
        host->Pump();
        return answer;
    }
    double Zoom() {
        ScopedVariant result;
        EXPECT_EQ(Get(Dispatch(), ZoomfactorId, &result), S_OK);
        return result.vt == VT_R8 ? result.dblVal : -1.0;
    }
    std::wstring LastError() {
        ScopedVariant result;
        EXPECT_EQ(Call(Dispatch(), GetLastErrorStringId, {}, &result), S_OK);
        return result.vt == VT_BSTR ? BstrToString(result.bstrVal) : L"?";
    }
    // The compass and the copyright line off, so that every window pixel shows the image.
    void HideOverlays() {
        EXPECT_EQ(Put(Dispatch(), DisplayCompassId, ScopedVariant::Bool(false)), S_OK);
        CallVoid(DisplayCopyrightId, {ScopedVariant::I2(0)});
    }

    short DisplayCompass() {
        ScopedVariant value;
        EXPECT_EQ(Get(Dispatch(), DisplayCompassId, &value), S_OK);
        return value.vt == VT_BOOL ? value.boolVal : short{1};
    }

    // What WM_PRINTCLIENT draws into a black bitmap of the size.
    platform::WindowPixels Printed(int width, int height) const {
        HDC memory = CreateCompatibleDC(nullptr);
        HDC screen = GetDC(nullptr);
        HBITMAP target = CreateCompatibleBitmap(screen, width, height);
        ReleaseDC(nullptr, screen);
        HGDIOBJ previous = SelectObject(memory, target);
        HBRUSH black = CreateSolidBrush(RGB(0, 0, 0));
        const RECT all{0, 0, width, height};
        FillRect(memory, &all, black);
        DeleteObject(black);
        SendMessageW(window, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(memory), PRF_CLIENT);
        platform::WindowPixels printed;
        printed.width = width;
        printed.height = height;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const COLORREF pixel = GetPixel(memory, x, y);
                printed.pixels.push_back(std::uint32_t{GetRValue(pixel)} << 16 |
                                         std::uint32_t{GetGValue(pixel)} << 8 | GetBValue(pixel));
            }
        SelectObject(memory, previous);
        DeleteObject(target);
        DeleteDC(memory);
        return printed;
    }

    std::vector<EventValue> Events() const {
        std::vector<EventValue> out;
        for (const ReceivedEvent& event : sink.events) {
            double value = 0.0;
            if (!event.arguments.empty()) {
                ScopedVariant copy;
                VariantChangeType(&copy, &event.arguments[0], 0, VT_R8);
                value = copy.dblVal;
            }
            out.push_back({event.id, value});
        }
        return out;
    }
    void ClearEvents() { sink.events.clear(); }

    XYPair<int> ScrollPosition() const {
        return XYPair<int>(GetScrollPos(window, SB_HORZ), GetScrollPos(window, SB_VERT));
    }

    // The window's client pixels as 0x00RRGGBB values, row by row.
    platform::WindowPixels Pixels() const {
        platform::WindowPixels pixels;
        EXPECT_TRUE(platform::ReadWindowPixels(window, pixels));
        return pixels;
    }

    TempFolder folder;
    test_support::ViewerControl viewer;
    std::unique_ptr<headless::HeadlessHost> host;
    test_support::RecordingSink sink;
    HWND window = nullptr;

private:
    void Disconnect() {
        if (connection == nullptr)
            return;
        connection->Unadvise(cookie);
        std::exchange(connection, nullptr)->Release();
    }
    void AdviseSink() {
        auto* container = viewer.Query<IConnectionPointContainer>(IID_IConnectionPointContainer);
        ASSERT_NE(container, nullptr);
        container->FindConnectionPoint(Control().GetEventIID(), &connection);
        container->Release();
        ASSERT_NE(connection, nullptr);
        connection->Advise(&sink, &cookie);
    }

    IConnectionPoint* connection = nullptr;
    DWORD cookie = 0;
};

// The blue, green, red bytes of a window pixel (B, G, R, x in memory).
struct Bgr {
    int blue;
    int green;
    int red;
};

inline Bgr WindowBgr(const platform::WindowPixels& pixels, int x, int y) {
    const std::uint32_t value = pixels.pixels[static_cast<std::size_t>(y) * pixels.width + x];
    return Bgr{static_cast<int>(value & 0xFF), static_cast<int>((value >> 8) & 0xFF),
               static_cast<int>((value >> 16) & 0xFF)};
}

inline Bgr BitmapBgr(const QVTImaging::ImageBitmap& bitmap, int x, int y) {
    const BYTE* pixel = bitmap.PixelAddress(static_cast<std::uint32_t>(y), x);
    return Bgr{pixel[0], pixel[1], pixel[2]};
}

// The image's own decoded pixels, as the control decodes them.
inline QVTImaging::ImageBitmap DecodedPixels(const std::wstring& path) {
    LatLonGeoCoordSysInterface coordSysInterface;
    std::shared_ptr<QVTImaging::Image> image;
    EXPECT_TRUE(
        QVTImaging::OpenImageFile(path, coordSysInterface, false, image, nullptr).IsSuccess());
    QVTImaging::ImageBitmap bitmap;
    if (!image)
        return bitmap;
    QVTImaging::ImageRectangle rectangle;
    XYPair<int> offset;
    QVTImaging::ImageResolution resolution;
    EXPECT_TRUE(image->LoadWhole().IsSuccess());
    EXPECT_TRUE(image->GetLoadedBitmap(bitmap, rectangle, offset, resolution).IsSuccess());
    return bitmap;
}

inline bool Near(const Bgr& a, const Bgr& b, int tolerance) {
    return std::abs(a.blue - b.blue) <= tolerance && std::abs(a.green - b.green) <= tolerance &&
           std::abs(a.red - b.red) <= tolerance;
}

// How many window pixels differ from the image pixel each shows, given the image point shown
// at the window's (0, 0) and the zoom (nearest pixel), over the rectangle. With slack, a window
// pixel may show any image pixel up to that many pixels away.
inline int CountMismatches(const platform::WindowPixels& pixels,
                           const QVTImaging::ImageBitmap& image, XYPair<double> origin, double zoom,
                           RECT area, int slack = 0) {
    int mismatches = 0;
    for (int y = area.top; y < area.bottom; ++y)
        for (int x = area.left; x < area.right; ++x) {
            const int ix = static_cast<int>(origin.x + x / zoom);
            const int iy = static_cast<int>(origin.y + y / zoom);
            if (ix < 0 || iy < 0 || ix >= image.Width() || iy >= image.Height())
                continue;
            const Bgr shown = WindowBgr(pixels, x, y);
            bool found = false;
            for (int dy = -slack; dy <= slack && !found; ++dy)
                for (int dx = -slack; dx <= slack && !found; ++dx) {
                    const int sx = ix + dx;
                    const int sy = iy + dy;
                    found = sx >= 0 && sy >= 0 && sx < image.Width() && sy < image.Height() &&
                            Near(shown, BitmapBgr(image, sx, sy), 0);
                }
            mismatches += found ? 0 : 1;
        }
    return mismatches;
}

// How many pixels of two pictures of the same size differ; -1 for pictures of other sizes.
inline int CountDifferences(const platform::WindowPixels& a, const platform::WindowPixels& b) {
    if (a.width != b.width || a.height != b.height || a.pixels.size() != b.pixels.size())
        return -1;
    int count = 0;
    for (std::size_t i = 0; i < a.pixels.size(); ++i)
        count += (a.pixels[i] & 0xFFFFFF) != (b.pixels[i] & 0xFFFFFF) ? 1 : 0;
    return count;
}

// The top-left part of a picture.
inline platform::WindowPixels Cropped(const platform::WindowPixels& pixels, int width,
                                      int height) {
    platform::WindowPixels part;
    part.width = std::min(width, pixels.width);
    part.height = std::min(height, pixels.height);
    for (int y = 0; y < part.height; ++y)
        for (int x = 0; x < part.width; ++x)
            part.pixels.push_back(pixels.pixels[std::size_t(y) * pixels.width + x]);
    return part;
}

// How many window pixels differ from a rendering from scratch at the same state (which the
// window shows after).
inline int DifferencesFromAFreshRendering(ViewerInHost& viewer) {
    const platform::WindowPixels shown = viewer.Pixels();
    viewer.CallVoid(RedrawControlId);
    viewer.host->Pump();
    return CountDifferences(shown, viewer.Pixels());
}

inline bool IsWhite(const platform::WindowPixels& pixels) {
    for (std::uint32_t value : pixels.pixels)
        if ((value & 0xFFFFFF) != 0xFFFFFF)
            return false;
    return !pixels.pixels.empty();
}

} // namespace viewertest
