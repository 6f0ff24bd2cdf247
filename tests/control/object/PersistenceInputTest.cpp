// Records a container hands to the stream, storage and memory forms of persistence, damaged or
// hostile: each is refused with a failure code and the control keeps what it held.
#include "tests/support/AllocationCount.h"
#include "tests/support/DispatchClient.h"
#include "tests/support/PersistenceForms.h"
#include "tests/support/PropertyRecord.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <random>
#include <string>
#include <vector>

using namespace test_support;

namespace {

// The same version the property-bag tests treat as current.
constexpr std::int32_t CurrentVersion = 0x10001;
// Putting Src through dispatch is how Prepare marks the control dirty after a load.
constexpr DISPID SrcId = 1;

// The version and both scroll positions.
PropertyRecord Scrolled(std::int32_t version = CurrentVersion) {
    // Holds no ImagePath. The tests below append one, or leave it out to build a record that lacks
    // a property.
    return PropertyRecord().I4(u"_Version", version).I4(u"ScrollPosX", 1).I4(u"ScrollPosY", 2);
}

// The complete record: all four properties, each of the type the control expects.
PropertyRecord Good(const std::u16string& path = u"C:\\images\\site.jpg", std::int32_t x = 300,
                    std::int32_t y = 120) {
    return PropertyRecord()
        .I4(u"_Version", CurrentVersion)
        .Text(u"ImagePath", path)
        .I4(u"ScrollPosX", x)
        .I4(u"ScrollPosY", y);
}

// What the control holds of its persisted state.
struct Persisted {
    LONG x;
    LONG y;
    std::wstring path;
    // Read from IsDirty answering S_OK, whichever form the record was loaded through.
    bool dirty;
    bool operator==(const Persisted&) const = default;
};

// Prints the path's length rather than its text, so a path holding lone surrogates still prints.
std::ostream& operator<<(std::ostream& out, const Persisted& held) {
    return out << "(" << held.x << ", " << held.y << ", path of " << held.path.size()
               << " characters, " << (held.dirty ? "dirty" : "clean") << ")";
}

Persisted HeldBy(const ViewerControl& viewer) {
    const CQuorvantelViewerCtrl& control = viewer.Control();
    return {control.GetScrollPosX(), control.GetScrollPosY(), control.GetImagePath(),
            Persistence<IPersistStreamInit>(viewer, IID_IPersistStreamInit)->IsDirty() == S_OK};
}

// A control that loaded a record of its own and was changed since: dirty.
void Prepare(const ViewerControl& viewer) {
    // Asserted so that a failing setup stops the test. Every later comparison starts from {7, 9,
    // kept.jpg, dirty}, so a load that changed even part of this state shows up.
    ASSERT_EQ(LoadBytesIn(Form::Memory, viewer, Good(u"kept.jpg", 7, 9).Bytes()), S_OK);
    ASSERT_EQ(Put(viewer.Dispatch(), SrcId, ScopedVariant::Text(L"changed")), S_OK);
    ASSERT_EQ(HeldBy(viewer), (Persisted{7, 9, L"kept.jpg", true}));
}

struct BadRecord {
    const char* what;
    std::vector<BYTE> bytes;
    // The failure code expected from each form for these bytes.
    HRESULT answer;
};

// One damaged record for each check the loader makes, each paired with the code it must answer.
std::vector<BadRecord> BadRecords() {
    // goodBody + 1 announces one byte more than Good's record carries after its first 12 bytes.
    const std::size_t goodBody = Good().Bytes().size() - 12;
    // READFAULT means too few bytes are present, including a length of 1 << 20 (at the cap) with
    // little after it. One byte above the cap is DOCFILECORRUPT. INVALIDHEADER marks other leading
    // bytes, and OLDFORMAT marks another layout or version. Names are matched regardless of case,
    // so "SCROLLPOSX" counts as a duplicate.
    return {
        {"an empty record", {}, STG_E_READFAULT},
        {"other leading bytes", Good().Magic("CPXT").Bytes(), STG_E_INVALIDHEADER},
        {"another layout", Good().Layout(2).Bytes(), STG_E_OLDFORMAT},
        {"another version", Scrolled(0x10002).Text(u"ImagePath", u"other.jpg").Bytes(),
         STG_E_OLDFORMAT},
        {"a body length beyond what follows",
         Good().BodyLength(static_cast<std::uint32_t>(goodBody + 1)).Bytes(), STG_E_READFAULT},
        {"a body length at the cap, with little following", Good().BodyLength(1u << 20).Bytes(),
         STG_E_READFAULT},
        {"a body length above the cap", Good().BodyLength((1u << 20) + 1).Bytes(),
         STG_E_DOCFILECORRUPT},
        {"a body length beyond any memory", Good().BodyLength(0xFFFFFFFFu).Bytes(),
         STG_E_DOCFILECORRUPT},
        {"a text length beyond the body",
         Scrolled().TextOfLength(u"ImagePath", 0xFFFFFFF0u, u"C:\\x").Bytes(),
         STG_E_DOCFILECORRUPT},
        {"a text length one beyond the body",
         Scrolled().TextOfLength(u"ImagePath", 5, u"C:\\x").Bytes(), STG_E_DOCFILECORRUPT},
        {"a name length beyond the body",
         PropertyRecord().I4(u"_Version", CurrentVersion).U16(400).Units(u"ScrollPosX").Bytes(),
         STG_E_DOCFILECORRUPT},
        {"an empty name", Good().U16(0).U16(PropertyRecord::I4Type).U32(1).Bytes(),
         STG_E_DOCFILECORRUPT},
        {"an unpaired high surrogate", Good(u"C:\\\xD83D.jpg").Bytes(), STG_E_DOCFILECORRUPT},
        {"a lone low surrogate", Good(u"C:\\\xDE00.jpg").Bytes(), STG_E_DOCFILECORRUPT},
        {"a high surrogate ending the text", Good(u"C:\\x\xD83D").Bytes(), STG_E_DOCFILECORRUPT},
        {"a surrogate in a name", Good().I4(u"Other\xDC00", 3).Bytes(), STG_E_DOCFILECORRUPT},
        {"an unknown value type", Good().U16(5).Units(u"Other").U16(5).U32(0).U32(0).Bytes(),
         STG_E_DOCFILECORRUPT},
        {"a name twice", Good().I4(u"SCROLLPOSX", 5).Bytes(), STG_E_DOCFILECORRUPT},
        {"a byte after the last property", Good().U8(0).Bytes(), STG_E_DOCFILECORRUPT},
        {"a property missing",
         PropertyRecord()
             .I4(u"_Version", CurrentVersion)
             .Text(u"ImagePath", u"other.jpg")
             .I4(u"ScrollPosX", 1)
             .Bytes(),
         STG_E_DOCFILECORRUPT},
        {"a property of another type",
         PropertyRecord()
             .I4(u"_Version", CurrentVersion)
             .Text(u"ImagePath", u"other.jpg")
             .Text(u"ScrollPosX", u"1")
             .I4(u"ScrollPosY", 2)
             .Bytes(),
         STG_E_DOCFILECORRUPT},
        {"no version",
         PropertyRecord()
             .Text(u"ImagePath", u"other.jpg")
             .I4(u"ScrollPosX", 1)
             .I4(u"ScrollPosY", 2)
             .Bytes(),
         STG_E_DOCFILECORRUPT},
    };
}

} // namespace

