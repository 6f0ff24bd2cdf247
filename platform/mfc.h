// The control framework a control module builds on: the module object and its start-up, the
// string table and type-library resources, self-registration into the registration store,
// class factories and the library exports behind them, and the control base class COleControl
// with its automation (a dispatch table), one event connection, persistence (a property bag, a
// stream, a storage or memory, all over the control's property exchange), the
// control's extent and modified flag, and the modal dialogs a container shows for it.
#pragma once

#include "platform/com.h"
#include "platform/window.h"

#include <optional>
#include <span>
#include <string>
#include <vector>

// ---- Resources ------------------------------------------------------------------------------

struct StringResource {
    UINT id;
    const wchar_t* text;
};

// The module's string table; the table must outlive every load.
void AfxSetStringTable(std::span<const StringResource> table);
// False, and an empty text, for an id the table does not hold.
BOOL AfxLoadString(UINT id, std::wstring& text);
std::wstring LoadResourceString(UINT id);

// The module's embedded type library, as registration reads it.
struct TypeLibraryResource {
    GUID libraryId;
    WORD majorVersion;
    WORD minorVersion;
    const wchar_t* name;
    const wchar_t* helpString;
};
void AfxSetTypeLibrary(const TypeLibraryResource& library);

// ---- Registration ---------------------------------------------------------------------------

inline constexpr int afxRegInsertable = 0x1;
inline constexpr int afxRegApartmentThreading = 0x2;
inline constexpr int afxRegFreeThreading = 0x4;

// Records of the type library under "TypeLib\{library id}\major.minor".
BOOL AfxOleRegisterTypeLib(HINSTANCE instance, REFGUID libraryId, LPCWSTR fileName = nullptr,
                           LPCWSTR helpDirectory = nullptr);
BOOL AfxOleUnregisterTypeLib(REFGUID libraryId, WORD majorVersion, WORD minorVersion,
                             LCID locale = 0);
// Records of a control class under "CLSID\{class id}" (type name, "ProgID",
// "InprocServer32" with "ThreadingModel", "Control", "MiscStatus\1", "ToolboxBitmap32",
// "TypeLib", "Version") and under the ProgID ("CLSID").
BOOL AfxOleRegisterControlClass(HINSTANCE instance, REFCLSID classId, LPCWSTR progId,
                                UINT typeNameId, UINT bitmapId, int flags, DWORD miscStatus,
                                REFGUID libraryId, WORD majorVersion, WORD minorVersion);
// Records of a property page under "CLSID\{class id}" (type name, "InprocServer32").
BOOL AfxOleRegisterPropertyPageClass(HINSTANCE instance, REFCLSID classId, UINT typeNameId,
                                     int flags);
// Removes "CLSID\{class id}" and, when given, the ProgID's records.
BOOL AfxOleUnregisterClass(REFCLSID classId, LPCWSTR progId);

namespace platform {

// Test hook: the registration step that fails from now on (both ways), None for none.
enum class RegistrationStep { None, TypeLibrary, Class };
void FailRegistrationStep(RegistrationStep step);

} // namespace platform

// ---- Module, factories and the exports ------------------------------------------------------

// The one module object of the library. Its constructor makes it the process's module;
// InitInstance runs once, when the library is first used (platform::AttachModule).
class COleControlModule {
public:
    explicit COleControlModule(const wchar_t* moduleName);
    COleControlModule(const COleControlModule&) = delete;
    COleControlModule& operator=(const COleControlModule&) = delete;
    virtual ~COleControlModule();

    virtual BOOL InitInstance();
    virtual int ExitInstance();

    HINSTANCE m_hInstance;
    std::wstring moduleName;
};

COleControlModule* AfxGetModule();
HINSTANCE AfxGetInstanceHandle();

namespace platform {

// Runs the module's InitInstance the first time; answers what it answered then (false also
// without a module).
bool AttachModule();
// Runs ExitInstance once after a successful attach.
void DetachModule();

} // namespace platform

