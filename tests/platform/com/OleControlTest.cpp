// The control base class through a small control of the test's own: automation over a
// dispatch table, exceptions, by-reference and array arguments, one event connection,
// reference counting and persistence in its four forms.
#include "platform/mfc.h"
#include "tests/support/ComStreams.h"
#include "tests/support/DispatchClient.h"
#include "tests/support/PropertyRecord.h"
#include "tests/support/TypeInfoReader.h"

#include <gtest/gtest.h>

#include <numeric>
#include <stdexcept>
#include <utility>

using namespace test_support;

namespace {

// The three ids differ only in Data3, which is enough to tell them apart in the lookups below.
constexpr IID TestDispatchIID{0x1, 0x2, 0x3, {1, 2, 3, 4, 5, 6, 7, 8}};
constexpr IID TestEventIID{0x1, 0x2, 0x4, {1, 2, 3, 4, 5, 6, 7, 8}};
constexpr CLSID TestClassId{0x1, 0x2, 0x5, {1, 2, 3, 4, 5, 6, 7, 8}};

// Counts TestControl objects built and not yet destroyed. TearDown expects 0, which proves the
// last Release deleted the control.
int liveControls = 0;

class TestControl : public COleControl {
public:
    TestControl() {
        ++liveControls;
        // Registers the ids that QueryInterface for TestDispatchIID and FindConnectionPoint for
        // TestEventIID accept.
        InitializeIIDs(&TestDispatchIID, &TestEventIID);
    }
    ~TestControl() override { --liveControls; }

    // Backs property 3 through its get and put handlers.
    LONG value = 0;
    // 5 matches the default PX_Long gives, so InitNew or a missing property restores it.
    LONG persisted = 5;
    std::wstring name = L"unset";
    // Counts OnDispatchEntry calls, one per member call that reaches its handler. Calls refused
    // earlier leave it unchanged.
    int entries = 0;

protected:
    // A static table built on first call and returned on every call. Entries are found by id, not
    // position, so 9 may come before 6. An entry without a handler, such as 7, is listed yet
    // answers E_NOTIMPL. One without a put handler, such as 3's neighbour 9, is read-only. The
    // last two fields hold the help text and parameter names that the type information reports.
    std::span<const DispatchEntry> GetDispatchMap() const override {
        static const std::vector<DispatchEntry> table{
            {1,
             L"Echo",
             DispatchKind::Method,
             VT_I4,
             {VT_I4},
             [](COleControl&, DispatchCall& call) { call.ReturnI4(call.I4(0)); },
             nullptr,
             0,
             L"Answers its value.",
             {L"value"}},
            {2,
             L"Throw",
             DispatchKind::Method,
             VT_EMPTY,
             {},
             [](COleControl&, DispatchCall&) { throw std::runtime_error("broken handler"); },
             nullptr,
             0},
            {3,
             L"Value",
             DispatchKind::Property,
             VT_I4,
             {},
             [](COleControl& c, DispatchCall& call) {
                 // The cast holds only because this table serves only TestControl.
                 call.ReturnI4(static_cast<TestControl&>(c).value);
             },
             [](COleControl& c, DispatchCall& call) {
                 // I4(0) gives the argument already coerced, so a put of R8 7.0 stores 7.
                 static_cast<TestControl&>(c).value = call.I4(0);
             },
             0},
            {4,
             L"Sum",
             DispatchKind::Method,
             VT_R8,
             {VT_ARRAY | VT_R8},
             [](COleControl&, DispatchCall& call) {
                 auto values = call.R8Array(0);
                 // An empty VARIANT arrives as no values, giving a sum of 0.0.
                 call.ReturnR8(std::accumulate(values.begin(), values.end(), 0.0));
             },
             nullptr,
             0},
            {5,
             L"Name",
             DispatchKind::Method,
             VT_EMPTY,
             {VT_BYREF | VT_BSTR},
             [](COleControl&, DispatchCall& call) { ReplaceBstr(call.BstrRef(0), L"named"); },
             nullptr,
             0,
             nullptr,
             {L"text"}},
            {9, L"Count", DispatchKind::Property, VT_I4, {}, nullptr, nullptr, 0, L"Read only."},
            {6,
             L"Fire",
             DispatchKind::Method,
             VT_EMPTY,
             {VT_I4},
             [](COleControl& c, DispatchCall& call) {
                 // Delivers event 1 with the argument to the connected sink before returning, if
                 // one is connected.
                 c.FireEvent(1, {ScopedVariant::I4(call.I4(0))});
             },
             nullptr,
             0},
            {7, L"Later", DispatchKind::Method, VT_I4, {}, nullptr, nullptr, 0},
            {8,
             L"Text",
             DispatchKind::Method,
             VT_BSTR,
             {VT_BSTR},
             [](COleControl&, DispatchCall& call) {
                 // Tells a null BSTR apart from an empty one: null answers "null", empty answers
                 // "".
                 call.ReturnText(call.Bstr(0) == nullptr ? L"null" : call.Text(0));
             },
             nullptr,
             0},
        };
        return table;
    }
    std::span<const EventEntry> GetEventMap() const override {
        // Event 1 "Changed" carries one I4 and is what entry 6 fires.
        static const std::vector<EventEntry> events{{1, L"Changed", {VT_I4}}};
        return events;
    }
    const CLSID& GetClassIdentifier() const override { return TestClassId; }
    // The bool argument is ignored. Only the count matters to the tests.
    void OnDispatchEntry(const DispatchEntry&, bool) override { ++entries; }
    void DoPropExchange(CPropExchange* exchange) override {
        DWORD version = 0x20003;
        // On save this writes 0x20003. On load it sets version to the record's value, so a
        // mismatch is caught below.
        exchange->ExchangeVersion(version, 0x20003, TRUE);
        // Leaves both properties untouched when the version differs, as the property bag test
        // shows with an older record.
        if (version != 0x20003)
            return;
        // With the default 5, a property bag without "Persisted" resets the field to 5.
        PX_Long(exchange, L"Persisted", persisted, 5);
        // With no default, a missing "Name" leaves the field as it was.
        PX_String(exchange, L"Name", name);
    }
};

// The control held through its IDispatch, released at the end of the test.
struct Fixture : ::testing::Test {
    void SetUp() override {
        control = new TestControl();
        // The reference this adds is the one TearDown releases. Once it and every other reference
        // are gone, the control is deleted.
        control->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&dispatch));
    }
    void TearDown() override {
        // Tests that release the control themselves set dispatch to null so it is not released
        // twice.
        if (dispatch != nullptr)
            dispatch->Release();
        EXPECT_EQ(liveControls, 0);
    }
    TestControl* control = nullptr;
    IDispatch* dispatch = nullptr;
};