// A successful load from a dirty control leaves it clean in every form.
TEST(PersistenceInput, TheGoodRecordLoadsInEveryForm) {
    for (Form form : AllForms) {
        ViewerControl viewer;
        Prepare(viewer);
        EXPECT_EQ(LoadBytesIn(form, viewer, Good().Bytes()), S_OK) << NameOf(form);
        EXPECT_EQ(HeldBy(viewer), (Persisted{300, 120, L"C:\\images\\site.jpg", false}))
            << NameOf(form);
    }
}

TEST(PersistenceInput, EachDamagedRecordFailsAndChangesNothing) {
    // Every bad record is tried in every form, with a fresh, prepared control for each pair.
    for (const BadRecord& bad : BadRecords()) {
        for (Form form : AllForms) {
            ViewerControl viewer;
            Prepare(viewer);
            const Persisted before = HeldBy(viewer);
            EXPECT_EQ(LoadBytesIn(form, viewer, bad.bytes), bad.answer)
                << bad.what << " in " << NameOf(form);
            EXPECT_EQ(HeldBy(viewer), before) << bad.what << " in " << NameOf(form);
        }
    }
}

// Every record cut short, from nothing to one byte less than the whole.
TEST(PersistenceInput, ARecordCutAtAnyByteFailsAndChangesNothing) {
    const std::vector<BYTE> good = Good().Bytes();
    // One control serves every cut. No cut may change it, so its state can be compared against the
    // same before each time.
    ViewerControl viewer;
    Prepare(viewer);
    const Persisted before = HeldBy(viewer);
    // Lengths run from 0 up to one byte less than the whole record, and all of them must answer
    // READFAULT.
    for (std::size_t length = 0; length < good.size(); ++length) {
        const std::vector<BYTE> cut(good.begin(), good.begin() + length);
        for (Form form : AllForms) {
            EXPECT_EQ(LoadBytesIn(form, viewer, cut), STG_E_READFAULT)
                << length << " bytes in " << NameOf(form);
            EXPECT_EQ(HeldBy(viewer), before) << length << " bytes in " << NameOf(form);
        }
    }
}

