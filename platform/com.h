// In-process COM: result codes, GUIDs, BSTR, VARIANT and one-dimensional SAFEARRAY with the
// coercions automation needs, the interfaces an embedded control and its container exchange
// (IUnknown, IDispatch, class factories, one connection point, persistence in a property bag,
// a stream, a storage or memory, IObjectSafety), a property bag, a stream and a storage in
// memory that a container can hold, and the registration store that stands in for the system
// registry. Nothing is marshalled: every call is a direct call on the
// caller's thread.
#pragma once

#include "platform/types.h"

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

using HRESULT = std::int32_t;
using SCODE = HRESULT;
using DISPID = LONG;
using MEMBERID = DISPID;
using LCID = DWORD;
using VARTYPE = std::uint16_t;
using VARIANT_BOOL = std::int16_t;
using SHORT = std::int16_t;
using USHORT = std::uint16_t;
using FLOAT = float;
using DOUBLE = double;
using OLECHAR = wchar_t;
using LPOLESTR = OLECHAR*;
using LPCOLESTR = const OLECHAR*;
// A counted wide string: its length sits before the characters, which end with a 0.
using BSTR = OLECHAR*;

constexpr HRESULT MakeHresult(std::uint32_t bits) {
    return static_cast<HRESULT>(bits);
}
constexpr bool SUCCEEDED(HRESULT result) {
    return result >= 0;
}
constexpr bool FAILED(HRESULT result) {
    return result < 0;
}

inline constexpr HRESULT S_OK = 0;
inline constexpr HRESULT S_FALSE = 1;
inline constexpr HRESULT E_NOTIMPL = MakeHresult(0x80004001u);
inline constexpr HRESULT E_NOINTERFACE = MakeHresult(0x80004002u);
inline constexpr HRESULT E_POINTER = MakeHresult(0x80004003u);
inline constexpr HRESULT E_FAIL = MakeHresult(0x80004005u);
inline constexpr HRESULT E_UNEXPECTED = MakeHresult(0x8000FFFFu);
inline constexpr HRESULT E_ACCESSDENIED = MakeHresult(0x80070005u);
inline constexpr HRESULT E_OUTOFMEMORY = MakeHresult(0x8007000Eu);
inline constexpr HRESULT E_INVALIDARG = MakeHresult(0x80070057u);
inline constexpr HRESULT DISP_E_UNKNOWNINTERFACE = MakeHresult(0x80020001u);
inline constexpr HRESULT DISP_E_MEMBERNOTFOUND = MakeHresult(0x80020003u);
inline constexpr HRESULT DISP_E_PARAMNOTFOUND = MakeHresult(0x80020004u);
inline constexpr HRESULT DISP_E_TYPEMISMATCH = MakeHresult(0x80020005u);
inline constexpr HRESULT DISP_E_UNKNOWNNAME = MakeHresult(0x80020006u);
inline constexpr HRESULT DISP_E_NONAMEDARGS = MakeHresult(0x80020007u);
inline constexpr HRESULT DISP_E_BADVARTYPE = MakeHresult(0x80020008u);
inline constexpr HRESULT DISP_E_EXCEPTION = MakeHresult(0x80020009u);
inline constexpr HRESULT DISP_E_OVERFLOW = MakeHresult(0x8002000Au);
inline constexpr HRESULT DISP_E_BADINDEX = MakeHresult(0x8002000Bu);
inline constexpr HRESULT DISP_E_BADPARAMCOUNT = MakeHresult(0x8002000Eu);
inline constexpr HRESULT TYPE_E_WRONGTYPEKIND = MakeHresult(0x8002802Au);
inline constexpr HRESULT TYPE_E_ELEMENTNOTFOUND = MakeHresult(0x8002802Bu);
inline constexpr HRESULT CLASS_E_NOAGGREGATION = MakeHresult(0x80040110u);
inline constexpr HRESULT CLASS_E_CLASSNOTAVAILABLE = MakeHresult(0x80040111u);
inline constexpr HRESULT CONNECT_E_NOCONNECTION = MakeHresult(0x80040200u);
inline constexpr HRESULT CONNECT_E_ADVISELIMIT = MakeHresult(0x80040201u);
inline constexpr HRESULT SELFREG_E_TYPELIB = MakeHresult(0x80040200u);
inline constexpr HRESULT SELFREG_E_CLASS = MakeHresult(0x80040201u);
inline constexpr HRESULT STG_E_FILENOTFOUND = MakeHresult(0x80030002u);
inline constexpr HRESULT STG_E_INVALIDFUNCTION = MakeHresult(0x80030001u);
inline constexpr HRESULT STG_E_WRITEFAULT = MakeHresult(0x8003001Du);
inline constexpr HRESULT STG_E_READFAULT = MakeHresult(0x8003001Eu);
inline constexpr HRESULT STG_E_FILEALREADYEXISTS = MakeHresult(0x80030050u);
inline constexpr HRESULT STG_E_MEDIUMFULL = MakeHresult(0x80030070u);
inline constexpr HRESULT STG_E_INVALIDHEADER = MakeHresult(0x800300FBu);
inline constexpr HRESULT STG_E_CANTSAVE = MakeHresult(0x80030103u);
inline constexpr HRESULT STG_E_OLDFORMAT = MakeHresult(0x80030104u);
inline constexpr HRESULT STG_E_DOCFILECORRUPT = MakeHresult(0x80030109u);