using OleControl = Fixture;

} // namespace

// Names match without regard to case, so "eCHO" finds Echo, but a mere prefix matches nothing.
TEST_F(OleControl, FindsMembersByNameWithoutRegardToCase) {
    EXPECT_EQ(IdOfName(dispatch, L"Echo"), 1);
    EXPECT_EQ(IdOfName(dispatch, L"eCHO"), 1);
    EXPECT_EQ(IdOfName(dispatch, L"VALUE"), 3);
    EXPECT_EQ(IdOfName(dispatch, L"Ech"), DISPID_UNKNOWN);
    std::wstring name = L"Nothing";
    LPOLESTR names[1] = {name.data()};
    DISPID id = 0;
    // Called directly, an unknown name fails the lookup with DISP_E_UNKNOWNNAME.
    EXPECT_EQ(dispatch->GetIDsOfNames(IID_NULL, names, 1, 0, &id), DISP_E_UNKNOWNNAME);
}

TEST_F(OleControl, InvokesMethodsAndPropertiesWithCoercedArguments) {
    ScopedVariant result;
    // Echo takes VT_I4, so the text "41" is coerced to the number 41.
    ASSERT_EQ(Call(dispatch, 1, {ScopedVariant::Text(L"41")}, &result), S_OK);
    EXPECT_EQ(result.vt, VT_I4);
    EXPECT_EQ(result.lVal, 41);

    ASSERT_EQ(Put(dispatch, 3, ScopedVariant::R8(7.0)), S_OK);
    ScopedVariant value;
    ASSERT_EQ(Get(dispatch, 3, &value), S_OK);
    EXPECT_EQ(value.lVal, 7);
    // Three calls reached handlers: the Echo call, the put and the get.
    EXPECT_EQ(control->entries, 3);
}

TEST_F(OleControl, RefusesWhatTheTableDoesNotAllow) {
    ScopedVariant result;
    // 99 is in no table entry.
    EXPECT_EQ(Call(dispatch, 99, {}, &result), DISP_E_MEMBERNOTFOUND);
    // Echo takes exactly one argument, so both zero and two are refused.
    EXPECT_EQ(Call(dispatch, 1, {}, &result), DISP_E_BADPARAMCOUNT);
    EXPECT_EQ(Call(dispatch, 1, {ScopedVariant::I4(1), ScopedVariant::I4(2)}, &result),
              DISP_E_BADPARAMCOUNT);
    // Echo is a method, so a put on it finds no such member.
    EXPECT_EQ(Invoke(dispatch, 1, DISPATCH_PROPERTYPUT, {ScopedVariant::I4(1)}),
              DISP_E_MEMBERNOTFOUND);
    // Entry 7 has no handler.
    EXPECT_EQ(Call(dispatch, 7, {}, &result), E_NOTIMPL);

    ScopedVariant word = ScopedVariant::Text(L"word");
    VARIANT arguments[1] = {word};
    // One positional argument and no named ones.
    DISPPARAMS parameters{arguments, nullptr, 1, 0};
    UINT argumentError = 99;
    // "word" cannot become an I4. The argument error gives the failing argument's index, 0 here.
    EXPECT_EQ(dispatch->Invoke(1, IID_NULL, 0, DISPATCH_METHOD, &parameters, &result, nullptr,
                               &argumentError),
              DISP_E_TYPEMISMATCH);
    EXPECT_EQ(argumentError, 0u);
    // Every call in this test was refused before reaching a handler.
    EXPECT_EQ(control->entries, 0);
}