// Objects alive and server locks, counted for DllCanUnloadNow.
void AfxOleLockApp();
void AfxOleUnlockApp();
LONG AfxOleLockCount();

// A class object. Made once per class, statically; lives as long as the process.
class COleObjectFactory : public IClassFactory {
public:
    // A new object without any reference yet.
    using Creator = IUnknown* (*)();

    COleObjectFactory(REFCLSID classId, Creator create, BOOL multiInstance, LPCWSTR progId);
    COleObjectFactory(const COleObjectFactory&) = delete;
    COleObjectFactory& operator=(const COleObjectFactory&) = delete;
    virtual ~COleObjectFactory();

    HRESULT QueryInterface(REFIID iid, void** object) override;
    ULONG AddRef() override;
    ULONG Release() override;
    // CLASS_E_NOAGGREGATION with an outer object; E_OUTOFMEMORY or E_FAIL when the object
    // cannot be made; the new object is freed again when it lacks the interface.
    HRESULT CreateInstance(IUnknown* outer, REFIID iid, void** object) override;
    HRESULT LockServer(BOOL lock) override;

    virtual BOOL UpdateRegistry(BOOL registering);
    // Every factory of the module, in construction order; stops at the first failure.
    static BOOL UpdateRegistryAll(BOOL registering);
    static COleObjectFactory* Find(REFCLSID classId);

    const CLSID& GetClassID() const { return classId; }
    LPCWSTR GetProgID() const { return progId; }

private:
    CLSID classId;
    Creator create;
    LPCWSTR progId;
    ULONG references = 0;
};

// The framework's library exports.
HRESULT AfxDllGetClassObject(REFCLSID classId, REFIID iid, void** object);
// S_OK when no object is alive and no lock is held, else S_FALSE.
HRESULT AfxDllCanUnloadNow();

// ---- Property exchange ----------------------------------------------------------------------

class CPropExchange {
public:
    explicit CPropExchange(bool loading) : loading(loading) {}
    virtual ~CPropExchange() = default;

    BOOL IsLoading() const { return loading ? TRUE : FALSE; }
    // Loading: the stored version, else the default. Saving: writes the default when
    // converting, else the given version.
    virtual BOOL ExchangeVersion(DWORD& version, DWORD defaultVersion, BOOL convert) = 0;
    // Loading: the value read and coerced to the type; when the property is missing, the
    // default when one is given, else the value stays. Saving: writes the value.
    virtual BOOL ExchangeProp(LPCWSTR name, const VARIANT* defaultValue, VARIANT& value) = 0;

private:
    bool loading;
};

BOOL PX_Long(CPropExchange* exchange, LPCWSTR name, LONG& value);
BOOL PX_Long(CPropExchange* exchange, LPCWSTR name, LONG& value, LONG defaultValue);
BOOL PX_String(CPropExchange* exchange, LPCWSTR name, std::wstring& value);
BOOL PX_String(CPropExchange* exchange, LPCWSTR name, std::wstring& value,
               const std::wstring& defaultValue);

// ---- Automation tables ----------------------------------------------------------------------

class COleControl;
class DispatchCall;

enum class DispatchKind { Method, Property };

// Runs one dispatch member on the control; it reads the call's arguments and sets its result.
using DispatchHandler = void (*)(COleControl& control, DispatchCall& call);

// One member of a dispatch interface. Parameter types: VT_I2, VT_I4, VT_UI4, VT_R8, VT_BOOL,
// VT_BSTR (by value, coerced), VT_BYREF with VT_BSTR, VT_R8, VT_I4 or VT_UI4, VT_BYREF |
// VT_VARIANT, and VT_ARRAY | VT_R8 (an array of doubles, also through a by-reference
// variant). A member without a handler answers E_NOTIMPL.
struct DispatchEntry {
    DISPID id;
    const wchar_t* name;
    DispatchKind kind;
    VARTYPE type; // the result (VT_EMPTY: none) or the property's type
    std::vector<VARTYPE> parameters;
    DispatchHandler invoke; // the method, or the property's get
    DispatchHandler put;    // the property's put
    DWORD flags;            // the control's own marks, read by its entry hook
    // What the type information tells: the help text (null: none) and the parameters' names.
    const wchar_t* help = nullptr;
    std::vector<const wchar_t*> parameterNames = {};
};

