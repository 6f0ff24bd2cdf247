/*
 * Runs the extraction tool: sets its options, extracts a dragged rectangle and then the visible
 * view with a double-click. Each result is fetched by asking first for its length and then for its
 * bytes, written as a JPEG in the output directory, decoded to prove it is a readable JPEG and
 * compared with the byte count the ImageExtracted event announced.
 */
#include "tools/demo/DemoSteps.h"

#include "foundation/io/QuorMemory.h"
#include "imaging/jpeg/JPEGDecoder.h"

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace demo {

namespace {

constexpr DISPID SetExtractToolOptionsId = 61;
constexpr DISPID GetExtractedJPEGId = 62;
constexpr DISPID GetExtractedImageLengthId = 63;
constexpr int ExtractTool = UITypes::ToolNumber::Extract;

// The bytes of the last extraction, as a container copies them.
std::vector<std::uint8_t> ExtractedBytes(DemoSession& session) {
    // A length of zero or less, including a failing HRESULT returned by Call, means nothing to
    // fetch.
    const LONG length = session.Call(GetExtractedImageLengthId);
    ScopedVariant target;
    ScopedVariant result;
    std::vector<std::uint8_t> bytes;
    // The control fills the by-reference VARIANT; the bytes count only with S_OK, a zero result
    // and a byte SAFEARRAY, and an empty vector is how any failure is reported.
    if (length <= 0 ||
        session.CallFor(GetExtractedJPEGId,
                        {ScopedVariant::Ref(VT_VARIANT, &target), ScopedVariant::I4(length)},
                        result) != S_OK ||
        result.lVal != 0 || target.vt != (VT_ARRAY | VT_UI1))
        return bytes;
    const auto* data = static_cast<const std::uint8_t*>(target.parray->pvData);
    // Only the first bound is read, so the array is taken as one-dimensional.
    bytes.assign(data, data + target.parray->bound.cElements);
    return bytes;
}

// Writes the JPEG beside the pictures and describes it: its size in bytes and pixels.
std::string WriteExtracted(DemoSession& session, const std::string& name) {
    std::vector<std::uint8_t> bytes = ExtractedBytes(session);
    if (bytes.empty()) {
        session.Step(false);
        return "nothing extracted";
    }
    // The file is written before decoding, so it exists even when decoding fails; the temporary
    // stream is closed at the end of the statement.
    std::ofstream(session.Out() + "/" + name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    QuorIO::QuorMemory stream(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    std::shared_ptr<BITMAPINFO> header;
    QVTImaging::PixelBuffer bits;
    const bool decoded = QVTJPEG::LoadFromStream(stream, header, bits).IsSuccess();
    session.Step(decoded);
    const std::string announced = session.LastEvent("ImageExtracted");
    // The event's argument must be the byte count in decimal, e.g. "48213" for 48213 bytes.
    session.Step(announced == std::to_string(bytes.size()));
    std::string text = name + ": " + std::to_string(bytes.size()) + " bytes (ImageExtracted said " +
                       announced + ")";
    if (decoded)
        text += ", " + std::to_string(header->bmiHeader.biWidth) + " x " +
                std::to_string(header->bmiHeader.biHeight) + " pixels";
    return text;
}

} // namespace

void ExtractSteps(DemoSession& session, const DemoSamples&) {
    headless::HeadlessHost& host = session.Host();
    // JPEG at quality 93 with the layers, annotations, compass, copyright and a light watermark.
    session.Call(SetExtractToolOptionsId,
                 {ScopedVariant::I2(2), ScopedVariant::I2(93), ScopedVariant::I2(1),
                  ScopedVariant::I2(0), ScopedVariant::I2(0), ScopedVariant::I2(0)});
    session.Put(ToolId, ScopedVariant::I4(ExtractTool));
    // A dragged rectangle: the focus rectangle while dragging, the extract after the release.
    host.Advance(2000);
    host.MouseDown({80, 70});
    host.MouseMove({200, 150});
    host.MouseMove({360, 250});
    session.Snapshot("50-extract-dragging");
    host.MouseUp({360, 250});
    session.Snapshot("51-extract-released");
    session.Report("extract a dragged rectangle", WriteExtracted(session, "extracted.jpg"));
    // A double-click takes the whole visible part.
    host.Advance(2000);
    // Two clicks at the same point with no time advanced between them form the double-click.
    host.Click({240, 180});
    host.Click({240, 180});
    session.Snapshot("52-extract-view");
    session.Report("extract the view (double-click)",
                   WriteExtracted(session, "extracted-view.jpg"));
}

} // namespace demo
