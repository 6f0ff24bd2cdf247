// A container keeps a viewer's state in a stream, a storage or memory and gives it to a new
// viewer: the image comes back at the scroll position it was left at.
#include "tests/support/PersistenceForms.h"
#include "tests/support/ViewerInHost.h"

#include <gtest/gtest.h>

#include <memory>

using namespace viewertest;
using test_support::AllForms;
using test_support::Form;
using test_support::Kept;
using test_support::NameOf;
using test_support::Persistence;

namespace {

// A viewer made from the kept state with the overlays off, so that every pixel shows the image;
// answer is what its load answered.
std::unique_ptr<ViewerInHost> Restored(Kept& kept, HRESULT& answer) {
    return std::make_unique<ViewerInHost>([&](test_support::ViewerControl& viewer) {
        answer = LoadFrom(viewer, kept);
        EXPECT_EQ(Put(viewer.Dispatch(), DisplayCompassId, ScopedVariant::Bool(false)), S_OK);
        EXPECT_EQ(Call(viewer.Dispatch(), DisplayCopyrightId, {ScopedVariant::I2(0)}), S_OK);
    });
}

} // namespace

TEST(PersistenceForms, EachFormBringsBackTheImageAtItsScrollPosition) {
    ViewerInHost source;
    const auto sample = source.Write(ObliqueSample(L"kept", 1000, 800));
    ASSERT_EQ(source.Load(sample.imagePath), 0);
    ASSERT_TRUE(UITypes::OnScrollBy(source.Window(), XYPair<int>(-200, 150)));
    ASSERT_EQ(source.ScrollPosition(), XYPair<int>(100, 400));
    const auto image = DecodedPixels(sample.imagePath);

    for (Form form : AllForms) {
        Kept kept{form, nullptr, nullptr, {}};
        ASSERT_EQ(SaveIn(source.viewer, kept), S_OK) << NameOf(form);
        HRESULT answer = E_UNEXPECTED;
        const auto restored = Restored(kept, answer);
        ASSERT_EQ(answer, S_OK) << NameOf(form);
        const CQuorvantelViewerCtrl& control = restored->Control();
        EXPECT_EQ(control.GetImagePath(), sample.imagePath) << NameOf(form);
        EXPECT_EQ(control.GetScrollPosX(), 100) << NameOf(form);
        EXPECT_EQ(control.GetScrollPosY(), 400) << NameOf(form);
        EXPECT_EQ(restored->ScrollPosition(), XYPair<int>(100, 400)) << NameOf(form);
        EXPECT_EQ(CountMismatches(restored->Pixels(), image, XYPair<double>(100, 400), 1.0,
                                  RECT{0, 0, 400, 300}),
                  0)
            << NameOf(form);
    }
}