struct EventEntry {
    DISPID id;
    const wchar_t* name;
    std::vector<VARTYPE> parameters;
    std::vector<const wchar_t*> parameterNames = {};
    const wchar_t* help = nullptr;
};

// The names and help texts of a control's type information: its dispatch interface, its event
// interface and its class, and the version of the library that holds them.
struct ControlTypeNames {
    const wchar_t* dispatchName = L"";
    const wchar_t* dispatchHelp = L"";
    const wchar_t* eventName = L"";
    const wchar_t* eventHelp = L"";
    const wchar_t* className = L"";
    const wchar_t* classHelp = L"";
    WORD majorVersion = 1;
    WORD minorVersion = 0;
};

// The arguments of one call, converted to the entry's parameter types, and its result.
class DispatchCall {
public:
    DispatchCall(const DispatchEntry& entry, bool put);
    DispatchCall(const DispatchCall&) = delete;
    DispatchCall& operator=(const DispatchCall&) = delete;
    ~DispatchCall();

    const DispatchEntry& Entry() const { return entry; }
    bool IsPut() const { return put; }

    // By-value arguments by position in the declaration (the put value is argument 0).
    SHORT I2(std::size_t index) const { return arguments.at(index).iVal; }
    LONG I4(std::size_t index) const { return arguments.at(index).lVal; }
    ULONG UI4(std::size_t index) const { return arguments.at(index).ulVal; }
    DOUBLE R8(std::size_t index) const { return arguments.at(index).dblVal; }
    bool Bool(std::size_t index) const { return arguments.at(index).boolVal != 0; }
    // The string as passed: null stays null.
    BSTR Bstr(std::size_t index) const { return arguments.at(index).bstrVal; }
    std::wstring Text(std::size_t index) const { return BstrToString(Bstr(index)); }

    // By-reference arguments: the caller's storage, null when the caller passed none.
    BSTR* BstrRef(std::size_t index) const { return arguments.at(index).pbstrVal; }
    DOUBLE* R8Ref(std::size_t index) const { return arguments.at(index).pdblVal; }
    LONG* I4Ref(std::size_t index) const { return arguments.at(index).plVal; }
    ULONG* UI4Ref(std::size_t index) const { return arguments.at(index).pulVal; }
    VARIANT* VariantRef(std::size_t index) const { return arguments.at(index).pvarVal; }
    // The doubles of an array argument; empty for a null array.
    std::span<const double> R8Array(std::size_t index) const;

    void ReturnI2(SHORT value);
    void ReturnI4(LONG value);
    void ReturnUI4(ULONG value);
    void ReturnR4(FLOAT value);
    void ReturnR8(DOUBLE value);
    void ReturnBool(bool value);
    void ReturnText(std::wstring_view value);

    // Used by the dispatcher: the arguments as the caller passed them, positional or named.
    HRESULT ConvertArguments(const DISPPARAMS& parameters, UINT* argumentError);
    VARIANT& Result() { return result; }

private:
    // The parameter a named argument's id names: a method's parameter by its position, a put's
    // value by DISPID_PROPERTYPUT.
    std::optional<UINT> ParameterNamed(DISPID id) const;
    // For each parameter, where its value lies in rgvarg: the named arguments first, in any
    // order, each at the index of its id in rgdispidNamedArgs; the positional ones after them,
    // the last parameter first. Every parameter must be given exactly once.
    HRESULT PlaceArguments(const DISPPARAMS& parameters, std::vector<UINT>& positions,
                           UINT* argumentError) const;
    HRESULT ConvertArgument(const VARIANT& source, VARTYPE type, VARIANT& converted, bool& owned);
    // Takes a scalar value (nothing to free) as the result.
    void Return(const VARIANT& value);

