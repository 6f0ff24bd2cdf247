/*
 * Tests SmartMap and the registry built on it. A SmartMap is a list of key and value pairs in
 * which Find answers the first pair for a key and duplicates are kept; SmartArray stores values
 * only. SmartMapEntry objects add their pair when constructed and remove it when destroyed.
 * SmartRegistry<T>::Instance holds the map, which the first entry creates and the last one
 * deletes, and SmartRegistryLock guards access to it. FindRegistered is checked to follow every
 * change, and both lookups are run alongside threads that keep registering and unregistering. Each
 * test relies on the TestFactoryMap registry being empty when it starts and when it ends.
 */
#include "foundation/registry/SmartMap.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace {

using Creator = int (*)();
// Each creator returns a distinct number, so a caller can tell which one a lookup found.
int CreateA() {
    return 1;
}
int CreateB() {
    return 2;
}
int CreateC() {
    return 3;
}

enum class TestKey : std::int32_t { None = 0, Two = 2, Three = 3 };

// A container type of its own, so that these tests own their registry.
class TestFactoryMap : public SmartMap<TestKey, Creator> {};
using TestEntry = SmartMapEntry<TestKey, Creator, TestFactoryMap>;

// Answers null when no registry map exists yet, and looks up the key only while the lock is held.
Creator FindLocked(TestKey key) {
    SmartRegistryLock<TestFactoryMap> lock;
    return lock.Map() ? lock.Map()->Find(key) : nullptr;
}

// The one-argument Add stores nothing in a map and returns -1. In an array it appends and returns
// the new index, and At past the end answers null.
TEST(SmartMap, OneArgumentAddStoresNothing) {
    SmartMap<TestKey, Creator> map;
    EXPECT_EQ(map.Add(&CreateA), -1);
    EXPECT_EQ(map.Size(), 0u);
    SmartArray<Creator> array;
    EXPECT_EQ(array.Add(&CreateA), 0);
    EXPECT_EQ(array.Add(&CreateB), 1);
    EXPECT_EQ(array.At(1), &CreateB);
    EXPECT_EQ(array.At(2), nullptr);
    EXPECT_EQ(array.At(100), nullptr);
}

// After removing Three, the remaining order is Two, Three (CreateC), None. This shows that Remove
// takes only the first pair for a key and keeps the order of the rest. Removing an absent key
// changes nothing, and a stored null looks the same to Find as a missing key.
TEST(SmartMap, FindAnswersTheFirstPairAndRemoveTakesIt) {
    SmartMap<TestKey, Creator> map;
    map.Add(TestKey::Three, &CreateA);
    map.Add(TestKey::Two, &CreateB);
    map.Add(TestKey::Three, &CreateC);
    map.Add(TestKey::None, nullptr);
    EXPECT_EQ(map.Find(TestKey::Three), &CreateA);
    EXPECT_EQ(map.Find(TestKey::None), nullptr);
    map.Remove(TestKey::Three);
    EXPECT_EQ(map.Find(TestKey::Three), &CreateC);
    EXPECT_EQ(map.Size(), 3u);
    EXPECT_EQ(map.At(0), &CreateB);
    map.Remove(static_cast<TestKey>(99));
    EXPECT_EQ(map.Size(), 3u);
    map.Clear();
    EXPECT_EQ(map.Size(), 0u);
    EXPECT_EQ(map.Find(TestKey::Two), nullptr);
}

// The registry must be empty at the start. Three entries create it, and when they leave scope the
// last one deletes it, so Instance is null again. A later entry starts a fresh map holding only
// its own pair.
TEST(SmartMap, EntriesFillTheRegistryAndTheLastOneDeletesIt) {
    ASSERT_EQ(SmartRegistry<TestFactoryMap>::Instance(), nullptr);
    {
        TestEntry none(TestKey::None, nullptr);
        TestEntry three(TestKey::Three, &CreateC);
        TestEntry two(TestKey::Two, &CreateB);
        ASSERT_NE(SmartRegistry<TestFactoryMap>::Instance(), nullptr);
        EXPECT_EQ(FindLocked(TestKey::Three), &CreateC);
        EXPECT_EQ(FindLocked(TestKey::None), nullptr);

        // A forced registration moves the key's one pair to the end.
        RenewSmartMapRegistration<TestKey, Creator, TestFactoryMap>(TestKey::Three, &CreateC);
        TestFactoryMap* map = SmartRegistry<TestFactoryMap>::Instance();
        EXPECT_EQ(map->Size(), 3u);
        EXPECT_EQ(map->KeyAt(2), TestKey::Three);
        EXPECT_EQ(FindLocked(TestKey::Three), &CreateC);
        // An unregistered key stays unregistered.
        RenewSmartMapRegistration<TestKey, Creator, TestFactoryMap>(static_cast<TestKey>(9),
                                                                    &CreateA);
        EXPECT_EQ(map->Size(), 3u);
    }
    EXPECT_EQ(SmartRegistry<TestFactoryMap>::Instance(), nullptr);
    {
        TestEntry again(TestKey::Two, &CreateB);
        ASSERT_NE(SmartRegistry<TestFactoryMap>::Instance(), nullptr);
        EXPECT_EQ(SmartRegistry<TestFactoryMap>::Instance()->Size(), 1u);
    }
    EXPECT_EQ(SmartRegistry<TestFactoryMap>::Instance(), nullptr);
}

