// COleControl's type information: the dispatch interface, the event interface and the class,
// described from the dispatch and event tables and the control's type names.
#include "platform/mfc.h"

namespace {

// Null text becomes an empty string, so a table entry with no name or help still gives a complete
// description field.
std::wstring TextOf(const wchar_t* text) {
    return text != nullptr ? text : L"";
}

// Keeps one text per name, null names included as empty strings, so the positions still line up
// with the parameter types.
std::vector<std::wstring> NamesOf(const std::vector<const wchar_t*>& names) {
    std::vector<std::wstring> texts;
    for (const wchar_t* name : names)
        texts.push_back(TextOf(name));
    return texts;
}

// A method entry gives one function; a property its get and, when it can be set, its put,
// whose one parameter (the value) is unnamed.
void AddFunctions(const DispatchEntry& entry, std::vector<TypeMemberDescription>& functions) {
    const std::wstring help = TextOf(entry.help);
    if (entry.kind == DispatchKind::Method) {
        functions.push_back({entry.id, entry.name, INVOKE_FUNC, entry.type, entry.parameters,
                             NamesOf(entry.parameterNames), help});
        return;
    }
    // The get takes no parameters and returns the property's type; it shares entry.id with the
    // put, and the invoke kind tells the two apart, so a property with no put is described as
    // read-only.
    functions.push_back({entry.id, entry.name, INVOKE_PROPERTYGET, entry.type, {}, {}, help});
    // The put returns nothing (VT_EMPTY) and takes the property's type as its only parameter.
    if (entry.put != nullptr)
        functions.push_back(
            {entry.id, entry.name, INVOKE_PROPERTYPUT, VT_EMPTY, {entry.type}, {}, help});
}

// Functions follow the table order, one per method and one or two per property, so a table of 2
// methods and 1 settable property gives 4 functions; this interface implements nothing else.
std::shared_ptr<const TypeDescription> DescribeDispatch(std::span<const DispatchEntry> table,
                                                        const IID& iid,
                                                        const ControlTypeNames& names) {
    auto type = std::make_shared<TypeDescription>();
    *type = {iid,
             TKIND_DISPATCH,
             TextOf(names.dispatchName),
             TextOf(names.dispatchHelp),
             names.majorVersion,
             names.minorVersion,
             TYPEFLAG_FDISPATCHABLE,
             {},
             {}};
    for (const DispatchEntry& entry : table)
        AddFunctions(entry, type->functions);
    return type;
}

// Each event becomes one function with no return value (VT_EMPTY), described as a dispatch
// interface that a container implements and the control calls.
std::shared_ptr<const TypeDescription>
DescribeEvents(std::span<const EventEntry> table, const IID& iid, const ControlTypeNames& names) {
    auto type = std::make_shared<TypeDescription>();
    *type = {iid,
             TKIND_DISPATCH,
             TextOf(names.eventName),
             TextOf(names.eventHelp),
             names.majorVersion,
             names.minorVersion,
             TYPEFLAG_FDISPATCHABLE,
             {},
             {}};
    for (const EventEntry& entry : table)
        type->functions.push_back({entry.id, entry.name, INVOKE_FUNC, VT_EMPTY, entry.parameters,
                                   NamesOf(entry.parameterNames), TextOf(entry.help)});
    return type;
}

} // namespace

// Built on the first call and cached, so later calls return the same pointer. The dispatch
// interface comes first, as the default, and the events come second, as the default source;
// GetTypeInfo and GetIDsOfNames rely on implemented[0] being the dispatch interface.
const std::shared_ptr<const TypeDescription>& COleControl::ClassDescription() {
    if (classDescription)
        return classDescription;
    const ControlTypeNames names = GetTypeNames();
    auto type = std::make_shared<TypeDescription>();
    *type = {GetClassIdentifier(),
             TKIND_COCLASS,
             TextOf(names.className),
             TextOf(names.classHelp),
             names.majorVersion,
             names.minorVersion,
             static_cast<WORD>(TYPEFLAG_FCANCREATE | TYPEFLAG_FCONTROL),
             {},
             {{DescribeDispatch(GetDispatchMap(), dispatchIID, names), IMPLTYPEFLAG_FDEFAULT},
              {DescribeEvents(GetEventMap(), eventIID, names),
               IMPLTYPEFLAG_FDEFAULT | IMPLTYPEFLAG_FSOURCE}}};
    classDescription = std::move(type);
    return classDescription;
}

// Only one type info is offered: the dispatch interface.
HRESULT COleControl::GetTypeInfoCount(UINT* count) {
    if (count == nullptr)
        return E_POINTER;
    *count = 1;
    return S_OK;
}

// The output is cleared before the index check, so the caller sees null with DISP_E_BADINDEX; the
// locale is ignored.
HRESULT COleControl::GetTypeInfo(UINT index, LCID, ITypeInfo** info) {
    if (info == nullptr)
        return E_POINTER;
    *info = nullptr;
    if (index != 0)
        return DISP_E_BADINDEX;
    *info = MakeTypeInfo(ClassDescription()->implemented[0].type);
    return S_OK;
}

// Names are looked up only in the dispatch interface, so event names are never found; the
// interface identifier and locale are ignored.
HRESULT COleControl::GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) {
    return FindIdsOfNames(*ClassDescription()->implemented[0].type, names, count, ids);
}

// The whole class is described, including the source event interface that a container reads to
// connect to events.
HRESULT COleControl::GetClassInfo(ITypeInfo** info) {
    if (info == nullptr)
        return E_POINTER;
    *info = MakeTypeInfo(ClassDescription());
    return S_OK;
}