    const DispatchEntry& entry;
    bool put;
    std::vector<VARIANT> arguments;
    std::vector<bool> owned;
    VARIANT result;
};

// ---- Dialogs the container shows ------------------------------------------------------------

struct ModalDialog {
    UINT resourceId;
    std::wstring caption;
    std::vector<std::wstring> lines;
};

// The container side of a control: it runs the control's modal dialogs (the about box, the
// property pages) and returns when they are closed.
class ControlSite {
public:
    virtual ~ControlSite() = default;
    virtual void RunModalDialog(const ModalDialog& dialog) = 0;
};

// A property page: a dialog resource with a caption string. A COM object of its own (IUnknown
// only); releasing the last reference deletes it.
class COlePropertyPage : public IUnknown {
public:
    COlePropertyPage(UINT dialogId, UINT captionId);
    COlePropertyPage(const COlePropertyPage&) = delete;
    COlePropertyPage& operator=(const COlePropertyPage&) = delete;
    virtual ~COlePropertyPage();

    HRESULT QueryInterface(REFIID iid, void** object) override;
    ULONG AddRef() override { return ++references; }
    ULONG Release() override;

    // The dialog as the container shows it.
    virtual ModalDialog Describe() const;
    virtual void DoDataExchange() {}

protected:
    UINT dialogId;
    UINT captionId;

private:
    ULONG references = 0;
};

// ---- The control base class -----------------------------------------------------------------

// Flags a control answers from GetControlFlags.
enum ControlFlags : DWORD {
    fastBeginPaint = 0x1,
    clipPaintDC = 0x2,
    pointerInactive = 0x4,
    noFlickerActivate = 0x8,
    windowlessActivate = 0x10,
    canOptimizeDraw = 0x20,
};