// ---- GUIDs ----------------------------------------------------------------------------------

struct GUID {
    std::uint32_t Data1;
    std::uint16_t Data2;
    std::uint16_t Data3;
    std::uint8_t Data4[8];

    friend bool operator==(const GUID& a, const GUID& b) {
        if (a.Data1 != b.Data1 || a.Data2 != b.Data2 || a.Data3 != b.Data3)
            return false;
        for (int i = 0; i < 8; ++i)
            if (a.Data4[i] != b.Data4[i])
                return false;
        return true;
    }
};
using IID = GUID;
using CLSID = GUID;
using REFGUID = const GUID&;
using REFIID = const IID&;
using REFCLSID = const CLSID&;

inline constexpr GUID GUID_NULL{0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}};
inline constexpr IID IID_NULL = GUID_NULL;

// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}", upper-case hexadecimal.
std::wstring GuidToString(const GUID& guid);

inline constexpr IID IID_IUnknown{
    0x00000000, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
inline constexpr IID IID_IDispatch{
    0x00020400, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
inline constexpr IID IID_IClassFactory{
    0x00000001, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
inline constexpr IID IID_IStream{
    0x0000000C, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
inline constexpr IID IID_IStorage{
    0x0000000B, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
inline constexpr IID IID_IPersist{
    0x0000010C, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
inline constexpr IID IID_IPersistStorage{
    0x0000010A, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
inline constexpr IID IID_IPersistStreamInit{
    0x7FD52380, 0x4E07, 0x101B, {0xAE, 0x2D, 0x08, 0x00, 0x2B, 0x2E, 0xC7, 0x13}};
inline constexpr IID IID_IPersistMemory{
    0xBD1AE5E0, 0xA6AE, 0x11CE, {0xBD, 0x37, 0x50, 0x42, 0x00, 0xC1, 0x00, 0x00}};
inline constexpr IID IID_IPersistPropertyBag{
    0x37D84F60, 0x42CB, 0x11CE, {0x81, 0x35, 0x00, 0xAA, 0x00, 0x4B, 0xB8, 0x51}};
inline constexpr IID IID_IPropertyBag{
    0x55272A00, 0x42CB, 0x11CE, {0x81, 0x35, 0x00, 0xAA, 0x00, 0x4B, 0xB8, 0x51}};
inline constexpr IID IID_IConnectionPointContainer{
    0xB196B284, 0xBAB4, 0x101A, {0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07}};
inline constexpr IID IID_IConnectionPoint{
    0xB196B286, 0xBAB4, 0x101A, {0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07}};
inline constexpr IID IID_IOleInPlaceObject{
    0x00000113, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
inline constexpr IID IID_IObjectSafety{
    0xCB5BDC81, 0x93C1, 0x11CF, {0x8F, 0x20, 0x00, 0x80, 0x5F, 0x2C, 0xD0, 0x64}};
inline constexpr IID IID_ITypeInfo{
    0x00020401, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
inline constexpr IID IID_IProvideClassInfo{
    0xB196B283, 0xBAB4, 0x101A, {0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07}};

// ---- BSTR -----------------------------------------------------------------------------------

// A null BSTR and an empty one differ: the null one is "no string", the empty one has length
// 0. Every function accepts a null BSTR.
BSTR SysAllocString(const OLECHAR* text);
// The length in characters; the characters are copied when text is not null, else zeroed.
// Null when the length cannot be allocated.
BSTR SysAllocStringLen(const OLECHAR* text, UINT length);
void SysFreeString(BSTR text);
UINT SysStringLen(BSTR text);

// The BSTR's text; empty for a null BSTR.
std::wstring BstrToString(BSTR text);
// Frees the string the target holds, then stores a new copy of text: the way a by-reference
// string argument is written. E_POINTER for a null target.
HRESULT ReplaceBstr(BSTR* target, std::wstring_view text);

// ---- VARIANT and SAFEARRAY ------------------------------------------------------------------

enum VARENUM : VARTYPE {
    VT_EMPTY = 0,
    VT_NULL = 1,
    VT_I2 = 2,
    VT_I4 = 3,
    VT_R4 = 4,
    VT_R8 = 5,
    VT_BSTR = 8,
    VT_DISPATCH = 9,
    VT_ERROR = 10,
    VT_BOOL = 11,
    VT_VARIANT = 12,
    VT_UNKNOWN = 13,
    VT_UI1 = 17,
    VT_UI4 = 19,
    // Only in type descriptions: no value, a pointer to, a safe array of (the type lptdesc
    // points at).
    VT_VOID = 24,
    VT_PTR = 26,
    VT_SAFEARRAY = 27,
    VT_ARRAY = 0x2000,
    VT_BYREF = 0x4000,
    VT_TYPEMASK = 0x0FFF,
};

inline constexpr VARIANT_BOOL VARIANT_TRUE = -1;
inline constexpr VARIANT_BOOL VARIANT_FALSE = 0;

struct SAFEARRAYBOUND {
    ULONG cElements;
    LONG lLbound;
};

// One-dimensional array of fixed-size elements (VT_UI1, VT_I2, VT_I4, VT_UI4, VT_R4, VT_R8).
struct SAFEARRAY {
    VARTYPE vt;
    ULONG cbElements;
    ULONG cLocks;
    SAFEARRAYBOUND bound;
    void* pvData;
};

struct IUnknown;
struct IDispatch;

struct VARIANT {
    VARTYPE vt;
    union {
        BYTE bVal;
        SHORT iVal;
        LONG lVal;
        ULONG ulVal;
        FLOAT fltVal;
        DOUBLE dblVal;
        VARIANT_BOOL boolVal;
        BSTR bstrVal;
        SAFEARRAY* parray;
        IUnknown* punkVal;
        IDispatch* pdispVal;
        SHORT* piVal;
        LONG* plVal;
        ULONG* pulVal;
        DOUBLE* pdblVal;
        VARIANT_BOOL* pboolVal;
        BSTR* pbstrVal;
        SAFEARRAY** pparray;
        VARIANT* pvarVal;
        void* byref;
    };
};
using VARIANTARG = VARIANT;

void VariantInit(VARIANT* value);
// Frees what the variant owns (a string, an array, a reference to an object); by-reference
// values own nothing. The variant becomes VT_EMPTY.
HRESULT VariantClear(VARIANT* value);
// A deep copy: strings and arrays are duplicated, objects referenced once more.
HRESULT VariantCopy(VARIANT* target, const VARIANT* source);
// Coerces a value (by reference values are read through) to VT_I2, VT_I4, VT_UI4, VT_UI1,
// VT_R4, VT_R8, VT_BOOL or VT_BSTR. Numbers round half to even and answer DISP_E_OVERFLOW out
// of range; VT_EMPTY gives 0 or an empty text; a text is parsed as a number ("True"/"False"
// also for VT_BOOL); anything else answers DISP_E_TYPEMISMATCH. target may equal source.
HRESULT VariantChangeType(VARIANT* target, const VARIANT* source, USHORT flags, VARTYPE type);

// Null when the type has no fixed element size or the size overflows.
SAFEARRAY* SafeArrayCreateVector(VARTYPE type, LONG lowerBound, ULONG count);
HRESULT SafeArrayDestroy(SAFEARRAY* array);
UINT SafeArrayGetDim(SAFEARRAY* array);
HRESULT SafeArrayGetLBound(SAFEARRAY* array, UINT dimension, LONG* bound);
HRESULT SafeArrayGetUBound(SAFEARRAY* array, UINT dimension, LONG* bound);
HRESULT SafeArrayGetVartype(SAFEARRAY* array, VARTYPE* type);
HRESULT SafeArrayAccessData(SAFEARRAY* array, void** data);
HRESULT SafeArrayUnaccessData(SAFEARRAY* array);
HRESULT SafeArrayCopy(SAFEARRAY* source, SAFEARRAY** copy);

// A VARIANT that clears itself; the value types a control's container passes.
class ScopedVariant : public VARIANT {
public:
    ScopedVariant() { VariantInit(this); }
    ScopedVariant(const ScopedVariant& other);
    ScopedVariant& operator=(const ScopedVariant& other);
    ~ScopedVariant() { VariantClear(this); }

    static ScopedVariant I2(SHORT value);
    static ScopedVariant I4(LONG value);
    static ScopedVariant UI4(ULONG value);
    static ScopedVariant R4(FLOAT value);
    static ScopedVariant R8(DOUBLE value);
    static ScopedVariant Bool(bool value);
    static ScopedVariant Text(std::wstring_view value);
    // A by-reference value pointing at the caller's storage.
    template <class T> static ScopedVariant Ref(VARTYPE type, T* target) {
        ScopedVariant v;
        v.vt = static_cast<VARTYPE>(VT_BYREF | type);
        v.byref = static_cast<void*>(target);
        return v;
    }
    // Takes the array; the element type joins VT_ARRAY.
    static ScopedVariant Array(SAFEARRAY* array);
};

// ---- Interfaces -----------------------------------------------------------------------------

inline constexpr WORD DISPATCH_METHOD = 0x1;
inline constexpr WORD DISPATCH_PROPERTYGET = 0x2;
inline constexpr WORD DISPATCH_PROPERTYPUT = 0x4;
inline constexpr WORD DISPATCH_PROPERTYPUTREF = 0x8;
inline constexpr DISPID DISPID_UNKNOWN = -1;
inline constexpr DISPID DISPID_VALUE = 0;
inline constexpr DISPID DISPID_PROPERTYPUT = -3;
inline constexpr DISPID DISPID_ABOUTBOX = -552;

struct DISPPARAMS {
    VARIANTARG* rgvarg; // the arguments, last one first
    DISPID* rgdispidNamedArgs;
    UINT cArgs;
    UINT cNamedArgs;
};

struct EXCEPINFO {
    WORD wCode;
    BSTR bstrSource;
    BSTR bstrDescription;
    SCODE scode;
};

struct IUnknown {
    virtual HRESULT QueryInterface(REFIID iid, void** object) = 0;
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;

protected:
    ~IUnknown() = default;
};

struct ITypeInfo;

struct IDispatch : IUnknown {
    // 1 when the object describes its members through GetTypeInfo, else 0.
    virtual HRESULT GetTypeInfoCount(UINT* count) = 0;
    // The description of the members; index 0 only (DISP_E_BADINDEX otherwise). The caller
    // releases it.
    virtual HRESULT GetTypeInfo(UINT index, LCID locale, ITypeInfo** info) = 0;
    virtual HRESULT GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID locale,
                                  DISPID* ids) = 0;
    virtual HRESULT Invoke(DISPID id, REFIID iid, LCID locale, WORD flags, DISPPARAMS* parameters,
                           VARIANT* result, EXCEPINFO* exception, UINT* argumentError) = 0;

protected:
    ~IDispatch() = default;
};

struct IClassFactory : IUnknown {
    virtual HRESULT CreateInstance(IUnknown* outer, REFIID iid, void** object) = 0;
    virtual HRESULT LockServer(BOOL lock) = 0;

protected:
    ~IClassFactory() = default;
};

struct IConnectionPoint : IUnknown {
    virtual HRESULT GetConnectionInterface(IID* iid) = 0;
    // The sink must answer the connection's interface or IDispatch.
    virtual HRESULT Advise(IUnknown* sink, DWORD* cookie) = 0;
    virtual HRESULT Unadvise(DWORD cookie) = 0;

protected:
    ~IConnectionPoint() = default;
};

struct IConnectionPointContainer : IUnknown {
    virtual HRESULT FindConnectionPoint(REFIID iid, IConnectionPoint** point) = 0;

protected:
    ~IConnectionPointContainer() = default;
};

struct IErrorLog;

// ---- Streams and storages -------------------------------------------------------------------

struct LARGE_INTEGER {
    LONGLONG QuadPart;
};
struct ULARGE_INTEGER {
    ULONGLONG QuadPart;
};

inline constexpr DWORD STREAM_SEEK_SET = 0;
inline constexpr DWORD STREAM_SEEK_CUR = 1;
inline constexpr DWORD STREAM_SEEK_END = 2;

inline constexpr DWORD STGM_READ = 0x0;
inline constexpr DWORD STGM_READWRITE = 0x2;
inline constexpr DWORD STGM_SHARE_EXCLUSIVE = 0x10;
inline constexpr DWORD STGM_CREATE = 0x1000;

// Bytes with a seek pointer.
struct IStream : IUnknown {
    // Up to count bytes from the seek pointer, which moves past them; fewer (S_OK) at the end.
    // read may be null.
    virtual HRESULT Read(void* buffer, ULONG count, ULONG* read) = 0;
    // count bytes at the seek pointer, which moves past them; the stream grows as needed.
    // written may be null.
    virtual HRESULT Write(const void* buffer, ULONG count, ULONG* written) = 0;
    // Moves the seek pointer by move from the start, the pointer or the end (STREAM_SEEK_...);
    // STG_E_INVALIDFUNCTION before the start. position (may be null) receives the new one.
    virtual HRESULT Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* position) = 0;

protected:
    ~IStream() = default;
};

// Named streams.
struct IStorage : IUnknown {
    // A new, empty stream of the name; with STGM_CREATE it replaces one of that name, without
    // it such a name answers STG_E_FILEALREADYEXISTS. The reserved values must be 0.
    virtual HRESULT CreateStream(LPCOLESTR name, DWORD mode, DWORD reserved1, DWORD reserved2,
                                 IStream** stream) = 0;
    // The stream of the name, its seek pointer at the start; STG_E_FILENOTFOUND without one.
    virtual HRESULT OpenStream(LPCOLESTR name, void* reserved1, DWORD mode, DWORD reserved2,
                               IStream** stream) = 0;

protected:
    ~IStorage() = default;
};

// An empty stream in memory, or an empty storage of streams in memory, with one reference for
// the caller; releasing the last reference frees it.
HRESULT CreateMemoryStream(IStream** stream);
HRESULT CreateMemoryStorage(IStorage** storage);

struct IPropertyBag : IUnknown {
    // The stored value coerced to value->vt unless that is VT_EMPTY; E_INVALIDARG when the
    // bag has no such name.
    virtual HRESULT Read(LPCOLESTR name, VARIANT* value, IErrorLog* log) = 0;
    virtual HRESULT Write(LPCOLESTR name, VARIANT* value) = 0;

protected:
    ~IPropertyBag() = default;
};

struct IPersist : IUnknown {
    virtual HRESULT GetClassID(CLSID* classId) = 0;

protected:
    ~IPersist() = default;
};

struct IPersistPropertyBag : IPersist {
    virtual HRESULT InitNew() = 0;
    virtual HRESULT Load(IPropertyBag* bag, IErrorLog* log) = 0;
    virtual HRESULT Save(IPropertyBag* bag, BOOL clearDirty, BOOL saveAll) = 0;

protected:
    ~IPersistPropertyBag() = default;
};

struct IPersistStreamInit : IPersist {
    virtual HRESULT IsDirty() = 0;
    virtual HRESULT Load(IStream* stream) = 0;
    virtual HRESULT Save(IStream* stream, BOOL clearDirty) = 0;
    virtual HRESULT GetSizeMax(ULARGE_INTEGER* size) = 0;
    virtual HRESULT InitNew() = 0;

protected:
    ~IPersistStreamInit() = default;
};

struct IPersistStorage : IPersist {
    virtual HRESULT IsDirty() = 0;
    virtual HRESULT InitNew(IStorage* storage) = 0;
    virtual HRESULT Load(IStorage* storage) = 0;
    virtual HRESULT Save(IStorage* storage, BOOL sameAsLoad) = 0;

protected:
    ~IPersistStorage() = default;
};

struct IPersistMemory : IPersist {
    virtual HRESULT IsDirty() = 0;
    virtual HRESULT Load(const void* memory, ULONG size) = 0;
    virtual HRESULT Save(void* memory, BOOL clearDirty, ULONG size) = 0;
    virtual HRESULT GetSizeMax(ULONG* size) = 0;
    virtual HRESULT InitNew() = 0;

protected:
    ~IPersistMemory() = default;
};

inline constexpr DWORD INTERFACESAFE_FOR_UNTRUSTED_CALLER = 0x1;
inline constexpr DWORD INTERFACESAFE_FOR_UNTRUSTED_DATA = 0x2;

struct IObjectSafety : IUnknown {
    virtual HRESULT GetInterfaceSafetyOptions(REFIID iid, DWORD* supported, DWORD* enabled) = 0;
    virtual HRESULT SetInterfaceSafetyOptions(REFIID iid, DWORD mask, DWORD enabled) = 0;

protected:
    ~IObjectSafety() = default;
};

// ---- Type information -----------------------------------------------------------------------

using HREFTYPE = DWORD;
inline constexpr MEMBERID MEMBERID_NIL = DISPID_UNKNOWN;

enum TYPEKIND { TKIND_DISPATCH = 4, TKIND_COCLASS = 5 };
enum FUNCKIND { FUNC_DISPATCH = 4 };
enum INVOKEKIND { INVOKE_FUNC = 1, INVOKE_PROPERTYGET = 2, INVOKE_PROPERTYPUT = 4 };
enum CALLCONV { CC_STDCALL = 4 };

inline constexpr WORD TYPEFLAG_FCANCREATE = 0x2;
inline constexpr WORD TYPEFLAG_FCONTROL = 0x20;
inline constexpr WORD TYPEFLAG_FDISPATCHABLE = 0x1000;
inline constexpr USHORT PARAMFLAG_FIN = 0x1;
inline constexpr USHORT PARAMFLAG_FOUT = 0x2;
inline constexpr int IMPLTYPEFLAG_FDEFAULT = 0x1;
inline constexpr int IMPLTYPEFLAG_FSOURCE = 0x2;

// A type: vt, or for VT_PTR and VT_SAFEARRAY the type lptdesc points at.
struct TYPEDESC {
    TYPEDESC* lptdesc;
    VARTYPE vt;
};

struct PARAMDESC {
    void* pparamdescex;
    USHORT wParamFlags;
};

struct ELEMDESC {
    TYPEDESC tdesc;
    PARAMDESC paramdesc;
};

// One function of a dispatch interface: a method, a property's get or its put.
struct FUNCDESC {
    MEMBERID memid;
    SCODE* lprgscode;
    ELEMDESC* lprgelemdescParam; // cParams entries
    FUNCKIND funckind;
    INVOKEKIND invkind;
    CALLCONV callconv;
    SHORT cParams;
    SHORT cParamsOpt;
    SHORT oVft;
    SHORT cScodes;
    ELEMDESC elemdescFunc; // the result; VT_VOID for none
    WORD wFuncFlags;
};

struct TYPEATTR {
    GUID guid;
    LCID lcid;
    MEMBERID memidConstructor;
    MEMBERID memidDestructor;
    ULONG cbSizeInstance;
    TYPEKIND typekind;
    WORD cFuncs;
    WORD cVars;
    WORD cImplTypes;
    WORD cbSizeVft;
    WORD cbAlignment;
    WORD wTypeFlags;
    WORD wMajorVerNum;
    WORD wMinorVerNum;
};

// The description of a dispatch interface (its functions) or of a class (the interfaces it
// implements). Members are found by id; the type itself by MEMBERID_NIL where a call names one.
struct ITypeInfo : IUnknown {
    // Released with ReleaseTypeAttr.
    virtual HRESULT GetTypeAttr(TYPEATTR** attributes) = 0;
    virtual void ReleaseTypeAttr(TYPEATTR* attributes) = 0;
    // The function of the index (0 to cFuncs - 1); released with ReleaseFuncDesc.
    virtual HRESULT GetFuncDesc(UINT index, FUNCDESC** function) = 0;
    virtual void ReleaseFuncDesc(FUNCDESC* function) = 0;
    // The member's name, then its parameters' names (a property put's value is unnamed), at
    // most maxNames of them; the caller frees each.
    virtual HRESULT GetNames(MEMBERID id, BSTR* names, UINT maxNames, UINT* count) = 0;
    // The member's (MEMBERID_NIL: the type's) name, help text, help context and help file;
    // each out pointer may be null.
    virtual HRESULT GetDocumentation(MEMBERID id, BSTR* name, BSTR* help, DWORD* helpContext,
                                     BSTR* helpFile) = 0;
    // names[0] a member (without regard to case), the others its parameters: their ids are
    // their positions. DISP_E_UNKNOWNNAME, with MEMBERID_NIL for each name not found.
    virtual HRESULT GetIDsOfNames(LPOLESTR* names, UINT count, MEMBERID* ids) = 0;
    // Calls the member on the instance, an IDispatch of the described interface.
    virtual HRESULT Invoke(void* instance, MEMBERID id, WORD flags, DISPPARAMS* parameters,
                           VARIANT* result, EXCEPINFO* exception, UINT* argumentError) = 0;
    // A class's implemented interfaces: their handles, flags and descriptions.
    virtual HRESULT GetRefTypeOfImplType(UINT index, HREFTYPE* handle) = 0;
    virtual HRESULT GetImplTypeFlags(UINT index, int* flags) = 0;
    virtual HRESULT GetRefTypeInfo(HREFTYPE handle, ITypeInfo** info) = 0;

protected:
    ~ITypeInfo() = default;
};

// The class of an object, for a container that looks for its event interface.
struct IProvideClassInfo : IUnknown {
    virtual HRESULT GetClassInfo(ITypeInfo** info) = 0;

protected:
    ~IProvideClassInfo() = default;
};

// What a type information describes, built by its owner (the control framework from its
// dispatch and event tables).
struct TypeMemberDescription {
    MEMBERID id;
    std::wstring name;
    INVOKEKIND kind;
    VARTYPE result;                  // VT_EMPTY: none
    std::vector<VARTYPE> parameters; // as the dispatch table converts them
    std::vector<std::wstring> parameterNames;
    std::wstring help;
};

struct TypeDescription;

struct ImplementedType {
    std::shared_ptr<const TypeDescription> type;
    int flags; // IMPLTYPEFLAG_...
};

struct TypeDescription {
    GUID guid;
    TYPEKIND kind;
    std::wstring name;
    std::wstring help;
    WORD majorVersion;
    WORD minorVersion;
    WORD flags;                                   // TYPEFLAG_...
    std::vector<TypeMemberDescription> functions; // a dispatch interface's, in order
    std::vector<ImplementedType> implemented;     // a class's
};

// The ids of a member name (names[0]) and of its parameters' names (the others) in the
// description, as ITypeInfo::GetIDsOfNames answers them.
HRESULT FindIdsOfNames(const TypeDescription& type, LPOLESTR* names, UINT count, MEMBERID* ids);

// A new type information over the description, with one reference for the caller.
ITypeInfo* MakeTypeInfo(std::shared_ptr<const TypeDescription> type);

// ---- In-place activation ---------------------------------------------------------------------

struct HWND__;
using HWND = HWND__*;

// The container shows a control's window in a window of its own. Positions are rectangles in
// the parent's client coordinates.
struct IOleInPlaceObject : IUnknown {
    // Creates the control's window as a visible child of the parent, placed at the position.
    // E_UNEXPECTED when the control has a window already, E_FAIL when creation failed.
    virtual HRESULT InPlaceActivate(HWND parent, const RECT* position) = 0;
    // Destroys the control's window; S_OK without one.
    virtual HRESULT InPlaceDeactivate() = 0;
    // The control's window; E_FAIL without one.
    virtual HRESULT GetWindow(HWND* window) = 0;
    // The position and the part of it that may be seen (null: all of it).
    virtual HRESULT SetObjectRects(const RECT* position, const RECT* clip) = 0;

protected:
    ~IOleInPlaceObject() = default;
};

// ---- A container's event sink ------------------------------------------------------------

// The IDispatch a container advises to receive a control's events: it answers IUnknown and
// IDispatch, offers no type information and no names; the container's Invoke is the event.
// Owned by its holder, which outlives the advice: the count is kept but never deletes the sink.
class EventSinkBase : public IDispatch {
public:
    HRESULT QueryInterface(REFIID iid, void** object) override;
    ULONG AddRef() override { return ++references; }
    ULONG Release() override { return --references; }
    HRESULT GetTypeInfoCount(UINT* count) override;
    HRESULT GetTypeInfo(UINT index, LCID locale, ITypeInfo** info) override;
    HRESULT GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID locale,
                          DISPID* ids) override;

    ULONG References() const { return references; }

protected:
    EventSinkBase() = default;
    ~EventSinkBase() = default;

private:
    ULONG references = 0;
};

// ---- A container's property bag -------------------------------------------------------------

// Names to values, names compared without regard to case (as containers' parameter lists do).
// Owned by its holder: the reference count is kept but never deletes the bag.
class PropertyBag final : public IPropertyBag {
public:
    PropertyBag() = default;
    PropertyBag(const PropertyBag&) = delete;
    PropertyBag& operator=(const PropertyBag&) = delete;
    virtual ~PropertyBag() = default;

    HRESULT QueryInterface(REFIID iid, void** object) override;
    ULONG AddRef() override { return ++references; }
    ULONG Release() override { return references > 0 ? --references : 0; }
    HRESULT Read(LPCOLESTR name, VARIANT* value, IErrorLog* log) override;
    HRESULT Write(LPCOLESTR name, VARIANT* value) override;

    // Null when the name is not in the bag.
    const VARIANT* Find(std::wstring_view name) const;
    void Set(std::wstring_view name, const VARIANT& value);
    std::size_t Size() const { return values.size(); }
    // Each name and value, in the order of the names.
    template <class Visit> void ForEach(Visit visit) const {
        for (const auto& [name, value] : values)
            visit(name, static_cast<const VARIANT&>(value));
    }

private:
    struct NoCaseLess {
        bool operator()(const std::wstring& a, const std::wstring& b) const;
    };
    std::map<std::wstring, ScopedVariant, NoCaseLess> values;
    ULONG references = 0;
};

// ---- The registration store -----------------------------------------------------------------

// The registry of the process: keys by path ("CLSID\{...}\InprocServer32"), each with named
// text values ("" is the key's default value). Safe to use from any thread.
class RegistrationStore {
public:
    void SetValue(const std::wstring& key, const std::wstring& name, const std::wstring& value);
    std::optional<std::wstring> GetValue(const std::wstring& key,
                                         const std::wstring& name = L"") const;
    bool HasKey(const std::wstring& key) const;
    // Removes the key and every key below it.
    void DeleteTree(const std::wstring& key);
    std::size_t KeyCount() const;
    void Clear();

private:
    mutable std::mutex lock;
    std::map<std::wstring, std::map<std::wstring, std::wstring>> keys;
};

RegistrationStore& ProcessRegistrationStore();