// An argument named by the id the lookup gives its parameter reaches that parameter; a put's
// value may be named DISPID_PROPERTYPUT. A name for no parameter, or for a parameter given
// already, is refused with the argument's index, and nothing runs.
TEST_F(OleControl, TakesArgumentsNamedByTheIdsOfTheirParameters) {
    std::wstring member = L"echo", parameter = L"VALUE";
    LPOLESTR names[2] = {member.data(), parameter.data()};
    DISPID ids[2] = {};
    // The first name is the member and the second one of its parameters. VALUE is Echo's parameter
    // 0.
    ASSERT_EQ(dispatch->GetIDsOfNames(IID_NULL, names, 2, 0, ids), S_OK);
    ScopedVariant result;
    EXPECT_EQ(InvokeNamed(dispatch, ids[0], DISPATCH_METHOD, {{ids[1], ScopedVariant::Text(L"12")}},
                          {}, &result),
              S_OK);
    EXPECT_EQ(result.lVal, 12);
    BSTR text = SysAllocString(L"before");
    // Entry 5's one parameter, "text", is reached by its id 0.
    EXPECT_EQ(InvokeNamed(dispatch, 5, DISPATCH_METHOD, {{0, ScopedVariant::Ref(VT_BSTR, &text)}}),
              S_OK);
    EXPECT_EQ(BstrToString(text), L"named");
    SysFreeString(text);
    EXPECT_EQ(InvokeNamed(dispatch, 3, DISPATCH_PROPERTYPUT,
                          {{DISPID_PROPERTYPUT, ScopedVariant::I4(4)}}),
              S_OK);
    EXPECT_EQ(control->value, 4);
    // Three calls reached handlers: the Echo call, the Name call and the put.
    EXPECT_EQ(control->entries, 3);

    // One named argument, the number 1, each.
    struct Refused {
        const char* name;
        DISPID id;
        WORD flags;
        DISPID named;
        HRESULT answer;
        UINT argument;
    };
    // The Echo method has only parameter 0 and no put value, the put on 3 takes only
    // DISPID_PROPERTYPUT, Name wants a BSTR reference, and a get takes no argument at all. The
    // get's refusal names no argument, so the index stays 99.
    const Refused refused[] = {
        {"a parameter the method lacks", 1, DISPATCH_METHOD, 1, DISP_E_PARAMNOTFOUND, 0},
        {"the put's name on a method", 1, DISPATCH_METHOD, DISPID_PROPERTYPUT, DISP_E_PARAMNOTFOUND,
         0},
        {"a parameter's name on a put", 3, DISPATCH_PROPERTYPUT, 0, DISP_E_PARAMNOTFOUND, 0},
        {"a named value of the wrong type", 5, DISPATCH_METHOD, 0, DISP_E_TYPEMISMATCH, 0},
        {"a named argument to a get", 3, DISPATCH_PROPERTYGET, 0, DISP_E_BADPARAMCOUNT, 99},
    };
    for (const Refused& c : refused) {
        SCOPED_TRACE(c.name);
        UINT argument = 99;
        EXPECT_EQ(InvokeNamed(dispatch, c.id, c.flags, {{c.named, ScopedVariant::I4(1)}}, {},
                              &result, &argument),
                  c.answer);
        EXPECT_EQ(argument, c.argument);
    }
    // More names than arguments.
    ScopedVariant one = ScopedVariant::I4(1);
    VARIANT values[1] = {one};
    DISPID twoIds[2] = {0, 0};
    // Two named ids are declared for a single argument.
    DISPPARAMS parameters{values, twoIds, 1, 2};
    EXPECT_EQ(
        dispatch->Invoke(1, IID_NULL, 0, DISPATCH_METHOD, &parameters, &result, nullptr, nullptr),
        E_INVALIDARG);
    // No refused call reached a handler or changed the value left by the put of 4.
    EXPECT_EQ(control->entries, 3);
    EXPECT_EQ(control->value, 4);
}

