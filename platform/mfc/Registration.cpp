// Self-registration records in the process's registration store.
#include "platform/mfc.h"

#include "platform/internal/ModuleResources.h"

#include <atomic>

namespace {

// Set through FailRegistrationStep. While it names a step, that step's functions return FALSE
// before writing anything; it starts as None.
std::atomic<platform::RegistrationStep> failingStep{platform::RegistrationStep::None};

bool StepFails(platform::RegistrationStep step) {
    return failingStep.load() == step;
}

std::wstring VersionText(WORD major, WORD minor) {
    // For example, major 1 and minor 0 give "1.0".
    return std::to_wstring(major) + L"." + std::to_wstring(minor);
}

std::wstring ModuleName(HINSTANCE instance) {
    COleControlModule* module = AfxGetModule();
    // A null instance means the current module. Any other handle must be the module's own,
    // otherwise the name is empty.
    if (module == nullptr || (instance != nullptr && instance != module->m_hInstance))
        return {};
    return module->moduleName;
}

std::wstring ThreadingModel(int flags) {
    // Free plus apartment gives Both, free alone gives Free, and apartment alone gives Apartment.
    // Neither gives an empty model, which WriteServer leaves unwritten.
    if ((flags & afxRegFreeThreading) != 0)
        return (flags & afxRegApartmentThreading) != 0 ? L"Both" : L"Free";
    return (flags & afxRegApartmentThreading) != 0 ? L"Apartment" : L"";
}

std::wstring ClassKey(REFCLSID classId) {
    return L"CLSID\\" + GuidToString(classId);
}

void WriteServer(const std::wstring& classKey, HINSTANCE instance, int flags) {
    RegistrationStore& store = ProcessRegistrationStore();
    const std::wstring server = classKey + L"\\InprocServer32";
    // The server key's default value is the module name.
    store.SetValue(server, L"", ModuleName(instance));
    const std::wstring model = ThreadingModel(flags);
    if (!model.empty())
        store.SetValue(server, L"ThreadingModel", model);
}

} // namespace

namespace platform {

void FailRegistrationStep(RegistrationStep step) {
    failingStep.store(step);
}

} // namespace platform

BOOL AfxOleRegisterTypeLib(HINSTANCE instance, REFGUID libraryId, LPCWSTR, LPCWSTR) {
    if (StepFails(platform::RegistrationStep::TypeLibrary))
        return FALSE;
    const TypeLibraryResource library = platform::internal::ModuleTypeLibrary();
    // Only the module's own type library can be registered, and never GUID_NULL.
    if (!(library.libraryId == libraryId) || libraryId == GUID_NULL)
        return FALSE;
    const std::wstring key = L"TypeLib\\" + GuidToString(libraryId) + L"\\" +
                             VersionText(library.majorVersion, library.minorVersion);
    RegistrationStore& store = ProcessRegistrationStore();
    // A null help string or name is stored as empty text.
    store.SetValue(key, L"", library.helpString != nullptr ? library.helpString : L"");
    store.SetValue(key, L"Name", library.name != nullptr ? library.name : L"");
    store.SetValue(key + L"\\0\\win32", L"", ModuleName(instance));
    store.SetValue(key + L"\\FLAGS", L"", L"0");
    return TRUE;
}

BOOL AfxOleUnregisterTypeLib(REFGUID libraryId, WORD majorVersion, WORD minorVersion, LCID) {
    if (StepFails(platform::RegistrationStep::TypeLibrary))
        return FALSE;
    const std::wstring library = L"TypeLib\\" + GuidToString(libraryId);
    RegistrationStore& store = ProcessRegistrationStore();
    // The version subtree is deleted first, then the whole library key, which also removes any
    // other version under it.
    store.DeleteTree(library + L"\\" + VersionText(majorVersion, minorVersion));
    store.DeleteTree(library);
    return TRUE;
}

BOOL AfxOleRegisterControlClass(HINSTANCE instance, REFCLSID classId, LPCWSTR progId,
                                UINT typeNameId, UINT bitmapId, int flags, DWORD miscStatus,
                                REFGUID libraryId, WORD majorVersion, WORD minorVersion) {
    // A control class needs a ProgID because it is registered in both directions: from the class
    // key to the ProgID and from the ProgID back to the CLSID.
    if (StepFails(platform::RegistrationStep::Class) || progId == nullptr)
        return FALSE;
    RegistrationStore& store = ProcessRegistrationStore();
    const std::wstring typeName = LoadResourceString(typeNameId);
    const std::wstring classKey = ClassKey(classId);
    const std::wstring classText = GuidToString(classId);
    store.SetValue(classKey, L"", typeName);
    store.SetValue(classKey + L"\\ProgID", L"", progId);
    WriteServer(classKey, instance, flags);
    store.SetValue(classKey + L"\\Control", L"", L"");
    // MiscStatus keeps 0 as its default value, and the given status is stored in decimal under its
    // 1 subkey.
    store.SetValue(classKey + L"\\MiscStatus", L"", L"0");
    store.SetValue(classKey + L"\\MiscStatus\\1", L"", std::to_wstring(miscStatus));
    // The toolbox bitmap is written as the module name, a comma and the bitmap resource id.
    store.SetValue(classKey + L"\\ToolboxBitmap32", L"",
                   ModuleName(instance) + L", " + std::to_wstring(bitmapId));
    store.SetValue(classKey + L"\\TypeLib", L"", GuidToString(libraryId));
    store.SetValue(classKey + L"\\Version", L"", VersionText(majorVersion, minorVersion));
    store.SetValue(progId, L"", typeName);
    store.SetValue(std::wstring(progId) + L"\\CLSID", L"", classText);
    return TRUE;
}

BOOL AfxOleRegisterPropertyPageClass(HINSTANCE instance, REFCLSID classId, UINT typeNameId,
                                     int flags) {
    if (StepFails(platform::RegistrationStep::Class))
        return FALSE;
    const std::wstring classKey = ClassKey(classId);
    // A property page class gets only its type name and in-process server entries, with no ProgID.
    ProcessRegistrationStore().SetValue(classKey, L"", LoadResourceString(typeNameId));
    WriteServer(classKey, instance, flags);
    return TRUE;
}

BOOL AfxOleUnregisterClass(REFCLSID classId, LPCWSTR progId) {
    if (StepFails(platform::RegistrationStep::Class))
        return FALSE;
    RegistrationStore& store = ProcessRegistrationStore();
    store.DeleteTree(ClassKey(classId));
    // The ProgID tree is removed only when a ProgID is given.
    if (progId != nullptr)
        store.DeleteTree(progId);
    return TRUE;
}
