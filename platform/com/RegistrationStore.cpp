/*
 * Keeps registry-style data in memory as keys mapping value names to strings, with every operation
 * taking the same mutex; ProcessRegistrationStore hands out one store per process, built on its
 * first call.
 */
#include "platform/com.h"

void RegistrationStore::SetValue(const std::wstring& key, const std::wstring& name,
                                 const std::wstring& value) {
    std::lock_guard<std::mutex> guard(lock);
    // Creates the key and the name as needed and overwrites any earlier value.
    keys[key][name] = value;
}

std::optional<std::wstring> RegistrationStore::GetValue(const std::wstring& key,
                                                        const std::wstring& name) const {
    std::lock_guard<std::mutex> guard(lock);
    auto found = keys.find(key);
    if (found == keys.end())
        return std::nullopt;
    auto value = found->second.find(name);
    if (value == found->second.end())
        return std::nullopt;
    return value->second;
}

bool RegistrationStore::HasKey(const std::wstring& key) const {
    std::lock_guard<std::mutex> guard(lock);
    return keys.count(key) != 0;
}

void RegistrationStore::DeleteTree(const std::wstring& key) {
    std::lock_guard<std::mutex> guard(lock);
    // The trailing backslash limits deletion to true subkeys: deleting "A\B" removes "A\B" and
    // "A\B\C" but keeps "A\BC".
    const std::wstring below = key + L"\\";
    for (auto it = keys.begin(); it != keys.end();) {
        if (it->first == key || it->first.compare(0, below.size(), below) == 0)
            it = keys.erase(it);
        else
            ++it;
    }
}

std::size_t RegistrationStore::KeyCount() const {
    std::lock_guard<std::mutex> guard(lock);
    return keys.size();
}

void RegistrationStore::Clear() {
    std::lock_guard<std::mutex> guard(lock);
    keys.clear();
}

RegistrationStore& ProcessRegistrationStore() {
    static RegistrationStore store;
    return store;
}
