// Process-wide registries from a key to a creator, filled by static registration entries.
//
// Each container type has one live map (created by the first registration, deleted when its
// last pair leaves) and one lock. Users take the lock, find the creator, give the lock back and
// then call the creator, so a creator may itself use the registry.
#pragma once

#include "foundation/sync/EventHandleManager.h"
#include "platform/kernel.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <new>
#include <vector>

template <class T> class SmartArray {
public:
    virtual ~SmartArray() = default;
    virtual void Clear() {
        items.clear();
        items.shrink_to_fit();
    }
    virtual unsigned Size() { return static_cast<unsigned>(items.size()); }
    virtual int Add(T item) {
        items.push_back(item);
        return static_cast<int>(items.size()) - 1;
    }
    virtual T At(unsigned index) { return index < items.size() ? items[index] : T{}; }

protected:
    std::vector<T> items;
};

template <class K, class T> class SmartMap : public SmartArray<T> {
public:
    ~SmartMap() override = default;
    void Clear() override {
        keys.clear();
        SmartArray<T>::Clear();
    }
    unsigned Size() override { return static_cast<unsigned>(keys.size()); }
    // A creator enters a map only together with its key.
    int Add(T) override { return -1; }
    // owner tells apart pairs with the same key: the registration entry that added the pair.
    void Add(K key, T item, const void* owner = nullptr) {
        keys.push_back(key);
        this->items.push_back(item);
        try {
            owners.push_back(owner);
        } catch (...) {
            keys.pop_back();
            this->items.pop_back();
            throw;
        }
    }
    // Removes the first pair with the key; later pairs with the same key stay.
    void Remove(K key) {
        for (std::size_t i = 0; i < keys.size(); ++i) {
            if (keys[i] == key) {
                Erase(i);
                return;
            }
        }
    }
    // Removes the pair the owner added, if it is still there.
    void RemoveOwned(const void* owner) {
        for (std::size_t i = 0; i < owners.size(); ++i) {
            if (owner != nullptr && owners[i] == owner) {
                Erase(i);
                return;
            }
        }
    }
    // The first pair with the key goes to the end with the given item, as if registered anew;
    // false, changing nothing, when no pair has the key.
    bool MoveToEnd(K key, T item) {
        for (std::size_t i = 0; i < keys.size(); ++i) {
            if (keys[i] == key) {
                const void* owner = owners[i];
                Erase(i);
                Add(key, item, owner); // the capacity of the erased pair is still there
                return true;
            }
        }
        return false;
    }
    // The item of the first pair with the key; null when none (or when its item is null).
    T Find(K key) {
        for (std::size_t i = 0; i < keys.size(); ++i)
            if (keys[i] == key)
                return this->items[i];
        return T{};
    }
    // The key of pair i (for inspection).
    K KeyAt(unsigned index) const { return keys.at(index); }

private:
    void Erase(std::size_t i) {
        const auto at = static_cast<std::ptrdiff_t>(i);
        keys.erase(keys.begin() + at);
        this->items.erase(this->items.begin() + at);
        owners.erase(owners.begin() + at);
    }

    std::vector<K> keys;
    std::vector<const void*> owners;
};

// The process-wide state of one container type: its live map and its lock.
template <class Container> struct SmartRegistry {
    static Container*& Instance() {
        static Container* container = nullptr;
        return container;
    }
    static EventHandleManager& Lock() {
        // Never destroyed, so that entries destroyed at unload still find it.
        static auto* lock = new EventHandleManager(true, false);
        return *lock;
    }
    // Counts the times a holder that may have changed the map gave the lock back.
    static std::atomic<std::uint64_t>& Changes() {
        static std::atomic<std::uint64_t> changes{1};
        return changes;
    }
};

// What a holder of a registry's lock does with the map: a reader leaves it as it is.
enum class SmartRegistryAccess { Change, Read };

