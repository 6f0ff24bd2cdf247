/*
 * Checks the module's exports and the COM objects it serves: startup on the first class-object
 * request, creation of the control and its property page through their class factories, the unload
 * count, the registry records written and removed by DllRegisterServer and DllUnregisterServer,
 * the control's IObjectSafety answers and the about box. Registration goes to a process-wide
 * RegistrationStore that each registration test clears first, and platform::FailRegistrationStep
 * makes one step fail. The object tests release everything they take, so DllCanUnloadNow can
 * report S_OK at their ends.
 */
#include "control/module/Exports.h"
#include "control/module/QuorvantelViewerPropPage.h"
#include "control/resources/Identifiers.h"
#include "foundation/geodesy/GeoCoordSys.h"
#include "imagemodel/trailers/DummyTrailer.h"
#include "imagemodel/trailers/TrailerFactory.h"
#include "imaging/loaders/ImageLoaderFactory.h"
#include "platform/mfc.h"
#include "tests/support/ViewerControl.h"

#include <gtest/gtest.h>

using namespace ControlResources;
using test_support::ViewerControl;

namespace {

// Returns null when DllGetClassObject gives no factory; its result code is not checked here, so
// callers test the pointer.
IClassFactory* ClassObject(REFCLSID classId) {
    IClassFactory* factory = nullptr;
    DllGetClassObject(classId, IID_IClassFactory, reinterpret_cast<void**>(&factory));
    return factory;
}

} // namespace

TEST(Module, StartsOnFirstUseWithItsRegistrationsAndTheGeographicSystem) {
    // Code 0 before the first class-object request and non-zero after shows the geographic system
    // is set up on first use; this holds only if nothing earlier in the process requested a class
    // object.
    EXPECT_EQ(GlobalCoordSys().GetCode(), 0);
    IClassFactory* factory = ClassObject(CLSID_QuorvantelViewerCtrl);
    ASSERT_NE(factory, nullptr);
    factory->Release();
    EXPECT_NE(GlobalCoordSys().GetCode(), 0);
    EXPECT_TRUE(GlobalCoordSys().HasFunctions());

    // After startup each of these four image types has a loader.
    for (QVTImaging::ImageTypes type : {QVTImaging::ImageTypeJPEG, QVTImaging::ImageTypeJPEG2000,
                                        QVTImaging::ImageTypeTIFF, QVTImaging::ImageTypeBMP})
        EXPECT_NE(QVTImaging::CreateImageLoader(type), nullptr) << type;
    using namespace TrailerQuorvantelInternalOnly;
    // Each listed trailer kind gets a trailer that is not a DummyTrailer.
    for (std::uint32_t kind : {1u, 2u, 3u, 4u, 6u, 8u, 9u}) {
        auto trailer = CreateTrailer(static_cast<FileIdentity>(kind), 0, 191);
        EXPECT_EQ(std::dynamic_pointer_cast<DummyTrailer>(trailer), nullptr) << kind;
    }
}

TEST(Module, MakesTheControlThroughItsClassObject) {
    IClassFactory* factory = ClassObject(CLSID_QuorvantelViewerCtrl);
    ASSERT_NE(factory, nullptr);
    IDispatch* control = nullptr;
    ASSERT_EQ(factory->CreateInstance(nullptr, IID_IDispatch, reinterpret_cast<void**>(&control)),
              S_OK);
    // S_FALSE while a control object is alive.
    EXPECT_EQ(DllCanUnloadNow(), S_FALSE);

    // The out pointer starts at 1 so the check below shows a refused CreateInstance writes null.
    void* refused = reinterpret_cast<void*>(1);
    // A non-null outer unknown asks for aggregation, which the factory refuses.
    EXPECT_EQ(factory->CreateInstance(control, IID_IUnknown, &refused), CLASS_E_NOAGGREGATION);
    // The control does not offer IClassFactory.
    EXPECT_EQ(factory->CreateInstance(nullptr, IID_IClassFactory, &refused), E_NOINTERFACE);
    EXPECT_EQ(refused, nullptr);

    control->Release();
    EXPECT_EQ(DllCanUnloadNow(), S_OK);
    // A server lock alone keeps DllCanUnloadNow at S_FALSE until it is undone.
    factory->LockServer(TRUE);
    EXPECT_EQ(DllCanUnloadNow(), S_FALSE);
    factory->LockServer(FALSE);
    EXPECT_EQ(DllCanUnloadNow(), S_OK);
    factory->Release();

    void* none = reinterpret_cast<void*>(1);
    // The type library's ID is not a class, so no factory comes back and the out pointer is set to
    // null.
    EXPECT_EQ(DllGetClassObject(LIBID_Lumivane30Lib, IID_IClassFactory, &none),
              CLASS_E_CLASSNOTAVAILABLE);
    EXPECT_EQ(none, nullptr);
}