TEST_F(OleControl, AnExceptionBecomesADispatchExceptionAndTheNextCallWorks) {
    EXCEPINFO exception{};
    // The exception thrown by the handler becomes DISP_E_EXCEPTION, with its message as the
    // description.
    EXPECT_EQ(Call(dispatch, 2, {}, nullptr, &exception), DISP_E_EXCEPTION);
    EXPECT_EQ(BstrToString(exception.bstrDescription), L"broken handler");
    // The caller owns both strings the EXCEPINFO returns and must free them.
    SysFreeString(exception.bstrDescription);
    SysFreeString(exception.bstrSource);

    ScopedVariant result;
    // The failed call leaves the control able to serve the next one.
    EXPECT_EQ(Call(dispatch, 1, {ScopedVariant::I4(3)}, &result), S_OK);
    EXPECT_EQ(result.lVal, 3);
}

TEST_F(OleControl, ANullStringArrivesAsNull) {
    ScopedVariant nullText;
    // A VT_BSTR holding null must reach the handler as null, not as an empty string.
    nullText.vt = VT_BSTR;
    nullText.bstrVal = nullptr;
    ScopedVariant result;
    ASSERT_EQ(Call(dispatch, 8, {nullText}, &result), S_OK);
    EXPECT_EQ(BstrToString(result.bstrVal), L"null");
    ASSERT_EQ(Call(dispatch, 8, {ScopedVariant::Text(L"")}, &result), S_OK);
    EXPECT_EQ(BstrToString(result.bstrVal), L"");
}

TEST_F(OleControl, ByReferenceTextReplacesTheCallersString) {
    BSTR text = SysAllocString(L"before");
    // The reference is VT_BYREF | VT_BSTR. The handler frees "before" through it and stores
    // "named" in the caller's variable.
    ASSERT_EQ(Call(dispatch, 5, {ScopedVariant::Ref(VT_BSTR, &text)}), S_OK);
    EXPECT_EQ(BstrToString(text), L"named");
    SysFreeString(text);

    // A script passes an unset variable by reference.
    ScopedVariant holder;
    // A reference to an empty VARIANT is filled in as VT_BSTR.
    ASSERT_EQ(Call(dispatch, 5, {ScopedVariant::Ref(VT_VARIANT, static_cast<VARIANT*>(&holder))}),
              S_OK);
    EXPECT_EQ(holder.vt, VT_BSTR);
    EXPECT_EQ(BstrToString(holder.bstrVal), L"named");

    double wrong = 0;
    // A double cannot take the string, so the by-reference argument is refused.
    EXPECT_EQ(Call(dispatch, 5, {ScopedVariant::Ref(VT_R8, &wrong)}), DISP_E_TYPEMISMATCH);
}

TEST_F(OleControl, ArraysArriveDirectlyByReferenceOrInsideAVariant) {
    // Three elements from index 0 summing to 1.5 + 2.0 + 4.0 = 7.5. direct owns the array
    // afterwards.
    SAFEARRAY* array = SafeArrayCreateVector(VT_R8, 0, 3);
    double* data = static_cast<double*>(array->pvData);
    data[0] = 1.5;
    data[1] = 2.0;
    data[2] = 4.0;
    ScopedVariant direct = ScopedVariant::Array(array);
    ScopedVariant result;
    ASSERT_EQ(Call(dispatch, 4, {direct}, &result), S_OK);
    EXPECT_DOUBLE_EQ(result.dblVal, 7.5);

    // The same array, reached through a reference to a VARIANT that holds it.
    ASSERT_EQ(Call(dispatch, 4, {ScopedVariant::Ref(VT_VARIANT, static_cast<VARIANT*>(&direct))},
                   &result),
              S_OK);
    EXPECT_DOUBLE_EQ(result.dblVal, 7.5);

    SAFEARRAY* referenced = direct.parray;
    // The same array again, passed as a reference to the array pointer itself.
    ASSERT_EQ(Call(dispatch, 4, {ScopedVariant::Ref(VT_ARRAY | VT_R8, &referenced)}, &result),
              S_OK);
    EXPECT_DOUBLE_EQ(result.dblVal, 7.5);

    ScopedVariant nothing;
    // An empty argument counts as an empty array.
    ASSERT_EQ(Call(dispatch, 4, {nothing}, &result), S_OK);
    EXPECT_DOUBLE_EQ(result.dblVal, 0.0);

    ScopedVariant bytes = ScopedVariant::Array(SafeArrayCreateVector(VT_UI1, 0, 3));
    // A byte array is not an R8 array and is refused.
    EXPECT_EQ(Call(dispatch, 4, {bytes}, &result), DISP_E_TYPEMISMATCH);
}