// Takes a registry's lock for a scope, waiting without limit. A failed wait holds nothing:
// nothing is given back and there is no map to use.
template <class Container> class SmartRegistryLock {
public:
    explicit SmartRegistryLock(SmartRegistryAccess access = SmartRegistryAccess::Change)
        : held(SmartRegistry<Container>::Lock().Wait(INFINITE) == WaitSignalled), access(access) {}
    ~SmartRegistryLock() {
        if (!held)
            return;
        if (access == SmartRegistryAccess::Change)
            SmartRegistry<Container>::Changes().fetch_add(1, std::memory_order_release);
        SmartRegistry<Container>::Lock().Set();
    }
    SmartRegistryLock(const SmartRegistryLock&) = delete;
    SmartRegistryLock& operator=(const SmartRegistryLock&) = delete;
    bool Held() const { return held; }
    // The live map; null when there is none or the lock is not held.
    Container* Map() const { return held ? SmartRegistry<Container>::Instance() : nullptr; }
    // The live map to fill, made when there is none; null when that fails or the lock is not
    // held.
    Container* MapToFill() const {
        if (!held)
            return nullptr;
        Container*& container = SmartRegistry<Container>::Instance();
        if (container == nullptr) {
            try {
                container = new (std::nothrow) Container();
            } catch (...) {
                container = nullptr;
            }
        }
        return container;
    }

private:
    bool held;
    SmartRegistryAccess access;
};

// The item of the first pair with the key, as a lookup under the lock answers it. Each thread
// keeps the answers for its last few keys while no holder of the lock may have changed the
// map, so that a repeated lookup takes no lock.
template <class Container, class K, class T> T FindRegistered(K key) {
    struct Answer {
        K key{};
        T item{};
    };
    struct Answers {
        std::uint64_t changes = 0; // never a count the registry shows
        std::array<Answer, 8> kept{};
        std::size_t count = 0;
        std::size_t next = 0;
    };
    thread_local Answers answers;
    if (answers.changes == SmartRegistry<Container>::Changes().load(std::memory_order_acquire)) {
        for (std::size_t i = 0; i < answers.count; ++i)
            if (answers.kept[i].key == key)
                return answers.kept[i].item;
    }
    SmartRegistryLock<Container> lock(SmartRegistryAccess::Read);
    Container* map = lock.Map();
    const T item = map != nullptr ? map->Find(key) : T{};
    if (!lock.Held())
        return item;
    const std::uint64_t changes =
        SmartRegistry<Container>::Changes().load(std::memory_order_relaxed);
    if (answers.changes != changes) {
        answers.changes = changes;
        answers.count = answers.next = 0;
    }
    answers.kept[answers.next] = Answer{key, item};
    answers.next = (answers.next + 1) % answers.kept.size();
    answers.count = std::min(answers.count + 1, answers.kept.size());
    return item;
}

template <class T, class Container> class SmartArrayEntry {
public:
    explicit SmartArrayEntry(T item) : item(item) {}
    SmartArrayEntry(const SmartArrayEntry&) = delete;
    SmartArrayEntry& operator=(const SmartArrayEntry&) = delete;
    // Deletes the container when it is empty.
    virtual ~SmartArrayEntry() {
        SmartRegistryLock<Container> lock;
        if (lock.Held())
            DeleteIfEmpty();
    }

protected:
    // Under the lock.
    static void DeleteIfEmpty() {
        Container*& container = SmartRegistry<Container>::Instance();
        if (container != nullptr && container->Size() == 0) {
            delete container;
            container = nullptr;
        }
    }

    T item;
};

template <class K, class T, class Container>
class SmartMapEntry : public SmartArrayEntry<T, Container> {
public:
    // Nothing is reported: when no map could be made, the pair is not registered.
    SmartMapEntry(K key, T item) : SmartArrayEntry<T, Container>(item), key(key) {
        SmartRegistryLock<Container> lock;
        try {
            if (Container* container = lock.MapToFill())
                container->Add(key, item, this);
        } catch (...) {
            this->DeleteIfEmpty();
        }
    }
    // Takes out the pair this entry added.
    ~SmartMapEntry() override {
        SmartRegistryLock<Container> lock;
        if (Container* container = lock.Map()) {
            container->RemoveOwned(this);
            this->DeleteIfEmpty();
        }
    }

private:
    K key;
};

// A forced registration: the pair already registered for the key goes to the end of the
// registry with the given item, its entry still owning it. Without such a pair nothing changes.
template <class K, class T, class Container> void RenewSmartMapRegistration(K key, T item) {
    SmartRegistryLock<Container> lock;
    if (Container* container = lock.Map())
        (void)container->MoveToEnd(key, item); // false: not registered, nothing to renew
}