TEST(Module, MakesThePropertyPageThroughItsClassObject) {
    IClassFactory* factory = ClassObject(CLSID_QuorvantelViewerPropPage);
    ASSERT_NE(factory, nullptr);
    IUnknown* page = nullptr;
    ASSERT_EQ(factory->CreateInstance(nullptr, IID_IUnknown, reinterpret_cast<void**>(&page)),
              S_OK);
    EXPECT_EQ(DllCanUnloadNow(), S_FALSE);
    // Describe returns the page's dialog as data, so its resource, caption and text can be
    // checked.
    const ModalDialog dialog = static_cast<CQuorvantelViewerPropPage*>(page)->Describe();
    EXPECT_EQ(dialog.resourceId, 200u);
    EXPECT_EQ(dialog.caption, L"General");
    EXPECT_EQ(dialog.lines, std::vector<std::wstring>{L"There are no properties."});
    page->Release();
    factory->Release();
    EXPECT_EQ(DllCanUnloadNow(), S_OK);
}

TEST(Registration, WritesTheClassPageAndTypeLibraryRecords) {
    RegistrationStore& store = ProcessRegistrationStore();
    // Clearing first makes the final KeyCount of 0 show that unregistration removed every key it
    // wrote.
    store.Clear();
    ASSERT_EQ(DllRegisterServer(), S_OK);
    const std::wstring control = L"CLSID\\" + GuidToString(CLSID_QuorvantelViewerCtrl);
    const std::wstring page = L"CLSID\\" + GuidToString(CLSID_QuorvantelViewerPropPage);
    const std::wstring library = L"TypeLib\\" + GuidToString(LIBID_Lumivane30Lib) + L"\\1.1";

    EXPECT_EQ(store.GetValue(control), L"Quorvantel Viewer Control");
    EXPECT_EQ(store.GetValue(control + L"\\ProgID"), L"QuorvantelViewer.1");
    EXPECT_EQ(store.GetValue(control + L"\\InprocServer32", L"ThreadingModel"), L"Apartment");
    // MiscStatus is compared with the decimal text of 0x20191.
    EXPECT_EQ(store.GetValue(control + L"\\MiscStatus\\1"), std::to_wstring(0x20191));
    EXPECT_EQ(store.GetValue(control + L"\\ToolboxBitmap32"), L"Lumivane30, 1");
    EXPECT_EQ(store.GetValue(control + L"\\TypeLib"), GuidToString(LIBID_Lumivane30Lib));
    EXPECT_EQ(store.GetValue(control + L"\\Version"), L"1.1");
    EXPECT_TRUE(store.HasKey(control + L"\\Control"));
    EXPECT_EQ(store.GetValue(L"QuorvantelViewer.1\\CLSID"),
              GuidToString(CLSID_QuorvantelViewerCtrl));
    EXPECT_EQ(store.GetValue(page), L"Quorvantel Viewer Property Page");
    EXPECT_EQ(store.GetValue(page + L"\\InprocServer32", L"ThreadingModel"), L"Apartment");
    EXPECT_EQ(store.GetValue(library, L"Name"), L"Lumivane30Lib");

    ASSERT_EQ(DllUnregisterServer(), S_OK);
    EXPECT_FALSE(store.HasKey(control));
    EXPECT_FALSE(store.HasKey(page));
    EXPECT_FALSE(store.HasKey(L"QuorvantelViewer.1"));
    EXPECT_FALSE(store.HasKey(library));
    EXPECT_EQ(store.KeyCount(), 0u);
}

TEST(Registration, AFailingStepGivesItsCode) {
    using platform::RegistrationStep;
    ProcessRegistrationStore().Clear();
    // With the type library step failing, both register and unregister return its code and no keys
    // remain.
    platform::FailRegistrationStep(RegistrationStep::TypeLibrary);
    EXPECT_EQ(DllRegisterServer(), SELFREG_E_TYPELIB);
    EXPECT_EQ(DllUnregisterServer(), SELFREG_E_TYPELIB);
    EXPECT_EQ(ProcessRegistrationStore().KeyCount(), 0u);

    platform::FailRegistrationStep(RegistrationStep::Class);
    EXPECT_EQ(DllRegisterServer(), SELFREG_E_CLASS);
    EXPECT_EQ(DllUnregisterServer(), SELFREG_E_CLASS);
    // Clearing the failure lets both calls succeed again and leaves later tests unaffected.
    platform::FailRegistrationStep(RegistrationStep::None);
    EXPECT_EQ(DllRegisterServer(), S_OK);
    EXPECT_EQ(DllUnregisterServer(), S_OK);
}

