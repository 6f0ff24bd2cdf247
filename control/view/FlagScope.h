// Holds a flag at a value for a scope and gives it the other value when the scope ends, however
// it ends.
#pragma once

namespace UITypes {

class FlagScope {
public:
    FlagScope(bool& flag, bool during) : flag(flag), after(!during) { flag = during; }
    ~FlagScope() { flag = after; }
    FlagScope(const FlagScope&) = delete;
    FlagScope& operator=(const FlagScope&) = delete;

private:
    bool& flag;
    bool after;
};

} // namespace UITypes