// Destroying the second entry removes its own pair (CreateB), not the first pair found for the
// key. Likewise, resetting the older Two entry leaves the newer one, so two pairs remain.
TEST(SmartMap, AnEntryTakesOutItsOwnPair) {
    TestEntry first(TestKey::Three, &CreateA);
    {
        TestEntry second(TestKey::Three, &CreateB);
        EXPECT_EQ(FindLocked(TestKey::Three), &CreateA);
    }
    EXPECT_EQ(FindLocked(TestKey::Three), &CreateA);
    auto older = std::make_unique<TestEntry>(TestKey::Two, &CreateA);
    TestEntry newer(TestKey::Two, &CreateB);
    older.reset();
    EXPECT_EQ(FindLocked(TestKey::Two), &CreateB);
    EXPECT_EQ(SmartRegistry<TestFactoryMap>::Instance()->Size(), 2u);
}

// A container type whose lock the test breaks.
class BrokenLockMap : public SmartMap<TestKey, Creator> {};

TEST(SmartMap, ALockNotHadGivesNoMap) {
    BrokenLockMap map;
    // Instance returns an assignable reference, which lets the test install a map on the stack. It
    // is set back to null at the end so the registry never points at a destroyed object.
    SmartRegistry<BrokenLockMap>::Instance() = &map;
    {
        SmartRegistryLock<BrokenLockMap> lock;
        EXPECT_TRUE(lock.Held());
        EXPECT_EQ(lock.Map(), &map);
    }
    SmartRegistry<BrokenLockMap>::Lock().Close(); // every wait on it fails from now on
    {
        SmartRegistryLock<BrokenLockMap> lock;
        EXPECT_FALSE(lock.Held());
        EXPECT_EQ(lock.Map(), nullptr);
        // A lock that could not be held answers null from both Map and MapToFill, so callers must
        // check it.
        EXPECT_EQ(lock.MapToFill(), nullptr);
    }
    SmartRegistry<BrokenLockMap>::Instance() = nullptr;
}

// Even threads look up Two while odd threads add and remove Three. The base entry keeps Two
// registered the whole time, so any null or wrong creator counts as an error, and Three must be
// gone once every thread has joined.
TEST(SmartMap, LookupsAndRegistrationsRunConcurrently) {
    TestEntry base(TestKey::Two, &CreateB);
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&wrong, t] {
            for (int i = 0; i < 300; ++i) {
                if (t % 2 == 0) {
                    Creator creator = FindLocked(TestKey::Two);
                    if (creator == nullptr || creator() != 2)
                        ++wrong;
                } else {
                    TestEntry temporary(TestKey::Three, &CreateC);
                }
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_EQ(FindLocked(TestKey::Three), nullptr);
}

Creator FindFast(TestKey key) {
    return FindRegistered<TestFactoryMap, TestKey, Creator>(key);
}

// A repeated lookup must not keep answering an old value. It is checked after entries are added
// and removed, after RenewSmartMapRegistration, after a lock holder edits the map with MoveToEnd,
// and after many other keys.
TEST(SmartMap, RepeatedLookupsFollowEveryChange) {
    EXPECT_EQ(FindFast(TestKey::Two), nullptr); // no map yet
    {
        TestEntry two(TestKey::Two, &CreateA);
        EXPECT_EQ(FindFast(TestKey::Two), &CreateA);
        EXPECT_EQ(FindFast(TestKey::Two), &CreateA);
        EXPECT_EQ(FindFast(TestKey::Three), nullptr);
        {
            TestEntry three(TestKey::Three, &CreateC);
            EXPECT_EQ(FindFast(TestKey::Three), &CreateC);
            RenewSmartMapRegistration<TestKey, Creator, TestFactoryMap>(TestKey::Three, &CreateB);
            EXPECT_EQ(FindFast(TestKey::Three), &CreateB);
        }
        EXPECT_EQ(FindFast(TestKey::Three), nullptr);
        {
            SmartRegistryLock<TestFactoryMap> lock; // a holder changing the map directly
            ASSERT_NE(lock.Map(), nullptr);
            lock.Map()->MoveToEnd(TestKey::Two, &CreateB);
        }
        EXPECT_EQ(FindFast(TestKey::Two), &CreateB);
        // More keys than a thread keeps answers for.
        for (int key = 10; key < 30; ++key)
            EXPECT_EQ(FindFast(static_cast<TestKey>(key)), nullptr);
        EXPECT_EQ(FindFast(TestKey::Two), &CreateB);
    }
    EXPECT_EQ(FindFast(TestKey::Two), nullptr);
}

// Three comes and goes while the even threads look it up, so it may be null, but whenever it is
// found it must be CreateC.
TEST(SmartMap, RepeatedLookupsAndRegistrationsRunConcurrently) {
    TestEntry base(TestKey::Two, &CreateB);
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&wrong, t] {
            for (int i = 0; i < 300; ++i) {
                if (t % 2 == 0) {
                    Creator creator = FindFast(TestKey::Two);
                    Creator other = FindFast(TestKey::Three);
                    if (creator == nullptr || creator() != 2 || (other != nullptr && other() != 3))
                        ++wrong;
                } else {
                    TestEntry temporary(TestKey::Three, &CreateC);
                }
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_EQ(FindFast(TestKey::Three), nullptr);
}

} // namespace
