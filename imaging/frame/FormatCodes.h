// The codes that the BMP, JPEG and TIFF modules share: each module numbers its codes from its
// own base (25000, 23000, 24000), and the same offset means the same in every module.
#pragma once

#include "foundation/status/ReturnStatus.h"

#include <cstdint>

namespace QVTImaging {

enum FormatCode : std::int32_t {
    FormatModuleName = 0,
    FormatOutOfMemory = 1,
    FormatExceptionCaught = 2,
    FormatLibraryError = 3,
    FormatInvalidFile = 4,
    FormatNotFormatFile = 5,
    FormatAlreadyInitialized = 6,
    FormatNotInitialized = 7,
    FormatInvalidImageData = 8,
    FormatReadDenied = 9,
    FormatLoadFailed = 10,
    FormatSaveFailed = 11,
    FormatNotLoaded = 12,
    FormatInternalError = 13,
    FormatInvalidHandle = 14,
    FormatImageMapAccessFailed = 15,
    FormatImageAccessFailed = 16,
    FormatImageDataNotFound = 17,
    FormatDibDataFailed = 18,
    FormatInvalidImageParameter = 19,
    FormatDepthTooLow = 20,
    FormatAsyncRequestFailed = 21,
    FormatProcessingHalted = 22,
    FormatThreadCreateFailed = 23,
};

inline constexpr std::int32_t FormatCodeCount = 24;

// A failure of a module (Module::CodeBase, Module::GetMessageText) with its table's text.
template <class Module> ReturnStatusPoolPtr FormatFailure(FormatCode code) {
    const std::int32_t full = Module::CodeBase + code;
    return MakeStatus(full, Module::GetMessageText(full));
}

template <class Module>
ReturnStatusPoolPtr FormatFailure(FormatCode code, ReturnStatusPoolPtr& inner) {
    const std::int32_t full = Module::CodeBase + code;
    return MakeStatus(full, Module::GetMessageText(full), inner);
}

template <class Module>
ReturnStatusPoolPtr FormatFailure(FormatCode code, StatusArgument argument1) {
    const std::int32_t full = Module::CodeBase + code;
    return MakeStatus(full, Module::GetMessageText(full), argument1);
}

} // namespace QVTImaging
