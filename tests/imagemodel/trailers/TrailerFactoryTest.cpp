/*
 * Tests the trailer factory registry. Forced registrations repeated in the same process leave one
 * entry per identity. CreateTrailer builds the registered kind with the size it is given. An
 * identity with no creator, or whose creator throws, gives a DummyTrailer that keeps the identity
 * and size. A TrailerFactoryEntry registers its identity only while it is in scope.
 */
#include "imagemodel/trailers/TrailerFactory.h"
#include "imagemodel/trailers/DummyTrailer.h"
#include "imagemodel/trailers/ImageTrailer.h"
#include "imagemodel/trailers/ThumbnailTrailer.h"

#include <gtest/gtest.h>

using namespace TrailerQuorvantelInternalOnly;

namespace {

// Counts the registry keys equal to identity while holding the registry lock. A null map counts as
// zero.
int CountOf(FileIdentity identity) {
    SmartRegistryLock<TrailerFactoryMap> lock;
    int count = 0;
    for (unsigned i = 0; lock.Map() != nullptr && i < lock.Map()->Size(); ++i)
        count += lock.Map()->KeyAt(i) == identity ? 1 : 0;
    return count;
}

// Always throws, so CreateTrailer's fallback to a dummy is the only way to get a trailer.
std::shared_ptr<Trailer> ThrowingCreator(unsigned) {
    throw std::runtime_error("no trailer");
}

} // namespace

TEST(TrailerFactoryTest, ForcedRegistrationsKeepOneEntryPerIdentity) {
    RegisterImageTrailer();
    RegisterThumbnailTrailer();
    RegisterNullTrailer();
    EXPECT_EQ(CountOf(QVTTrailer::Types::NullTrailerIdentity), 1);
    EXPECT_EQ(CountOf(QVTTrailer::Types::ImageTrailerIdentity), 1);
    EXPECT_EQ(CountOf(QVTTrailer::Types::ThumbnailTrailerIdentity), 1);
}

TEST(TrailerFactoryTest, RegisteredKindsAreMadeWithTheSizeRead) {
    auto facts = CreateTrailer(QVTTrailer::Types::ImageTrailerIdentity, 112, 191);
    EXPECT_NE(std::dynamic_pointer_cast<ImageTrailer>(facts), nullptr);
    EXPECT_EQ(facts->GetSize(), 112u);
    auto thumbnail = CreateTrailer(QVTTrailer::Types::ThumbnailTrailerIdentity, 20, 191);
    EXPECT_NE(std::dynamic_pointer_cast<ThumbnailTrailer>(thumbnail), nullptr);
}

TEST(TrailerFactoryTest, IdentitiesWithoutCreatorMakeDummyTrailers) {
    // The values cover 0 and the largest 32-bit identity, and none of them has a creator.
    for (std::uint32_t identity : {0u, 5u, 7u, 12u, 0xFFFFFFFFu}) {
        auto trailer = CreateTrailer(static_cast<FileIdentity>(identity), 30, 191);
        ASSERT_NE(std::dynamic_pointer_cast<DummyTrailer>(trailer), nullptr) << identity;
        EXPECT_EQ(trailer->GetIdentity(), identity);
        EXPECT_EQ(trailer->GetSize(), 30u);
    }
}

TEST(TrailerFactoryTest, LaterKindsRegisterAndAThrowingCreatorFallsBack) {
    const auto identity = static_cast<FileIdentity>(77);
    {
        TrailerFactoryEntry entry(identity, &ThrowingCreator);
        auto trailer = CreateTrailer(identity, 16, 191);
        EXPECT_NE(std::dynamic_pointer_cast<DummyTrailer>(trailer), nullptr);
    }
    // The entry's scope has ended, so its identity must be gone from the registry.
    EXPECT_EQ(CountOf(identity), 0);
}
