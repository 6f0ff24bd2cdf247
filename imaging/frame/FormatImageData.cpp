/*
 * Hands out process-wide image handles and opens an image file for shared reading, two helpers the
 * format modules' image records use.
 */
#include "imaging/frame/FormatImageData.h"

#include "platform/file.h"

#include <atomic>
#include <cstdint>

namespace QVTImaging {

FormatImageHandle NewFormatImageHandle() {
    // 64-bit identifiers: never reused, never null.
    static std::atomic<std::uintptr_t> last{0};
    // The increment is atomic, so concurrent callers get distinct values, the first being 1.
    return reinterpret_cast<FormatImageHandle>(++last);
}

ReturnStatusPoolPtr OpenImageFileForReading(QuorIO::QuorFile& file, const std::wstring& path) {
    ReturnStatusPoolPtr status = file.SetPath(path);
    if (status.IsSuccess())
        status = file.SetAccess(GENERIC_READ);
    if (status.IsSuccess())
        status = file.SetShareMode(FILE_SHARE_READ);
    if (status.IsSuccess())
        status = file.Open();
    return status;
}

} // namespace QVTImaging
