// Holds a flag at a value for a scope and gives it back the value it had when the scope ends,
// however it ends (so scopes may nest).
#pragma once

namespace UITypes {

class FlagScope {
public:
    FlagScope(bool& flag, bool during) : flag(flag), after(flag) { flag = during; }
    ~FlagScope() { flag = after; }
    FlagScope(const FlagScope&) = delete;
    FlagScope& operator=(const FlagScope&) = delete;

private:
    bool& flag;
    bool after;
};

} // namespace UITypes
