// Type information over a TypeDescription: the functions of a dispatch interface with their
// ids, kinds, parameter and result types, names and help texts, and the interfaces of a class.
// Descriptions handed out (TYPEATTR, FUNCDESC) stay owned by the type information until they
// are released through it.
#include "platform/com.h"

#include "platform/internal/ComObject.h"

#include <cwctype>
#include <map>
#include <set>

namespace {

// Compares a zero-terminated name with a stored one, folding each character with towlower. The two
// are equal only when both end together, so L"coun" against "Count" fails at i == 4 because the
// stored name has a fifth character.
bool NamesEqual(const wchar_t* a, const std::wstring& b) {
    std::size_t i = 0;
    for (; a[i] != 0 && i < b.size(); ++i)
        if (std::towlower(a[i]) != std::towlower(b[i]))
            return false;
    return a[i] == 0 && i == b.size();
}

// The first function of the id: for a property its get.
const TypeMemberDescription* FindFunction(const TypeDescription& type, MEMBERID id) {
    for (const TypeMemberDescription& function : type.functions)
        if (function.id == id)
            return &function;
    return nullptr;
}

// Searches linearly in declaration order with NamesEqual, so among names that differ only in case
// the earlier function wins. name must not be null.
const TypeMemberDescription* FindFunction(const TypeDescription& type, const wchar_t* name) {
    for (const TypeMemberDescription& function : type.functions)
        if (NamesEqual(name, function.name))
            return &function;
    return nullptr;
}

// Stores a copy of the text, or leaves a null target alone.
void Answer(BSTR* target, const std::wstring& text) {
    if (target != nullptr)
        *target = SysAllocString(text.c_str());
}

// One FUNCDESC with the storage its pointers refer to.
struct FunctionBlock {
    FUNCDESC function{};
    // Holds one ELEMDESC per parameter. The FUNCDESC's parameter pointer refers to this vector's
    // data, so it must not be resized after GetFuncDesc fills it.
    std::vector<ELEMDESC> parameters;
    std::vector<TYPEDESC> pointedTypes; // sized up front: parameters point into it
};

// Serves ITypeInfo over a shared TypeDescription. Every TYPEATTR and FUNCDESC it hands out is
// tracked in typeAttributes or functionBlocks and is freed on release or in the destructor. The
// destructor is private, so code outside the class can neither delete the object nor make one on
// the stack.
class TypeInfo final : public platform::internal::ComObject<ITypeInfo> {
public:
    explicit TypeInfo(std::shared_ptr<const TypeDescription> type)
        : ComObject(IID_ITypeInfo), type(std::move(type)) {}

    HRESULT GetTypeAttr(TYPEATTR** attributes) override;
    // Frees only a pointer this object handed out and still tracks. A second release or a foreign
    // pointer erases nothing and is ignored.
    void ReleaseTypeAttr(TYPEATTR* attributes) override {
        if (attributes != nullptr && typeAttributes.erase(attributes) == 1)
            delete attributes;
    }
    HRESULT GetFuncDesc(UINT index, FUNCDESC** function) override;
    // The pointer is the key of its FunctionBlock, so erasing it destroys the block along with its
    // parameter and pointed-type storage. An unknown pointer erases nothing.
    void ReleaseFuncDesc(FUNCDESC* function) override { functionBlocks.erase(function); }
    HRESULT GetNames(MEMBERID id, BSTR* names, UINT maxNames, UINT* count) override;
    HRESULT GetDocumentation(MEMBERID id, BSTR* name, BSTR* help, DWORD* helpContext,
                             BSTR* helpFile) override;
    HRESULT GetIDsOfNames(LPOLESTR* names, UINT count, MEMBERID* ids) override {
        return FindIdsOfNames(*type, names, count, ids);
    }
    HRESULT Invoke(void* instance, MEMBERID id, WORD flags, DISPPARAMS* parameters, VARIANT* result,
                   EXCEPINFO* exception, UINT* argumentError) override;
    HRESULT GetRefTypeOfImplType(UINT index, HREFTYPE* handle) override;
    HRESULT GetImplTypeFlags(UINT index, int* flags) override;
    HRESULT GetRefTypeInfo(HREFTYPE handle, ITypeInfo** info) override;

private:
    // Attributes that were never released are freed here; function blocks go with the map's
    // unique_ptrs.
    ~TypeInfo() override {
        for (TYPEATTR* attributes : typeAttributes)
            delete attributes;
    }