TEST_F(OleControl, OneSinkReceivesEventsSynchronously) {
    // Without a sink the event is dropped.
    ASSERT_EQ(Call(dispatch, 6, {ScopedVariant::I4(1)}), S_OK);

    IConnectionPointContainer* container = nullptr;
    ASSERT_EQ(dispatch->QueryInterface(IID_IConnectionPointContainer,
                                       reinterpret_cast<void**>(&container)),
              S_OK);
    IConnectionPoint* point = nullptr;
    // The dispatch id is not an event id, so it has no connection point.
    EXPECT_EQ(container->FindConnectionPoint(TestDispatchIID, &point), CONNECT_E_NOCONNECTION);
    ASSERT_EQ(container->FindConnectionPoint(TestEventIID, &point), S_OK);

    RecordingSink sink, second;
    DWORD cookie = 0, secondCookie = 0;
    ASSERT_EQ(point->Advise(&sink, &cookie), S_OK);
    // The point takes one sink, and a second Advise is refused.
    EXPECT_EQ(point->Advise(&second, &secondCookie), CONNECT_E_ADVISELIMIT);

    // The sink calls back into the control while the event is delivered.
    LONG seenInside = 0;
    // The sink reads property 3 back during delivery. Seeing 12 proves the call re-entered the
    // control before Fire returned.
    sink.reaction = [&](DISPID) {
        ScopedVariant value;
        Get(dispatch, 3, &value);
        seenInside = value.lVal;
    };
    Put(dispatch, 3, ScopedVariant::I4(12));
    ASSERT_EQ(Call(dispatch, 6, {ScopedVariant::I4(5)}), S_OK);
    ASSERT_EQ(sink.events.size(), 1u);
    EXPECT_EQ(sink.events[0].id, 1);
    EXPECT_EQ(sink.events[0].arguments[0].lVal, 5);
    EXPECT_EQ(seenInside, 12);

    // A sink that disconnects inside its event.
    sink.reaction = [&](DISPID) { point->Unadvise(cookie); };
    // Event 6 is delivered and the sink disconnects inside it, so event 7 reaches no one.
    ASSERT_EQ(Call(dispatch, 6, {ScopedVariant::I4(6)}), S_OK);
    ASSERT_EQ(Call(dispatch, 6, {ScopedVariant::I4(7)}), S_OK);
    EXPECT_EQ(sink.events.size(), 2u);
    // Unadvise dropped the point's reference to the sink.
    EXPECT_EQ(sink.References(), 0u);
    // The cookie was already used by the disconnect inside the event.
    EXPECT_EQ(point->Unadvise(cookie), CONNECT_E_NOCONNECTION);
    point->Release();
    container->Release();
}

TEST_F(OleControl, EveryInterfaceSharesOneReferenceCount) {
    IPersistPropertyBag* bag = nullptr;
    IPersistStreamInit* stream = nullptr;
    IPersistMemory* memory = nullptr;
    IPersistStorage* storage = nullptr;
    ASSERT_EQ(dispatch->QueryInterface(IID_IPersistPropertyBag, reinterpret_cast<void**>(&bag)),
              S_OK);
    ASSERT_EQ(dispatch->QueryInterface(IID_IPersistStreamInit, reinterpret_cast<void**>(&stream)),
              S_OK);
    ASSERT_EQ(dispatch->QueryInterface(IID_IPersistMemory, reinterpret_cast<void**>(&memory)),
              S_OK);
    ASSERT_EQ(dispatch->QueryInterface(IID_IPersistStorage, reinterpret_cast<void**>(&storage)),
              S_OK);
    // Seeded with a non-null value, so the check below proves a refused QueryInterface clears the
    // out pointer.
    void* none = reinterpret_cast<void*>(1);
    EXPECT_EQ(dispatch->QueryInterface(IID_IObjectSafety, &none), E_NOINTERFACE);
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(dispatch->QueryInterface(TestDispatchIID, &none), S_OK);
    static_cast<IUnknown*>(none)->Release();
    // The lock count stays at 1 while the control is alive and drops to 0 once it is destroyed.
    EXPECT_EQ(AfxOleLockCount(), 1);
    bag->Release();
    stream->Release();
    memory->Release();
    // The storage and dispatch references still keep the control alive.
    EXPECT_EQ(liveControls, 1);
    storage->Release();
    dispatch->Release();
    // TearDown must not release a reference that was already released.
    dispatch = nullptr;
    EXPECT_EQ(liveControls, 0);
    EXPECT_EQ(AfxOleLockCount(), 0);
}

