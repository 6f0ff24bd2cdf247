// Reads a type information the way a container lists members: every function with its id,
// kind, names, help text and types, each description released after it is read.
#pragma once

#include "platform/com.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace test_support {

// A type as text: "I4", "BSTR*" (a pointer), "R8[]" (a safe array), "void".
inline std::wstring TypeText(const TYPEDESC& type) {
    switch (type.vt) {
    case VT_PTR:
        return TypeText(*type.lptdesc) + L"*";
    case VT_SAFEARRAY:
        return TypeText(*type.lptdesc) + L"[]";
    case VT_VOID:
        return L"void";
    case VT_I2:
        return L"I2";
    case VT_I4:
        return L"I4";
    case VT_UI4:
        return L"UI4";
    case VT_R4:
        return L"R4";
    case VT_R8:
        return L"R8";
    case VT_BOOL:
        return L"BOOL";
    case VT_BSTR:
        return L"BSTR";
    case VT_VARIANT:
        return L"VARIANT";
    default:
        return L"?" + std::to_wstring(type.vt);
    }
}

struct ListedFunction {
    MEMBERID id;
    INVOKEKIND kind;
    std::vector<std::wstring> names; // the member's, then its parameters'
    std::wstring help;
    std::wstring result;
    std::vector<std::wstring> parameters;
};

struct ListedType {
    std::wstring name;
    std::wstring help;
    TYPEATTR attributes{};
    std::vector<ListedFunction> functions;

    // The functions of the id, in order (a property's get, then its put).
    std::vector<const ListedFunction*> Find(MEMBERID id) const {
        std::vector<const ListedFunction*> found;
        for (const ListedFunction& function : functions)
            if (function.id == id)
                found.push_back(&function);
        return found;
    }
};

inline std::wstring TakeBstr(BSTR& text) {
    std::wstring value = BstrToString(text);
    SysFreeString(text);
    text = nullptr;
    return value;
}

inline ListedType ListType(ITypeInfo& info) {
    ListedType listed;
    TYPEATTR* attributes = nullptr;
    EXPECT_EQ(info.GetTypeAttr(&attributes), S_OK);
    if (attributes == nullptr)
        return listed;
    listed.attributes = *attributes;
    info.ReleaseTypeAttr(attributes);
    BSTR name = nullptr, help = nullptr;
    EXPECT_EQ(info.GetDocumentation(MEMBERID_NIL, &name, &help, nullptr, nullptr), S_OK);
    listed.name = TakeBstr(name);
    listed.help = TakeBstr(help);
    for (UINT i = 0; i < listed.attributes.cFuncs; ++i) {
        FUNCDESC* function = nullptr;
        EXPECT_EQ(info.GetFuncDesc(i, &function), S_OK);
        if (function == nullptr)
            continue;
        ListedFunction item{function->memid, function->invkind, {}, {}, {}, {}};
        item.result = TypeText(function->elemdescFunc.tdesc);
        for (SHORT p = 0; p < function->cParams; ++p)
            item.parameters.push_back(TypeText(function->lprgelemdescParam[p].tdesc));
        BSTR names[16] = {};
        UINT count = 0;
        EXPECT_EQ(info.GetNames(function->memid, names, 16, &count), S_OK);
        for (UINT n = 0; n < count; ++n)
            item.names.push_back(TakeBstr(names[n]));
        BSTR doc = nullptr;
        EXPECT_EQ(info.GetDocumentation(function->memid, nullptr, &doc, nullptr, nullptr), S_OK);
        item.help = TakeBstr(doc);
        info.ReleaseFuncDesc(function);
        listed.functions.push_back(std::move(item));
    }
    return listed;
}

} // namespace test_support