    std::shared_ptr<const TypeDescription> type;
    std::set<TYPEATTR*> typeAttributes;
    // Keyed by the address of each block's own FUNCDESC, which is the pointer callers hand back to
    // ReleaseFuncDesc.
    std::map<FUNCDESC*, std::unique_ptr<FunctionBlock>> functionBlocks;
};

// Each call allocates a fresh TYPEATTR, so each result needs its own ReleaseTypeAttr. The counts
// are cut to WORD.
HRESULT TypeInfo::GetTypeAttr(TYPEATTR** attributes) {
    if (attributes == nullptr)
        return E_POINTER;
    auto* made = new TYPEATTR{};
    made->guid = type->guid;
    made->memidConstructor = MEMBERID_NIL;
    made->memidDestructor = MEMBERID_NIL;
    made->typekind = type->kind;
    made->cFuncs = static_cast<WORD>(type->functions.size());
    made->cImplTypes = static_cast<WORD>(type->implemented.size());
    // With 8-byte pointers this gives 56 bytes.
    made->cbSizeVft = static_cast<WORD>(7 * sizeof(void*)); // IDispatch's functions
    made->cbAlignment = static_cast<WORD>(sizeof(void*));
    made->wTypeFlags = type->flags;
    made->wMajorVerNum = type->majorVersion;
    made->wMinorVerNum = type->minorVersion;
    typeAttributes.insert(made);
    *attributes = made;
    return S_OK;
}

// The type description of a dispatch table's type: by-reference values become pointers,
// arrays safe arrays, no result VT_VOID.
void DescribeType(VARTYPE type, TYPEDESC& description, std::vector<TYPEDESC>& pointed) {
    // Cleared first so that a plain type never keeps a stale pointer.
    description.lptdesc = nullptr;
    if ((type & (VT_BYREF | VT_ARRAY)) == 0) {
        // A member with no result (VT_EMPTY) is described as VT_VOID.
        description.vt = type == VT_EMPTY ? static_cast<VARTYPE>(VT_VOID) : type;
        return;
    }
    // VT_BYREF wins over VT_ARRAY, and VT_TYPEMASK strips both bits from the pointed type:
    // VT_BYREF | VT_I4 becomes VT_PTR to VT_I4.
    description.vt = (type & VT_BYREF) != 0 ? VT_PTR : VT_SAFEARRAY;
    pointed.push_back(TYPEDESC{nullptr, static_cast<VARTYPE>(type & VT_TYPEMASK)});
    // This address stays valid only while pointed never reallocates, which GetFuncDesc ensures by
    // reserving room first.
    description.lptdesc = &pointed.back();
}

// Builds a new FunctionBlock on each call. The output is set to null first, so every failure
// leaves it null.
HRESULT TypeInfo::GetFuncDesc(UINT index, FUNCDESC** function) {
    if (function == nullptr)
        return E_POINTER;
    *function = nullptr;
    if (index >= type->functions.size())
        return TYPE_E_ELEMENTNOTFOUND;
    const TypeMemberDescription& member = type->functions[index];
    auto block = std::make_unique<FunctionBlock>();
    block->parameters.resize(member.parameters.size());
    // Each parameter and the result push at most one pointed type, so n + 1 slots keep every
    // earlier &back() from moving.
    block->pointedTypes.reserve(member.parameters.size() + 1);
    for (std::size_t i = 0; i < member.parameters.size(); ++i) {
        ELEMDESC& parameter = block->parameters[i];
        DescribeType(member.parameters[i], parameter.tdesc, block->pointedTypes);
        // By-reference parameters are marked in and out; all others are marked in only.
        parameter.paramdesc.wParamFlags =
            (member.parameters[i] & VT_BYREF) != 0 ? PARAMFLAG_FIN | PARAMFLAG_FOUT : PARAMFLAG_FIN;
    }
    FUNCDESC& described = block->function;
    described.memid = member.id;
    // Null rather than a pointer into an empty vector when there are no parameters.
    described.lprgelemdescParam = block->parameters.empty() ? nullptr : block->parameters.data();
    described.funckind = FUNC_DISPATCH;
    described.invkind = member.kind;
    described.callconv = CC_STDCALL;
    described.cParams = static_cast<SHORT>(member.parameters.size());
    DescribeType(member.result, described.elemdescFunc.tdesc, block->pointedTypes);
    *function = &described;
    // Moving the unique_ptr into the map leaves the block where it is, so the pointer just handed
    // out stays valid until ReleaseFuncDesc or destruction.
    functionBlocks.emplace(&described, std::move(block));
    return S_OK;
}

// The member's own name comes first, then its parameter names in order, stopping at maxNames. For
// Move(x, y) with maxNames 2 the answer is Move and x with count 2, and the result is still S_OK.
// The caller owns the strings.
HRESULT TypeInfo::GetNames(MEMBERID id, BSTR* names, UINT maxNames, UINT* count) {
    if (names == nullptr || count == nullptr)
        return E_INVALIDARG;
    *count = 0;
    const TypeMemberDescription* member = FindFunction(*type, id);
    if (member == nullptr)
        return TYPE_E_ELEMENTNOTFOUND;
    std::vector<const std::wstring*> all{&member->name};
    for (const std::wstring& name : member->parameterNames)
        all.push_back(&name);
    for (const std::wstring* name : all) {
        if (*count == maxNames)
            break;
        names[(*count)++] = SysAllocString(name->c_str());
    }
    return S_OK;
}

// MEMBERID_NIL asks about the type itself; any other id uses the first function with that id. Null
// outputs are skipped.
HRESULT TypeInfo::GetDocumentation(MEMBERID id, BSTR* name, BSTR* help, DWORD* helpContext,
                                   BSTR* helpFile) {
    const std::wstring* memberName = &type->name;
    const std::wstring* memberHelp = &type->help;
    if (id != MEMBERID_NIL) {
        const TypeMemberDescription* member = FindFunction(*type, id);
        if (member == nullptr)
            return TYPE_E_ELEMENTNOTFOUND;
        memberName = &member->name;
        memberHelp = &member->help;
    }
    Answer(name, *memberName);
    Answer(help, *memberHelp);
    if (helpContext != nullptr)
        *helpContext = 0;
    if (helpFile != nullptr)
        *helpFile = nullptr; // no help file
    return S_OK;
}

// Forwards only for a dispatch type and only for an id its description knows. instance must point
// to an IDispatch, whose own Invoke then runs with IID_NULL and locale 0.
HRESULT TypeInfo::Invoke(void* instance, MEMBERID id, WORD flags, DISPPARAMS* parameters,
                         VARIANT* result, EXCEPINFO* exception, UINT* argumentError) {
    if (type->kind != TKIND_DISPATCH)
        return TYPE_E_WRONGTYPEKIND;
    if (instance == nullptr)
        return E_INVALIDARG;
    if (FindFunction(*type, id) == nullptr)
        return DISP_E_MEMBERNOTFOUND;
    return static_cast<IDispatch*>(instance)->Invoke(id, IID_NULL, 0, flags, parameters, result,
                                                     exception, argumentError);
}

// The handle is the index itself, which GetRefTypeInfo reads back as an index into implemented.
HRESULT TypeInfo::GetRefTypeOfImplType(UINT index, HREFTYPE* handle) {
    if (handle == nullptr)
        return E_POINTER;
    if (index >= type->implemented.size())
        return TYPE_E_ELEMENTNOTFOUND;
    *handle = index;
    return S_OK;
}

HRESULT TypeInfo::GetImplTypeFlags(UINT index, int* flags) {
    if (flags == nullptr)
        return E_POINTER;
    if (index >= type->implemented.size())
        return TYPE_E_ELEMENTNOTFOUND;
    *flags = type->implemented[index].flags;
    return S_OK;
}

// Each call makes a new TypeInfo over the implemented type's description. A handle out of range
// leaves info null.
HRESULT TypeInfo::GetRefTypeInfo(HREFTYPE handle, ITypeInfo** info) {
    if (info == nullptr)
        return E_POINTER;
    *info = nullptr;
    if (handle >= type->implemented.size())
        return TYPE_E_ELEMENTNOTFOUND;
    *info = MakeTypeInfo(type->implemented[handle].type);
    return S_OK;
}

} // namespace