// One reference count for the whole control; QueryInterface answers IUnknown, IDispatch, the
// control's dispatch interface, IConnectionPointContainer, the persistence interfaces,
// IOleInPlaceObject and whatever the derived class's interface map adds. Releasing the last
// reference deletes it.
//
// A control with references holds one more on itself for the length of every dispatch call
// and every message of its window: a container that releases its last reference inside an
// event frees the control when the outermost of those calls returns, never while one runs.
class COleControl : public IDispatch,
                    public IProvideClassInfo,
                    public IConnectionPointContainer,
                    public IPersistPropertyBag,
                    public IPersistStreamInit,
                    public IPersistStorage,
                    public IPersistMemory,
                    public IOleInPlaceObject {
public:
    COleControl();
    COleControl(const COleControl&) = delete;
    COleControl& operator=(const COleControl&) = delete;
    virtual ~COleControl();

    // IUnknown
    HRESULT QueryInterface(REFIID iid, void** object) override;
    ULONG AddRef() override;
    ULONG Release() override;
    ULONG ExternalAddRef() { return AddRef(); }
    ULONG ExternalRelease() { return Release(); }
    HRESULT ExternalQueryInterface(REFIID iid, void** object) {
        return QueryInterface(iid, object);
    }

    // IDispatch over the dispatch table. Unknown ids answer DISP_E_MEMBERNOTFOUND; an
    // exception out of a handler answers DISP_E_EXCEPTION with its text in the exception
    // information. The type information describes the table: a method per method entry, a
    // get and (when it has a handler) a put per property, with the entries' types, parameter
    // names and help texts; names are looked up through it. An argument may be named by the id
    // GetIDsOfNames gives its parameter (its position); a put's value by DISPID_PROPERTYPUT.
    HRESULT GetTypeInfoCount(UINT* count) override;
    HRESULT GetTypeInfo(UINT index, LCID locale, ITypeInfo** info) override;
    HRESULT GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID locale,
                          DISPID* ids) override;

    // IProvideClassInfo: the class, implementing the dispatch interface as its default and the
    // event interface (described from the event table) as its default source.
    HRESULT GetClassInfo(ITypeInfo** info) override;
    HRESULT Invoke(DISPID id, REFIID iid, LCID locale, WORD flags, DISPPARAMS* parameters,
                   VARIANT* result, EXCEPINFO* exception, UINT* argumentError) override;

    // IConnectionPointContainer: one connection point, for the event interface.
    HRESULT FindConnectionPoint(REFIID iid, IConnectionPoint** point) override;

    // Persistence: every form runs DoPropExchange. The stream form writes one record of the
    // exchanged properties (platform/internal/PropertyStream.h has its bytes) and reads exactly
    // that record; the memory form holds the same bytes and the storage form the same record in
    // its stream "Contents". Loading a stream, storage or memory reads and checks the whole
    // record and every property the exchange asks for before it changes any: a record of
    // another layout or version, cut short or malformed answers a failure and changes nothing.
    // Loading and InitNew clear the modified flag; a save clears it when asked (the storage
    // form when it saves into the storage it was loaded from).
    HRESULT GetClassID(CLSID* classId) override;
    HRESULT InitNew() override;
    HRESULT Load(IPropertyBag* bag, IErrorLog* log) override;
    HRESULT Save(IPropertyBag* bag, BOOL clearDirty, BOOL saveAll) override;
    HRESULT IsDirty() override;
    HRESULT Load(IStream* stream) override;
    HRESULT Save(IStream* stream, BOOL clearDirty) override;
    // The size of the record a save writes now.
    HRESULT GetSizeMax(ULARGE_INTEGER* size) override;
    HRESULT InitNew(IStorage* storage) override;
    HRESULT Load(IStorage* storage) override;
    HRESULT Save(IStorage* storage, BOOL sameAsLoad) override;
    HRESULT Load(const void* memory, ULONG size) override;
    // STG_E_MEDIUMFULL when the record does not fit in size bytes.
    HRESULT Save(void* memory, BOOL clearDirty, ULONG size) override;
    HRESULT GetSizeMax(ULONG* size) override;

    // In-place activation over CreateControlWindow, OnSetObjectRects and DestroyControlWindow.
    HRESULT InPlaceActivate(HWND parent, const RECT* position) override;
    HRESULT InPlaceDeactivate() override;
    HRESULT GetWindow(HWND* window) override;
    HRESULT SetObjectRects(const RECT* position, const RECT* clip) override;

    // Framework services.
    void SetInitialSize(int width, int height);
    BOOL GetControlSize(int* width, int* height) const;
    BOOL SetControlSize(int width, int height);
    // Asks for the control to be drawn again (with erase): the control's window, once it has
    // one, gets the rectangle (null: all of it) in its update region.
    void InvalidateControl(const RECT* rectangle = nullptr, BOOL erase = TRUE);
    // Clearing the flag also notes the persisted values held now as the saved ones.
    void SetModifiedFlag(BOOL modified = TRUE);
    BOOL IsModified() const { return modified ? TRUE : FALSE; }
    void SetControlSite(ControlSite* site) { this->site = site; }
    ControlSite* GetControlSite() const { return site; }
    // Shows the control's property pages through the site.
    virtual void OnProperties();
    virtual DWORD GetMiscStatus() const { return 0; }
    virtual DWORD GetControlFlags() const;

    virtual void DoPropExchange(CPropExchange* exchange);
    virtual void OnResetState();
    // For persisted values that change by other ways than a property put (a scroll, a load):
    // whether they differ from those noted when the modified flag was last cleared; IsDirty
    // answers S_OK then too.
    virtual bool PersistedValuesChanged() const { return false; }
    virtual void NotePersistedValues() {}

    // Fires an event of the event table to the advised sink, synchronously; dropped when no
    // sink is advised or the arguments do not fit the entry.
    void FireEvent(DISPID id, std::vector<ScopedVariant> arguments);

    const IID& GetDispatchIID() const { return dispatchIID; }
    const IID& GetEventIID() const { return eventIID; }

    // ---- The control's window
    // The class of every control's window, registered at the first call. A window of it made
    // with a control as its creation parameter belongs to that control.
    static LPCWSTR WindowClassName();
    // Creates the window as a child filling the parent's client area; WM_CREATE reaches
    // OnCreate. Null when creation failed or a window exists already.
    HWND CreateControlWindow(HWND parent);
    // The window while it is alive, else null.
    HWND GetSafeHwnd() const { return m_hWnd; }
    // Destroys the window; nothing happens without one.
    void DestroyControlWindow();
    // The container places the window: position and visible part, in the parent's client
    // coordinates. The base moves the window to the position.
    virtual BOOL OnSetObjectRects(const RECT* position, const RECT* clip);