// A save clears the modified flag when asked, a property put sets it again; InitNew brings the
// defaults: no scroll position, and the path stays (it has no default).
TEST(PersistenceForms, IsDirtyFollowsSavesAndChangesAndInitNewGivesTheDefaults) {
    ViewerInHost source;
    const auto sample = source.Write(ObliqueSample(L"dirty", 1000, 800));
    ASSERT_EQ(source.Load(sample.imagePath), 0);
    ASSERT_TRUE(UITypes::OnScrollBy(source.Window(), XYPair<int>(-200, 150)));
    auto stream = Persistence<IPersistStreamInit>(source.viewer, IID_IPersistStreamInit);
    auto storage = Persistence<IPersistStorage>(source.viewer, IID_IPersistStorage);
    auto memory = Persistence<IPersistMemory>(source.viewer, IID_IPersistMemory);
    const auto changeAProperty = [&] {
        EXPECT_EQ(Put(source.Dispatch(), DisplayCompassId, ScopedVariant::Bool(false)), S_OK);
    };

    for (Form form : AllForms) {
        changeAProperty();
        EXPECT_EQ(stream->IsDirty(), S_OK) << NameOf(form);
        Kept kept{form, nullptr, nullptr, {}};
        ASSERT_EQ(SaveIn(source.viewer, kept, FALSE), S_OK) << NameOf(form);
        EXPECT_EQ(memory->IsDirty(), S_OK) << NameOf(form);
        ASSERT_EQ(SaveIn(source.viewer, kept, TRUE), S_OK) << NameOf(form);
        EXPECT_EQ(stream->IsDirty(), S_FALSE) << NameOf(form);
        EXPECT_EQ(storage->IsDirty(), S_FALSE) << NameOf(form);
        EXPECT_EQ(memory->IsDirty(), S_FALSE) << NameOf(form);
    }

    // InitNew through each form; what a save writes afterwards loads into a new viewer as
    // the defaults.
    for (Form form : AllForms) {
        changeAProperty();
        switch (form) {
        case Form::Stream:
            ASSERT_EQ(stream->InitNew(), S_OK);
            break;
        case Form::Storage:
            ASSERT_EQ(storage->InitNew(test_support::NewStorage().get()), S_OK);
            break;
        case Form::Memory:
            ASSERT_EQ(memory->InitNew(), S_OK);
            break;
        }
        EXPECT_EQ(stream->IsDirty(), S_FALSE) << NameOf(form);
        EXPECT_EQ(source.Control().GetScrollPosX(), 0) << NameOf(form);
        EXPECT_EQ(source.Control().GetScrollPosY(), 0) << NameOf(form);
        EXPECT_EQ(source.Control().GetImagePath(), sample.imagePath) << NameOf(form);
    }
    test_support::ViewerControl fresh;
    ASSERT_EQ(Persistence<IPersistMemory>(fresh, IID_IPersistMemory)->InitNew(), S_OK);
    Kept kept{Form::Memory, nullptr, nullptr, {}};
    ASSERT_EQ(SaveIn(fresh, kept), S_OK);
    HRESULT answer = E_UNEXPECTED;
    const auto restored = Restored(kept, answer);
    ASSERT_EQ(answer, S_OK);
    EXPECT_EQ(restored->Control().GetImagePath(), L"");
    EXPECT_EQ(restored->Control().GetScrollPosX(), 0);
    EXPECT_EQ(restored->Control().GetScrollPosY(), 0);
    EXPECT_EQ(restored->Control().GetImage(), nullptr);
}

// The scroll position and the image path are saved too: a scroll or a load after a save makes
// the viewer dirty although no property was put, and a scroll back to the saved position makes
// it clean again.
TEST(PersistenceForms, IsDirtyFollowsScrollsAndLoads) {
    ViewerInHost source;
    const auto sample = source.Write(ObliqueSample(L"moved", 1000, 800));
    auto stream = Persistence<IPersistStreamInit>(source.viewer, IID_IPersistStreamInit);
    Kept kept{Form::Stream, nullptr, nullptr, {}};
    ASSERT_EQ(SaveIn(source.viewer, kept, TRUE), S_OK);
    EXPECT_EQ(stream->IsDirty(), S_FALSE);

    ASSERT_EQ(source.Load(sample.imagePath), 0);
    EXPECT_EQ(stream->IsDirty(), S_OK) << "after a load";
    ASSERT_EQ(SaveIn(source.viewer, kept, TRUE), S_OK);
    EXPECT_EQ(stream->IsDirty(), S_FALSE);

    const XYPair<int> saved = source.ScrollPosition();
    ASSERT_TRUE(UITypes::OnScrollBy(source.Window(), XYPair<int>(-50, 40)));
    EXPECT_EQ(stream->IsDirty(), S_OK) << "after a scroll";
    ASSERT_TRUE(UITypes::OnScrollBy(source.Window(), XYPair<int>(50, -40)));
    ASSERT_EQ(source.ScrollPosition(), saved);
    EXPECT_EQ(stream->IsDirty(), S_FALSE) << "back at the saved position";
}