// names[0] must name a function; the remaining names are matched to its parameters and get their
// zero-based positions. Every id is preset to MEMBERID_NIL, so unmatched names keep that value
// while matched ones are still filled. For Move(x, y), the names Move, Y, z give id, 1,
// MEMBERID_NIL and the result is DISP_E_UNKNOWNNAME.
HRESULT FindIdsOfNames(const TypeDescription& type, LPOLESTR* names, UINT count, MEMBERID* ids) {
    if (names == nullptr || ids == nullptr)
        return E_POINTER;
    if (count == 0)
        return E_INVALIDARG;
    for (UINT i = 0; i < count; ++i)
        ids[i] = MEMBERID_NIL;
    const TypeMemberDescription* member =
        names[0] != nullptr ? FindFunction(type, names[0]) : nullptr;
    if (member == nullptr)
        return DISP_E_UNKNOWNNAME;
    ids[0] = member->id;
    bool allFound = true;
    for (UINT i = 1; i < count; ++i) {
        // A null name skips the search and stays MEMBERID_NIL.
        for (std::size_t p = 0; names[i] != nullptr && p < member->parameterNames.size(); ++p)
            if (NamesEqual(names[i], member->parameterNames[p])) {
                ids[i] = static_cast<MEMBERID>(p);
                break;
            }
        allFound = allFound && ids[i] != MEMBERID_NIL;
    }
    return allFound ? S_OK : DISP_E_UNKNOWNNAME;
}

ITypeInfo* MakeTypeInfo(std::shared_ptr<const TypeDescription> type) {
    return new TypeInfo(std::move(type));
}