TEST_F(OleControl, PropertyBagRoundTripAndOtherVersions) {
    IPersistPropertyBag* persist = nullptr;
    ASSERT_EQ(dispatch->QueryInterface(IID_IPersistPropertyBag, reinterpret_cast<void**>(&persist)),
              S_OK);
    control->persisted = 9;
    control->name = L"kept";
    control->SetModifiedFlag();
    PropertyBag saved;
    // With clearDirty TRUE, a successful save clears the modified flag.
    ASSERT_EQ(persist->Save(&saved, TRUE, TRUE), S_OK);
    EXPECT_EQ(control->IsModified(), FALSE);
    EXPECT_EQ(saved.Find(L"_Version")->lVal, 0x20003);
    EXPECT_EQ(saved.Find(L"Persisted")->lVal, 9);

    control->persisted = 0;
    control->name.clear();
    ASSERT_EQ(persist->Load(&saved, nullptr), S_OK);
    EXPECT_EQ(control->persisted, 9);
    EXPECT_EQ(control->name, L"kept");

    // A missing property takes its default, or stays when it has none.
    PropertyBag sparse;
    // An empty bag gives the defaulted property its default and leaves the other one as it was.
    ASSERT_EQ(persist->Load(&sparse, nullptr), S_OK);
    EXPECT_EQ(control->persisted, 5);
    EXPECT_EQ(control->name, L"kept");

    PropertyBag older;
    older.Set(L"_Version", ScopedVariant::I4(0x20002));
    older.Set(L"Persisted", ScopedVariant::I4(77));
    // An older version is skipped whole, so 77 is not taken.
    ASSERT_EQ(persist->Load(&older, nullptr), S_OK);
    EXPECT_EQ(control->persisted, 5);

    control->persisted = 1;
    // InitNew runs the exchange with defaults, resetting persisted from 1 to 5.
    ASSERT_EQ(persist->InitNew(), S_OK);
    EXPECT_EQ(control->persisted, 5);
    EXPECT_EQ(persist->Load(nullptr, nullptr), E_POINTER);
    CLSID classId = GUID_NULL;
    // Reports the id that GetClassIdentifier returns.
    ASSERT_EQ(persist->GetClassID(&classId), S_OK);
    EXPECT_TRUE(classId == TestClassId);
    persist->Release();
}

namespace {

// EXPECT_EQ rather than ASSERT_EQ, because ASSERT_* can only be used in functions that return
// void.
template <class Interface> Held<Interface> Persistence(IDispatch* dispatch, REFIID iid) {
    void* object = nullptr;
    EXPECT_EQ(dispatch->QueryInterface(iid, &object), S_OK);
    return Held<Interface>(static_cast<Interface*>(object));
}

} // namespace

// The stream, storage and memory forms carry the exchanged properties in one record each, text
// outside the basic plane included; the record the stream form writes is the one the memory form
// holds and the storage keeps in its stream "Contents".
TEST_F(OleControl, StreamStorageAndMemoryCarryTheExchangedProperties) {
    auto stream = Persistence<IPersistStreamInit>(dispatch, IID_IPersistStreamInit);
    auto storage = Persistence<IPersistStorage>(dispatch, IID_IPersistStorage);
    auto memory = Persistence<IPersistMemory>(dispatch, IID_IPersistMemory);
    control->persisted = -9;
    control->name = L"kept \U0001F600";
    // The stream, memory and storage saves must each produce these bytes exactly, in this order.
    const std::vector<BYTE> expected = PropertyRecord()
                                           .I4(u"_Version", 0x20003)
                                           .Text(u"Name", u"kept \U0001F600")
                                           .I4(u"Persisted", -9)
                                           .Bytes();

    Held<IStream> saved = NewStream();
    ASSERT_EQ(stream->Save(saved.get(), TRUE), S_OK);
    EXPECT_EQ(StreamBytes(saved.get()), expected);
    ULARGE_INTEGER streamSize{0};
    // The size estimate equals the exact record size.
    ASSERT_EQ(stream->GetSizeMax(&streamSize), S_OK);
    EXPECT_EQ(streamSize.QuadPart, expected.size());

    ULONG memorySize = 0;
    ASSERT_EQ(memory->GetSizeMax(&memorySize), S_OK);
    ASSERT_EQ(memorySize, expected.size());
    std::vector<BYTE> held(memorySize);
    // A buffer one byte short of the record is refused rather than filled in part.
    EXPECT_EQ(memory->Save(held.data(), TRUE, memorySize - 1), STG_E_MEDIUMFULL);
    ASSERT_EQ(memory->Save(held.data(), TRUE, memorySize), S_OK);
    EXPECT_EQ(held, expected);

    Held<IStorage> kept = NewStorage();
    // The storage form writes the same record into its stream "Contents".
    ASSERT_EQ(storage->Save(kept.get(), TRUE), S_OK);
    IStream* contents = nullptr;
    ASSERT_EQ(kept->OpenStream(L"Contents", nullptr, STGM_READ, 0, &contents), S_OK);
    EXPECT_EQ(StreamBytes(Held<IStream>(contents).get()), expected);

    const auto cleared = [&] {
        control->persisted = 0;
        control->name.clear();
    };
    cleared();
    // The save left the position at the end, so it is reset before loading.
    Rewind(saved.get());
    ASSERT_EQ(stream->Load(saved.get()), S_OK);
    EXPECT_EQ(control->persisted, -9);
    EXPECT_EQ(control->name, L"kept \U0001F600");
    cleared();
    ASSERT_EQ(memory->Load(held.data(), static_cast<ULONG>(held.size())), S_OK);
    EXPECT_EQ(control->persisted, -9);
    EXPECT_EQ(control->name, L"kept \U0001F600");
    cleared();
    ASSERT_EQ(storage->Load(kept.get()), S_OK);
    EXPECT_EQ(control->persisted, -9);
    EXPECT_EQ(control->name, L"kept \U0001F600");

    // A storage without the stream holds nothing to load.
    EXPECT_EQ(storage->Load(NewStorage().get()), STG_E_FILENOTFOUND);
    // A null stream, like a null buffer on the line below, fails with E_POINTER.
    EXPECT_EQ(stream->Load(nullptr), E_POINTER);
    EXPECT_EQ(memory->Save(nullptr, TRUE, 100), E_POINTER);
}