// A length is checked against the cap and against what remains before anything is held for it:
// what the load allocates stays far below the lengths the record announces.
TEST(PersistenceInput, AnnouncedLengthsAllocateNothingOfTheirSize) {
    const std::vector<BadRecord> records = BadRecords();
    // These announce 1 MiB, about 4 GiB and a text length near 4 GiB.
    for (const char* what : {"a body length at the cap, with little following",
                             "a body length beyond any memory", "a text length beyond the body"}) {
        const auto found = std::find_if(records.begin(), records.end(),
                                        [&](const BadRecord& bad) { return bad.what == what; });
        ASSERT_NE(found, records.end()) << what;
        for (Form form : {Form::Stream, Form::Memory}) {
            ViewerControl viewer;
            Prepare(viewer);
            // Created after Prepare, so the setup's own allocations are not counted.
            allocationcount::CountedAllocations counted;
            EXPECT_TRUE(FAILED(LoadBytesIn(form, viewer, found->bytes)));
            // Less than 64 KiB, far below any of the announced lengths.
            EXPECT_LT(counted.Bytes(), 64u * 1024u) << what << " in " << NameOf(form);
        }
    }
}

// Records cut at a random byte or with a few bytes changed, from a fixed seed: a load either
// fails and changes nothing, or takes a record that a save writes back and loads again alike.
TEST(PersistenceInput, AGeneratedSweepOfCutAndChangedRecords) {
    // The path holds a character outside the basic plane, so the record carries a surrogate pair
    // that a load must accept.
    const std::vector<BYTE> good = Good(u"D:\\sites\\\U0001F30D north.jpg").Bytes();
    // A fixed seed, so every run replays the same rounds.
    std::mt19937 random(20261216u);
    int refused = 0;
    for (int round = 0; round < 300; ++round) {
        std::vector<BYTE> bytes = good;
        // One round in three cuts the record to a random shorter length. The other rounds XOR one
        // to three random bytes with a nonzero mask.
        if (round % 3 == 0) {
            bytes.resize(std::uniform_int_distribution<std::size_t>(0, good.size() - 1)(random));
        } else {
            const int changes = std::uniform_int_distribution<int>(1, 3)(random);
            for (int i = 0; i < changes; ++i) {
                const std::size_t at =
                    std::uniform_int_distribution<std::size_t>(0, bytes.size() - 1)(random);
                bytes[at] ^= static_cast<BYTE>(std::uniform_int_distribution<int>(1, 255)(random));
            }
        }
        const Form form = AllForms[round % 3];
        ViewerControl viewer;
        Prepare(viewer);
        const Persisted before = HeldBy(viewer);
        const HRESULT answer = LoadBytesIn(form, viewer, bytes);
        // A refused record must leave the control's state as Prepare left it.
        if (FAILED(answer)) {
            ++refused;
            EXPECT_EQ(HeldBy(viewer), before) << "round " << round << " in " << NameOf(form);
            continue;
        }
        const Persisted loaded = HeldBy(viewer);
        // An accepted record is saved and loaded into a second control, which must then hold the
        // same state, dirty flag included.
        Held<IStream> saved = NewStream();
        ASSERT_EQ(Persistence<IPersistStreamInit>(viewer, IID_IPersistStreamInit)
                      ->Save(saved.get(), TRUE),
                  S_OK);
        ViewerControl again;
        ASSERT_EQ(LoadBytesIn(Form::Stream, again, StreamBytes(saved.get())), S_OK) << round;
        EXPECT_EQ(HeldBy(again), loaded) << "round " << round;
    }
    // More than half of the 300 rounds must be refused.
    EXPECT_GT(refused, 150);
}
