/*
 * Each constructor moves the caller's status handle into the arguments, leaving the caller's
 * handle empty. GetStatus moves it out again, so the outcome can be taken only once, while the
 * header, bits and bitmap stay readable.
 */
#include "imaging/jpeg2000/JPEG2000EventArgs.h"

#include <utility>

namespace QVTJPEG2000 {

JPEG2000TwoPartEventArgs::JPEG2000TwoPartEventArgs(ReturnStatusPoolPtr& status,
                                                   std::shared_ptr<BITMAPINFO> header,
                                                   QVTImaging::PixelBuffer bits)
    : status(std::move(status)), header(std::move(header)), bits(std::move(bits)) {}

JPEG2000TwoPartEventArgs::~JPEG2000TwoPartEventArgs() = default;

ReturnStatusPoolPtr JPEG2000TwoPartEventArgs::GetStatus() {
    // After this move the member is empty, which is what any later call returns.
    return std::move(status);
}

JPEG2000EventArgs::JPEG2000EventArgs(ReturnStatusPoolPtr& status, HBITMAP bitmap)
    : status(std::move(status)), bitmap(bitmap) {}

JPEG2000EventArgs::~JPEG2000EventArgs() = default;

ReturnStatusPoolPtr JPEG2000EventArgs::GetStatus() {
    return std::move(status);
}

} // namespace QVTJPEG2000