// A container keeps several objects one after the other in a stream: loading reads exactly the
// control's record.
TEST_F(OleControl, AStreamLoadReadsOnlyItsOwnRecord) {
    auto persist = Persistence<IPersistStreamInit>(dispatch, IID_IPersistStreamInit);
    control->persisted = 12;
    Held<IStream> shared = NewStream();
    ASSERT_EQ(persist->Save(shared.get(), TRUE), S_OK);
    // Where the record ends, before the bytes of the next object.
    const ULONGLONG recordEnd = StreamPosition(shared.get());
    const BYTE next[3] = {'n', 'x', 't'};
    ASSERT_EQ(shared->Write(next, 3, nullptr), S_OK);

    control->persisted = 0;
    Rewind(shared.get());
    ASSERT_EQ(persist->Load(shared.get()), S_OK);
    EXPECT_EQ(control->persisted, 12);
    // The load stopped at its own record and left "nxt" for whatever follows in the stream.
    EXPECT_EQ(StreamPosition(shared.get()), recordEnd);
}

// The record must hold the exchange's own version and every property it asks for with the type
// it asks: otherwise the load fails and the control keeps its values, whatever the record held
// before the fault.
TEST_F(OleControl, ARecordTheExchangeCannotTakeChangesNothing) {
    auto persist = Persistence<IPersistMemory>(dispatch, IID_IPersistMemory);
    struct Case {
        const char* what;
        PropertyRecord record;
        HRESULT answer;
    };
    // Each case carries a valid Name, so a name left at "before" shows the load applies nothing
    // until the whole record has passed.
    const Case cases[] = {
        {"another version",
         PropertyRecord().I4(u"_Version", 0x20002).Text(u"Name", u"x").I4(u"Persisted", 1),
         STG_E_OLDFORMAT},
        {"no version", PropertyRecord().Text(u"Name", u"x").I4(u"Persisted", 1),
         STG_E_DOCFILECORRUPT},
        {"a property missing", PropertyRecord().I4(u"_Version", 0x20003).Text(u"Name", u"x"),
         STG_E_DOCFILECORRUPT},
        {"a property of another type",
         PropertyRecord().I4(u"_Version", 0x20003).Text(u"Name", u"x").Text(u"Persisted", u"1"),
         STG_E_DOCFILECORRUPT},
    };
    for (const Case& c : cases) {
        // Set again each time so that a failure in one case cannot hide behind values left from
        // the case before.
        control->persisted = 33;
        control->name = L"before";
        const std::vector<BYTE> bytes = c.record.Bytes();
        EXPECT_EQ(persist->Load(bytes.data(), static_cast<ULONG>(bytes.size())), c.answer)
            << c.what;
        EXPECT_EQ(control->persisted, 33) << c.what;
        EXPECT_EQ(control->name, L"before") << c.what;
    }
}