namespace {

// An interface ID that the control does not expose.
constexpr IID IID_Unexposed{0xDEADBEEF, 0, 0, {0, 0, 0, 0, 0, 0, 0, 1}};

// One GetInterfaceSafetyOptions call with its expected result and expected enabled options.
struct SafetyQuery {
    const char* label;
    const IID* iid;
    HRESULT result;
    DWORD enabled;
};

// One SetInterfaceSafetyOptions call with its expected result.
struct SafetyChange {
    const char* label;
    const IID* iid;
    DWORD mask;
    DWORD options;
    HRESULT result;
};

} // namespace

TEST(ObjectSafety, AnswersWhatIsSafeForWhichInterface) {
    ViewerControl viewer;
    IObjectSafety* safety = viewer.Query<IObjectSafety>(IID_IObjectSafety);
    ASSERT_NE(safety, nullptr);
    const SafetyQuery queries[] = {
        {"dispatch", &IID_IDispatch, S_OK, 1},
        {"property bag", &IID_IPersistPropertyBag, S_OK, 2},
        {"stream", &IID_IPersistStreamInit, S_OK, 2},
        {"storage", &IID_IPersistStorage, S_OK, 2},
        {"memory", &IID_IPersistMemory, S_OK, 2},
        {"exposed but not listed", &IID_IConnectionPointContainer, E_NOINTERFACE, 0},
        {"not exposed", &IID_Unexposed, E_NOINTERFACE, 0},
    };
    for (const SafetyQuery& q : queries) {
        SCOPED_TRACE(q.label);
        // 99 marks both outputs, so the checks show they are written even when the call fails.
        DWORD supported = 99, enabled = 99;
        EXPECT_EQ(safety->GetInterfaceSafetyOptions(*q.iid, &supported, &enabled), q.result);
        // Both option bits are reported as supported for every interface, listed or not; enabled
        // is 1 for dispatch, 2 for the persistence interfaces and 0 otherwise.
        EXPECT_EQ(supported, 3u);
        EXPECT_EQ(enabled, q.enabled);
    }
    DWORD supported = 0;
    // A null pointer for either output gives E_POINTER.
    EXPECT_EQ(safety->GetInterfaceSafetyOptions(IID_IDispatch, &supported, nullptr), E_POINTER);
    EXPECT_EQ(safety->GetInterfaceSafetyOptions(IID_IDispatch, nullptr, &supported), E_POINTER);

    // Per these cases, only an option the interface already reports as enabled is accepted: bit 1
    // for dispatch, bit 2 for a persistence interface; an empty mask succeeds even for an
    // unexposed interface.
    const SafetyChange changes[] = {
        {"dispatch for callers", &IID_IDispatch, 1, 1, S_OK},
        {"dispatch for data", &IID_IDispatch, 2, 2, E_FAIL},
        {"dispatch for both", &IID_IDispatch, 3, 3, E_FAIL},
        {"stream for data", &IID_IPersistStreamInit, 2, 2, S_OK},
        {"bag for callers", &IID_IPersistPropertyBag, 1, 1, E_FAIL},
        {"nothing asked", &IID_Unexposed, 0, 0, S_OK},
        {"not exposed", &IID_Unexposed, 1, 1, E_FAIL},
        {"exposed but not listed", &IID_IConnectionPointContainer, 1, 1, E_FAIL},
    };
    for (const SafetyChange& c : changes) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(safety->SetInterfaceSafetyOptions(*c.iid, c.mask, c.options), c.result);
    }

    // The nested interface shares the control's identity and reference count.
    IUnknown* back = nullptr;
    ASSERT_EQ(safety->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&back)), S_OK);
    EXPECT_EQ(back, static_cast<IUnknown*>(viewer.Dispatch()));
    back->Release();
    safety->Release();
}

namespace {

// Records each modal dialog instead of showing it, so the test can read what the control asked the
// container to show.
struct RecordingSite : ControlSite {
    void RunModalDialog(const ModalDialog& dialog) override { shown.push_back(dialog); }
    std::vector<ModalDialog> shown;
};

} // namespace

TEST(AboutBox, IsShownByTheContainerAndLeavesTheLastError) {
    ViewerControl viewer;
    RecordingSite site;
    // The site is set before the about box call so the dialog goes to it.
    viewer.Control().SetControlSite(&site);
    // An error set beforehand, so the check below shows the about box keeps it.
    viewer.Control().AppendLastError(L"kept");
    ASSERT_EQ(test_support::Call(viewer.Dispatch(), DISPID_ABOUTBOX), S_OK);
    ASSERT_EQ(site.shown.size(), 1u);
    EXPECT_EQ(site.shown[0].resourceId, 100u);
    EXPECT_EQ(viewer.Control().GetLastErrorString(), L"kept");

    // OnProperties also goes through the site and shows the General page.
    viewer.Control().OnProperties();
    ASSERT_EQ(site.shown.size(), 2u);
    EXPECT_EQ(site.shown[1].caption, L"General");
}
