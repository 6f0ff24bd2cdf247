// The fixed identifiers of the control library: its type library, the dispatch and event
// interfaces, the control class and the property page class.
#pragma once

#include "platform/com.h"

namespace ControlResources {

inline constexpr GUID LIBID_Lumivane30Lib{
    0x5E1A7C30, 0x2B4D, 0x4F61, {0x9A, 0x3E, 0x71, 0x0C, 0x4D, 0x8B, 0x22, 0x01}};
inline constexpr WORD TypeLibraryMajor = 1;
inline constexpr WORD TypeLibraryMinor = 1;

// _DLumivane30, the dispatch interface.
inline constexpr IID DIID_DLumivane30{
    0x5E1A7C31, 0x2B4D, 0x4F61, {0x9A, 0x3E, 0x71, 0x0C, 0x4D, 0x8B, 0x22, 0x01}};
// _DLumivane30Events, the event interface.
inline constexpr IID DIID_DLumivane30Events{
    0x5E1A7C32, 0x2B4D, 0x4F61, {0x9A, 0x3E, 0x71, 0x0C, 0x4D, 0x8B, 0x22, 0x01}};
// The coclass Lumivane30: the control.
inline constexpr CLSID CLSID_QuorvantelViewerCtrl{
    0x5E1A7C33, 0x2B4D, 0x4F61, {0x9A, 0x3E, 0x71, 0x0C, 0x4D, 0x8B, 0x22, 0x01}};
inline constexpr CLSID CLSID_QuorvantelViewerPropPage{
    0x5E1A7C34, 0x2B4D, 0x4F61, {0x9A, 0x3E, 0x71, 0x0C, 0x4D, 0x8B, 0x22, 0x01}};

inline constexpr const wchar_t* ControlProgId = L"QuorvantelViewer.1";
inline constexpr const wchar_t* PropPageProgId = L"QuorvantelViewerPropPage.1";
// The miscellaneous status: set client site first, inside out, activate when visible, cannot
// link inside, recompose on resize.
inline constexpr DWORD ControlMiscStatus = 0x20191;

} // namespace ControlResources
