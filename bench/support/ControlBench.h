// What the control benchmarks share: the control made through its class object in a headless
// host window, and the bare side's libjpeg decode and view stretch.
#pragma once

#include "control/module/Exports.h"
#include "control/object/QuorvantelViewerCtrl.h"
#include "control/resources/Identifiers.h"
#include "host/headless/HeadlessHost.h"
#include "tests/support/BitmapPixels.h"
#include "tests/support/TempFolder.h"
#include "tools/samples/SampleImages.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <jpeglib.h>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace controlbench {

// Writes the sample into a new temporary folder, kept for the program's run and removed at its
// end with everything in it.
inline sampleimages::SampleResult WriteSampleInNewFolder(const sampleimages::SampleRequest& spec) {
    static std::vector<std::unique_ptr<TempFolder>> folders;
    const TempFolder& folder = *folders.emplace_back(std::make_unique<TempFolder>());
    sampleimages::SampleResult result;
    if (!folder.IsValid() ||
        !sampleimages::WriteSample(spec, folder.Wide(""), result).IsSuccess())
        std::fprintf(stderr, "cannot write the sample\n");
    return result;
}

// A 24-megapixel JPEG sample (6000 x 4000, an ortho view of the sample scene at 2 cm), written
// into a new temporary folder (removed at the end of the run); answers its path.
inline std::wstring WriteLargeSample() {
    sampleimages::SampleRequest spec;
    spec.name = L"large";
    spec.width = 6000;
    spec.height = 4000;
    sampleimages::OrthoSetup ortho;
    ortho.pixelSize = 0.02;
    spec.model = ortho;
    return WriteSampleInNewFolder(spec).imagePath;
}

// Deterministic grain and patches for the textured sample: a hash of a cell.
inline int TextureNoise(std::uint32_t x, std::uint32_t y, std::uint32_t salt, int range) {
    std::uint32_t h = x * 0x9E3779B1u ^ (y + salt) * 0x85EBCA77u;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    return static_cast<int>(h % static_cast<std::uint32_t>(2 * range + 1)) - range;
}

// The large sample with its pixels in a sibling JPEG file (the path in jpegPath) that is
// textured as an aerial photograph is, rather than the smooth rendered scene: grain on every
// pixel, and patches of 4 and 16 pixels lighter or darker, per channel. Encoded at the
// samples' quality (90).
struct TexturedSample {
    std::wstring imagePath;
    std::string jpegPath;
};

inline TexturedSample WriteTexturedLargeSample() {
    sampleimages::SampleRequest spec;
    spec.name = L"textured";
    spec.width = 6000;
    spec.height = 4000;
    spec.storage = sampleimages::Storage::Indirect;
    sampleimages::OrthoSetup ortho;
    ortho.pixelSize = 0.02;
    spec.model = ortho;
    sampleimages::SampleResult result = WriteSampleInNewFolder(spec);
    TexturedSample sample{result.imagePath,
                          std::string(result.pixelPath.begin(), result.pixelPath.end())};
    QVTImaging::ImageBitmap& pixels = result.pixels;
    const auto width = static_cast<std::uint32_t>(pixels.Width());
    const auto height = static_cast<std::uint32_t>(pixels.Height());
    FILE* file = std::fopen(sample.jpegPath.c_str(), "wb");
    if (file == nullptr || pixels.BitCount() != 24) {
        std::fprintf(stderr, "cannot texture the sample\n");
        return sample;
    }
    jpeg_compress_struct out{};
    jpeg_error_mgr error{};
    out.err = jpeg_std_error(&error);
    jpeg_create_compress(&out);
    jpeg_stdio_dest(&out, file);
    out.image_width = width;
    out.image_height = height;
    out.input_components = 3;
    out.in_color_space = JCS_EXT_BGR;
    jpeg_set_defaults(&out);
    jpeg_set_quality(&out, 90, FALSE);
    jpeg_start_compress(&out, TRUE);
    for (std::uint32_t y = 0; y < height; ++y) {
        BYTE* row = pixels.PixelSpan(y, 0, width);
        for (std::uint32_t x = 0; x < width; ++x)
            for (std::uint32_t c = 0; c < 3; ++c) {
                const int value = row[3 * x + c] + TextureNoise(x, y, c, 14) +
                                  TextureNoise(x / 4, y / 4, 7 + c, 10) +
                                  TextureNoise(x / 16, y / 16, 31 + c % 2, 18);
                row[3 * x + c] = static_cast<BYTE>(value < 0 ? 0 : (value > 255 ? 255 : value));
            }
        JSAMPROW line = row;
        jpeg_write_scanlines(&out, &line, 1);
    }
    jpeg_finish_compress(&out);
    jpeg_destroy_compress(&out);
    std::fclose(file);
    return sample;
}

