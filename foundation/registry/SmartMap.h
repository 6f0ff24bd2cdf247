// Process-wide registries from a key to a creator, filled by static registration entries.
//
// Each container type has one live map (created by the first registration, deleted when its
// last pair leaves) and one lock. Users take the lock, find the creator and call it while
// still holding the lock.
#pragma once

#include "foundation/sync/EventHandleManager.h"
#include "platform/kernel.h"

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
    void Add(K key, T item) {
        keys.push_back(key);
        this->items.push_back(item);
    }
    // Removes the first pair with the key; later pairs with the same key stay.
    void Remove(K key) {
        for (std::size_t i = 0; i < keys.size(); ++i) {
            if (keys[i] == key) {
                keys.erase(keys.begin() + static_cast<std::ptrdiff_t>(i));
                this->items.erase(this->items.begin() + static_cast<std::ptrdiff_t>(i));
                return;
            }
        }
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
    std::vector<K> keys;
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
};

// Takes a registry's lock for a scope, waiting without limit.
template <class Container> class SmartRegistryLock {
public:
    SmartRegistryLock() { SmartRegistry<Container>::Lock().Wait(INFINITE); }
    ~SmartRegistryLock() { SmartRegistry<Container>::Lock().Set(); }
    SmartRegistryLock(const SmartRegistryLock&) = delete;
    SmartRegistryLock& operator=(const SmartRegistryLock&) = delete;
    Container* Map() const { return SmartRegistry<Container>::Instance(); }
};

template <class T, class Container> class SmartArrayEntry {
public:
    explicit SmartArrayEntry(T item) : item(item) {}
    SmartArrayEntry(const SmartArrayEntry&) = delete;
    SmartArrayEntry& operator=(const SmartArrayEntry&) = delete;
    // Deletes the container when it is empty.
    virtual ~SmartArrayEntry() {
        SmartRegistryLock<Container> lock;
        DeleteIfEmpty();
    }

protected:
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
    SmartMapEntry(K key, T item) : SmartArrayEntry<T, Container>(item), key(key) {
        SmartRegistryLock<Container> lock;
        Container*& container = SmartRegistry<Container>::Instance();
        if (container == nullptr) {
            try {
                container = new (std::nothrow) Container();
            } catch (...) {
                container = nullptr;
            }
        }
        if (container != nullptr)
            container->Add(key, item);
    }
    // Takes out the first pair with this entry's key, not necessarily its own.
    ~SmartMapEntry() override {
        SmartRegistryLock<Container> lock;
        Container* container = SmartRegistry<Container>::Instance();
        if (container != nullptr) {
            container->Remove(key);
            this->DeleteIfEmpty();
        }
    }

private:
    K key;
};
