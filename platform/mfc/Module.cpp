// The module object, its attach and detach, the lock count, the class factories and the
// library exports behind them.
#include "platform/mfc.h"

#include <atomic>
#include <mutex>
#include <new>

namespace {

// Set by the newest module constructed and cleared only by that same module's destructor; every
// lookup of the current module goes through it.
std::atomic<COleControlModule*> theModule{nullptr};
// Counts outstanding locks from live controls, property pages and LockServer calls;
// AfxDllCanUnloadNow reports unloadable only when it is zero.
std::atomic<LONG> lockCount{0};

// Guarded by its mutex: attempted records that InitInstance has been tried, and attached records
// that the try succeeded and no detach has followed.
struct AttachState {
    std::mutex lock;
    bool attempted = false;
    bool attached = false;
};

AttachState& Attach() {
    // A function-local static is built on first use, so the state exists whenever the first caller
    // reaches it, whatever the order of static initialization.
    static AttachState state;
    return state;
}

std::vector<COleObjectFactory*>& Factories() {
    // Built on first use like the attach state, so a factory constructed during static
    // initialization still finds the list ready.
    static std::vector<COleObjectFactory*> factories;
    return factories;
}

} // namespace

COleControlModule::COleControlModule(const wchar_t* moduleName)
    : m_hInstance(reinterpret_cast<HINSTANCE>(this)), moduleName(moduleName != nullptr ? moduleName : L"") {
    theModule.store(this);
}

COleControlModule::~COleControlModule() {
    COleControlModule* self = this;
    // Clears the pointer only when it still names this module, so destroying an older module
    // leaves a newer one registered.
    theModule.compare_exchange_strong(self, nullptr);
}

BOOL COleControlModule::InitInstance() {
    return TRUE;
}

int COleControlModule::ExitInstance() {
    return 0;
}

COleControlModule* AfxGetModule() {
    return theModule.load();
}

HINSTANCE AfxGetInstanceHandle() {
    COleControlModule* module = AfxGetModule();
    return module == nullptr ? nullptr : module->m_hInstance;
}

namespace platform {

// Runs InitInstance at most once per process, and later calls return the cached outcome. After
// DetachModule the cached outcome is false, and because attempted stays set, attaching is never
// retried.
bool AttachModule() {
    AttachState& state = Attach();
    std::lock_guard<std::mutex> guard(state.lock);
    if (!state.attempted) {
        state.attempted = true;
        COleControlModule* module = AfxGetModule();
        state.attached = module != nullptr && module->InitInstance() != FALSE;
    }
    return state.attached;
}

void DetachModule() {
    AttachState& state = Attach();
    std::lock_guard<std::mutex> guard(state.lock);
    // Without a successful attach there is nothing to undo, so ExitInstance runs only after
    // InitInstance succeeded, and only once.
    if (!state.attached)
        return;
    state.attached = false;
    if (COleControlModule* module = AfxGetModule())
        module->ExitInstance();
}

} // namespace platform

void AfxOleLockApp() {
    ++lockCount;
}

void AfxOleUnlockApp() {
    --lockCount;
}

LONG AfxOleLockCount() {
    return lockCount.load();
}

COleObjectFactory::COleObjectFactory(REFCLSID classId, Creator create, BOOL, LPCWSTR progId)
    : classId(classId), create(create), progId(progId) {
    // Registration order is the order in which UpdateRegistryAll visits factories and Find
    // searches them; with duplicate class ids the first registered factory wins.
    Factories().push_back(this);
}

COleObjectFactory::~COleObjectFactory() {
    auto& factories = Factories();
    // Removing the pointer keeps Find and UpdateRegistryAll from reaching a destroyed factory.
    std::erase(factories, this);
}

HRESULT COleObjectFactory::QueryInterface(REFIID iid, void** object) {
    if (object == nullptr)
        return E_POINTER;
    *object = nullptr;
    if (!(iid == IID_IUnknown) && !(iid == IID_IClassFactory))
        return E_NOINTERFACE;
    *object = static_cast<IClassFactory*>(this);
    AddRef();
    return S_OK;
}

ULONG COleObjectFactory::AddRef() {
    return ++references;
}

ULONG COleObjectFactory::Release() {
    // The count never drops below zero, and reaching zero does not delete the factory.
    return references > 0 ? --references : 0;
}

HRESULT COleObjectFactory::CreateInstance(IUnknown* outer, REFIID iid, void** object) {
    if (object == nullptr)
        return E_POINTER;
    *object = nullptr;
    // Aggregation is refused: any non-null outer gives CLASS_E_NOAGGREGATION.
    if (outer != nullptr)
        return CLASS_E_NOAGGREGATION;
    IUnknown* made = nullptr;
    try {
        // Exceptions from the creator become HRESULTs: bad_alloc maps to E_OUTOFMEMORY and
        // anything else to E_FAIL. A null result also counts as out of memory.
        made = create();
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    } catch (...) {
        return E_FAIL;
    }
    if (made == nullptr)
        return E_OUTOFMEMORY;
    // Holds the new object while it is asked for the interface; frees it when refused.
    made->AddRef();
    HRESULT result = made->QueryInterface(iid, object);
    made->Release();
    return result;
}

HRESULT COleObjectFactory::LockServer(BOOL lock) {
    if (lock)
        AfxOleLockApp();
    else
        AfxOleUnlockApp();
    return S_OK;
}

BOOL COleObjectFactory::UpdateRegistry(BOOL) {
    return TRUE;
}

BOOL COleObjectFactory::UpdateRegistryAll(BOOL registering) {
    // Stops at the first factory whose UpdateRegistry fails, so later factories are not visited.
    for (COleObjectFactory* factory : Factories())
        if (!factory->UpdateRegistry(registering))
            return FALSE;
    return TRUE;
}

COleObjectFactory* COleObjectFactory::Find(REFCLSID classId) {
    for (COleObjectFactory* factory : Factories())
        if (factory->classId == classId)
            return factory;
    return nullptr;
}

HRESULT AfxDllGetClassObject(REFCLSID classId, REFIID iid, void** object) {
    if (object == nullptr)
        return E_POINTER;
    *object = nullptr;
    // The module is attached lazily on the first class-object request. With no module, or after a
    // failed InitInstance, every request fails with E_FAIL.
    if (!platform::AttachModule())
        return E_FAIL;
    COleObjectFactory* factory = COleObjectFactory::Find(classId);
    if (factory == nullptr)
        return CLASS_E_CLASSNOTAVAILABLE;
    return factory->QueryInterface(iid, object);
}

HRESULT AfxDllCanUnloadNow() {
    // S_FALSE while any lock is outstanding, S_OK at zero.
    return AfxOleLockCount() == 0 ? S_OK : S_FALSE;
}