// A control made through its class object in a headless host window of the given size.
class HostedControl {
public:
    HostedControl(int width, int height) {
        headless::HostOptions options;
        options.width = width;
        options.height = height;
        host = std::make_unique<headless::HeadlessHost>(options);
        IClassFactory* factory = nullptr;
        DllGetClassObject(ControlResources::CLSID_QuorvantelViewerCtrl, IID_IClassFactory,
                          reinterpret_cast<void**>(&factory));
        factory->CreateInstance(nullptr, IID_IDispatch, reinterpret_cast<void**>(&dispatch));
        factory->Release();
        host->CreateChild(COleControl::WindowClassName(), static_cast<COleControl*>(dispatch));
    }
    ~HostedControl() {
        host.reset();
        dispatch->Release();
    }
    HostedControl(const HostedControl&) = delete;
    HostedControl& operator=(const HostedControl&) = delete;

    CQuorvantelViewerCtrl& Control() { return *static_cast<CQuorvantelViewerCtrl*>(dispatch); }
    HWND Window() { return host->Child(); }

    std::unique_ptr<headless::HeadlessHost> host;
    IDispatch* dispatch = nullptr;
};

// A bottom-up 24-bit DIB.
struct Decoded {
    BITMAPINFO info{};
    std::vector<std::uint8_t> bits;
};

// The file's JPEG through libjpeg into a bottom-up 24-bit DIB (trailers after the image's end
// are not read).
inline bool DecodeWithLibjpeg(const std::string& path, Decoded& out) {
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
        return false;
    jpeg_decompress_struct cinfo{};
    jpeg_error_mgr error{};
    cinfo.err = jpeg_std_error(&error);
    jpeg_create_decompress(&cinfo);
    jpeg_stdio_src(&cinfo, file);
    jpeg_read_header(&cinfo, TRUE);
    cinfo.out_color_space = JCS_EXT_BGR;
    jpeg_start_decompress(&cinfo);
    const int width = static_cast<int>(cinfo.output_width);
    const int height = static_cast<int>(cinfo.output_height);
    const std::size_t stride = (static_cast<std::size_t>(width) * 3 + 3) & ~std::size_t{3};
    out.bits.resize(stride * static_cast<std::size_t>(height));
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW row = out.bits.data() + stride * (height - 1 - cinfo.output_scanline);
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    std::fclose(file);
    out.info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    out.info.bmiHeader.biWidth = width;
    out.info.bmiHeader.biHeight = height;
    out.info.bmiHeader.biPlanes = 1;
    out.info.bmiHeader.biBitCount = 24;
    out.info.bmiHeader.biCompression = BI_RGB;
    return true;
}

// A 32-bit memory bitmap of the view's size that the bare side stretches into.
class ViewBuffer {
public:
    ViewBuffer(int width, int height) : width(width), height(height) {
        dc = CreateCompatibleDC(nullptr);
        bitmap = CreateBitmap(width, height, 1, 32, nullptr);
        previous = SelectObject(dc, bitmap);
        SetStretchBltMode(dc, COLORONCOLOR);
    }
    ~ViewBuffer() {
        SelectObject(dc, previous);
        DeleteObject(bitmap);
        DeleteDC(dc);
    }
    ViewBuffer(const ViewBuffer&) = delete;
    ViewBuffer& operator=(const ViewBuffer&) = delete;

    // The centre of the image at zoom 1.
    int StretchCentre(const Decoded& image) {
        const int x = (image.info.bmiHeader.biWidth - width) / 2;
        const int y = (image.info.bmiHeader.biHeight - height) / 2;
        return StretchDIBits(dc, 0, 0, width, height, x, y, width, height, image.bits.data(),
                             &image.info, DIB_RGB_COLORS, SRCCOPY);
    }

    // The image pixels from origin on, each divisor pixels one, into the part of the view (the
    // source's rows counted from the top).
    int Stretch(const Decoded& image, const RECT& part, XYPair<int> origin, int divisor) {
        const int partWidth = part.right - part.left;
        const int partHeight = part.bottom - part.top;
        const int sourceHeight = partHeight * divisor;
        const int fromTop = origin.y + part.top * divisor;
        return StretchDIBits(
            dc, part.left, part.top, partWidth, partHeight, origin.x + part.left * divisor,
            image.info.bmiHeader.biHeight - fromTop - sourceHeight, partWidth * divisor,
            sourceHeight, image.bits.data(), &image.info, DIB_RGB_COLORS, SRCCOPY);
    }

    // The buffer's rows moved by dy in place.
    void MoveRows(int dy) { BitBlt(dc, 0, dy, width, height, dc, 0, 0, SRCCOPY); }

    // The buffer's pixels (B, G, R, x), top row first.
    std::vector<std::uint32_t> Pixels() const {
        return test_support::BitmapPixels(dc, bitmap, width, height);
    }