protected:
    // The window procedure of the control's window: WM_CREATE, WM_PAINT (OnDraw with the client
    // rectangle and the rectangle to paint) and WM_DESTROY here; everything else to the default.
    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    // -1 refuses the window.
    virtual int OnCreate(CREATESTRUCTW* create);
    virtual void OnDraw(HDC dc, const RECT& bounds, const RECT& invalid);

    void InitializeIIDs(const IID* dispatch, const IID* events);

    virtual std::span<const DispatchEntry> GetDispatchMap() const = 0;
    virtual std::span<const EventEntry> GetEventMap() const = 0;
    virtual const CLSID& GetClassIdentifier() const = 0;
    virtual ControlTypeNames GetTypeNames() const { return {}; }
    // Interfaces the derived class adds; false when it has none for the id.
    virtual bool QueryInterfaceMap(REFIID, void**) { return false; }
    // Runs before every handler of the dispatch table.
    virtual void OnDispatchEntry(const DispatchEntry&, bool /*put*/) {}

    // The position rectangle the container gave last.
    RECT m_rcPos{0, 0, 0, 0};
    // The window offset of the last placement.
    POINT windowOffset{0, 0};

private:
    class EventConnection : public IConnectionPoint {
    public:
        explicit EventConnection(COleControl& owner) : owner(owner) {}
        HRESULT QueryInterface(REFIID iid, void** object) override;
        ULONG AddRef() override { return owner.AddRef(); }
        ULONG Release() override { return owner.Release(); }
        HRESULT GetConnectionInterface(IID* iid) override;
        HRESULT Advise(IUnknown* sink, DWORD* cookie) override;
        HRESULT Unadvise(DWORD cookie) override;

        IDispatch* sink = nullptr;

    private:
        COleControl& owner;
    };

    // A reference on the control for a scope, taken only when the control has references (a
    // control no container holds yet is not freed by its count).
    class ScopedSelfReference {
    public:
        explicit ScopedSelfReference(COleControl& control);
        ~ScopedSelfReference();
        ScopedSelfReference(const ScopedSelfReference&) = delete;
        ScopedSelfReference& operator=(const ScopedSelfReference&) = delete;

    private:
        COleControl* held = nullptr;
    };

    const DispatchEntry* FindEntry(DISPID id) const;
    // The class's description, made at the first use from the tables.
    const std::shared_ptr<const TypeDescription>& ClassDescription();
    const EventEntry* FindEvent(DISPID id) const;
    static LRESULT ControlWindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT Paint();

    HWND m_hWnd = nullptr;

    std::shared_ptr<const TypeDescription> classDescription;
    ULONG references = 0;
    bool modified = false;
    int extentWidth = 0;
    int extentHeight = 0;
    IID dispatchIID = IID_NULL;
    IID eventIID = IID_NULL;
    ControlSite* site = nullptr;
    EventConnection connection{*this};
};