TEST_F(OleControl, DescribesItsTableThroughTypeInformation) {
    ITypeInfo* info = nullptr;
    ASSERT_EQ(dispatch->GetTypeInfo(0, 0, &info), S_OK);
    // Lists every function description of the type information.
    const ListedType listed = ListType(*info);
    // Nine entries: seven methods, a property with a put and a read-only one without.
    EXPECT_EQ(listed.functions.size(), 10u);
    // Find gives every description of an id, so a property with a put yields two.
    const auto echo = listed.Find(1);
    ASSERT_EQ(echo.size(), 1u);
    EXPECT_EQ(echo[0]->names, (std::vector<std::wstring>{L"Echo", L"value"}));
    EXPECT_EQ(echo[0]->help, L"Answers its value.");
    const auto value = listed.Find(3);
    // Property 3 lists its get first and then its put.
    ASSERT_EQ(value.size(), 2u);
    EXPECT_EQ(value[0]->kind, INVOKE_PROPERTYGET);
    EXPECT_EQ(value[1]->kind, INVOKE_PROPERTYPUT);
    // The put's value appears as its type only, with no name.
    EXPECT_EQ(value[1]->parameters, std::vector<std::wstring>{L"I4"});
    const auto count = listed.Find(9);
    ASSERT_EQ(count.size(), 1u);
    EXPECT_EQ(count[0]->help, L"Read only.");
    // An array parameter appears as "R8[]" and a by-reference BSTR as "BSTR*".
    EXPECT_EQ(listed.Find(4)[0]->parameters, std::vector<std::wstring>{L"R8[]"});
    EXPECT_EQ(listed.Find(5)[0]->parameters, std::vector<std::wstring>{L"BSTR*"});
    // An entry whose help is null reports an empty string.
    EXPECT_EQ(listed.Find(5)[0]->help, L"");

    // Names beyond the room given are left out; a put's value is unnamed.
    BSTR names[1] = {};
    UINT got = 0;
    // Room for one name returns only the member's name, leaving out its parameter's name.
    EXPECT_EQ(info->GetNames(1, names, 1, &got), S_OK);
    EXPECT_EQ(got, 1u);
    EXPECT_EQ(TakeBstr(names[0]), L"Echo");
    // A null name array is refused.
    EXPECT_EQ(info->GetNames(1, nullptr, 1, &got), E_INVALIDARG);
    // A parameter name is known to the dispatch interface too.
    std::wstring member = L"echo", parameter = L"VALUE";
    LPOLESTR lookup[2] = {member.data(), parameter.data()};
    DISPID ids[2] = {};
    EXPECT_EQ(dispatch->GetIDsOfNames(IID_NULL, lookup, 2, 0, ids), S_OK);
    // The parameter's id is its position, 0.
    EXPECT_EQ(ids[1], 0);

    DISPPARAMS none{nullptr, nullptr, 0, 0};
    // The type information does not invoke members itself, and refuses the call.
    EXPECT_EQ(info->Invoke(nullptr, 1, DISPATCH_METHOD, &none, nullptr, nullptr, nullptr),
              E_INVALIDARG);
    ITypeInfo* classInfo = nullptr;
    // No other type is referenced, so the lookup finds nothing.
    EXPECT_EQ(info->GetRefTypeInfo(0, &classInfo), TYPE_E_ELEMENTNOTFOUND);
    info->ReleaseFuncDesc(nullptr); // not one of its own: ignored
    info->Release();
}

TEST(EventSink, OffersNoTypeInformation) {
    struct Sink : EventSinkBase {
        HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*,
                       UINT*) override {
            return S_OK;
        }
    } sink;
    UINT count = 1;
    // GetTypeInfoCount reports no type information, and the count seeded with 1 is set to 0.
    EXPECT_EQ(sink.GetTypeInfoCount(&count), S_OK);
    EXPECT_EQ(count, 0u);
    ITypeInfo* info = reinterpret_cast<ITypeInfo*>(1);
    // The request is refused, and the out pointer seeded with 1 is set to null.
    EXPECT_EQ(sink.GetTypeInfo(0, 0, &info), DISP_E_BADINDEX);
    EXPECT_EQ(info, nullptr);
}

TEST_F(OleControl, ALastReleaseInsideAnEventFreesTheControlWhenTheCallReturns) {
    IConnectionPointContainer* container = nullptr;
    ASSERT_EQ(dispatch->QueryInterface(IID_IConnectionPointContainer,
                                       reinterpret_cast<void**>(&container)),
              S_OK);
    IConnectionPoint* point = nullptr;
    ASSERT_EQ(container->FindConnectionPoint(TestEventIID, &point), S_OK);
    // The connection point stays usable after the container that found it is released.
    container->Release();
    RecordingSink sink;
    DWORD cookie = 0;
    ASSERT_EQ(point->Advise(&sink, &cookie), S_OK);

    // The container lets go of everything it holds inside the event.
    int aliveAfterRelease = -1;
    // Moves the reference out of the fixture, so TearDown does not release it a second time.
    IDispatch* held = std::exchange(dispatch, nullptr);
    sink.reaction = [&](DISPID) {
        point->Unadvise(cookie);
        point->Release();
        held->Release();
        // Taken after the last external reference is gone, while the event is still being
        // delivered.
        aliveAfterRelease = liveControls;
    };
    ASSERT_EQ(Call(held, 6, {ScopedVariant::I4(1)}), S_OK);
    // The control stayed alive through the rest of the event.
    EXPECT_EQ(aliveAfterRelease, 1);
    // Once the Fire call has returned, the control is gone.
    EXPECT_EQ(liveControls, 0);
    EXPECT_EQ(sink.References(), 0u);
}