    // White around the part.
    void FillWhiteAround(const RECT& part) {
        const HBRUSH white = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
        const RECT sides[] = {{0, 0, width, part.top},
                              {0, part.bottom, width, height},
                              {0, part.top, part.left, part.bottom},
                              {part.right, part.top, width, part.bottom}};
        for (const RECT& side : sides)
            if (side.right > side.left && side.bottom > side.top)
                FillRect(dc, &side, white);
    }

private:
    int width;
    int height;
    HDC dc;
    HBITMAP bitmap;
    HGDIOBJ previous;
};

// Decoded pixels shown at zoom 1 in a view buffer of the window's client size, centred as a load
// centres them: the bare side of a scroll.
class BareWindow {
public:
    BareWindow(const std::wstring& samplePath, int width, int height)
        : width(width), height(height), buffer(width, height) {
        DecodeWithLibjpeg(std::string(samplePath.begin(), samplePath.end()), image);
        origin = XYPair<int>((image.info.bmiHeader.biWidth - width) / 2,
                             (image.info.bmiHeader.biHeight - height) / 2);
        (void)buffer.Stretch(image, RECT{0, 0, width, height}, origin, 1);
    }

    // The view moved down by rows (up when negative): the pixels that stay move in place, then
    // the uncovered rows and the boxes are stretched from the image.
    void ScrollRows(int rows, const std::vector<RECT>& boxes) {
        origin.y += rows;
        buffer.MoveRows(-rows);
        const RECT strip =
            rows > 0 ? RECT{0, height - rows, width, height} : RECT{0, 0, width, -rows};
        benchmark::DoNotOptimize(buffer.Stretch(image, strip, origin, 1));
        for (const RECT& box : boxes)
            benchmark::DoNotOptimize(buffer.Stretch(image, box, origin, 1));
    }

    int width;
    int height;
    Decoded image;
    ViewBuffer buffer;
    XYPair<int> origin;
};

// The window rectangles the control's compass and copyright line cover, as last drawn.
inline std::vector<RECT> OverlayBoxes(CQuorvantelViewerCtrl& control) {
    std::vector<RECT> boxes;
    const auto add = [&](const QVTDrawing::RestoreDrawingObject& restore) {
        if (!restore.HasSaved())
            return;
        const XYPair<int>& at = restore.GetPosition();
        boxes.push_back(RECT{at.x, at.y, at.x + static_cast<LONG>(restore.GetSaved().Width()),
                             at.y + static_cast<LONG>(restore.GetSaved().Height())});
    };
    if (control.GetCompassOverlay())
        add(control.GetCompassOverlay()->GetRestore());
    if (control.GetCopyrightOverlay())
        add(control.GetCopyrightOverlay()->GetRestore());
    return boxes;
}

// How many of the window's client pixels outside the boxes differ from the buffer's; -1 when
// their sizes differ.
inline long CountDifferences(HWND window, const ViewBuffer& buffer, int width, int height,
                             const std::vector<RECT>& outside = {}) {
    platform::WindowPixels shown;
    if (!platform::ReadWindowPixels(window, shown) || shown.width != width ||
        shown.height != height)
        return -1;
    const std::vector<std::uint32_t> drawn = buffer.Pixels();
    long count = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            bool excluded = false;
            for (const RECT& box : outside)
                excluded =
                    excluded || (x >= box.left && x < box.right && y >= box.top && y < box.bottom);
            const std::size_t i = static_cast<std::size_t>(y) * width + x;
            count += !excluded && (shown.pixels[i] & 0xFFFFFF) != (drawn[i] & 0xFFFFFF) ? 1 : 0;
        }
    return count;
}

inline RECT ClientRectangle(HWND window) {
    RECT client{0, 0, 0, 0};
    GetClientRect(window, &client);
    return client;
}

// Whether the bare side's draw gives the buffer the window's picture, the control's compass and
// copyright line off for the comparison and on again after it.
template <typename Draw>
bool SamePictureWithoutOverlays(HostedControl& hosted, const ViewBuffer& buffer, Draw draw) {
    CQuorvantelViewerCtrl& control = hosted.Control();
    control.SetDisplayCompass(0);
    control.DisplayCopyright(0);
    control.RedrawControl();
    hosted.host->Pump();
    draw();
    const RECT client = ClientRectangle(hosted.Window());
    const long differences = CountDifferences(hosted.Window(), buffer, client.right, client.bottom);
    if (differences != 0)
        std::fprintf(stderr, "%ld pixels differ\n", differences);
    control.SetDisplayCompass(1);
    control.DisplayCopyright(1);
    control.RedrawControl();
    hosted.host->Pump();
    return differences == 0;
}

} // namespace controlbench
