// Results of internal operations. An empty result, or one whose record holds code 0, is a
// success; a failure is a pooled record with a code, a message, three arguments and the
// inner result that caused it, so that a result is a chain from effect to cause.
#pragma once

#include "foundation/status/FixedPool.h"

#include <cstdint>
#include <string>
#include <vector>

// One value for a message conversion: an integer, or a text with static lifetime.
struct StatusArgument {
    constexpr StatusArgument() = default;
    constexpr StatusArgument(int number) : value(number) {}
    constexpr StatusArgument(long number) : value(number) {}
    constexpr StatusArgument(long long number) : value(number) {}
    constexpr StatusArgument(unsigned number) : value(number) {}
    constexpr StatusArgument(unsigned long number) : value(static_cast<std::int64_t>(number)) {}
    constexpr StatusArgument(unsigned long long number)
        : value(static_cast<std::int64_t>(number)) {}
    constexpr StatusArgument(const wchar_t* staticText) : text(staticText) {}

    std::int64_t value = 0;
    const wchar_t* text = nullptr;
};

class ReturnStatusInfo;

class [[nodiscard]] ReturnStatusPoolPtr
    : public vql::pool_ptr<ReturnStatusInfo, ReturnStatusPoolPtr> {
public:
    using Base = vql::pool_ptr<ReturnStatusInfo, ReturnStatusPoolPtr>;

    ReturnStatusPoolPtr() = default;
    ReturnStatusPoolPtr(ReturnStatusInfo* record, support_type* pool) : Base(record, pool) {}
    ReturnStatusPoolPtr(ReturnStatusPoolPtr&& other) noexcept { TakeFrom(other); }
    ReturnStatusPoolPtr& operator=(ReturnStatusPoolPtr&& other) noexcept {
        TakeFrom(other);
        return *this;
    }
    ~ReturnStatusPoolPtr() override = default;

    bool IsSuccess() const;
    // The head record's code; 0 for an empty result.
    std::int32_t Code() const;
    // The head record's message; empty for an empty result.
    std::wstring Message() const;
    ReturnStatusInfo* operator->() const { return get(); }
};

class ReturnStatusInfo {
public:
    virtual ~ReturnStatusInfo() = default;

    // Fills the record; the inner record is taken out of the caller's handle.
    void Set(std::int32_t code, const std::wstring& message, StatusArgument argument1,
             StatusArgument argument2, StatusArgument argument3, ReturnStatusPoolPtr* inner);

    ReturnStatusPoolPtr inner;
    std::int32_t code = 0;
    std::wstring message;
    StatusArgument argument1;
    StatusArgument argument2;
    StatusArgument argument3;
};

bool operator==(const ReturnStatusPoolPtr& result, bool success);

struct ReturnStatusSupport {};

using ReturnStatusPoolType =
    vql::LockedFixedPool<ReturnStatusInfo, ReturnStatusSupport, ReturnStatusPoolPtr>;

inline constexpr std::size_t ReturnStatusPoolSize = 1000;

// The process-wide pool of 1000 records that every MakeStatus draws from.
ReturnStatusPoolType& ReturnStatusPool();

// When the pool has no free record, these still answer a failure, held in a record made
// outside the pool, and still take over the inner result.
ReturnStatusPoolPtr MakeStatus(std::int32_t code, const std::wstring& message);
ReturnStatusPoolPtr MakeStatus(std::int32_t code, const std::wstring& message,
                               StatusArgument argument1);
ReturnStatusPoolPtr MakeStatus(std::int32_t code, const std::wstring& message,
                               ReturnStatusPoolPtr& inner);
ReturnStatusPoolPtr MakeStatus(std::int32_t code, const std::wstring& message,
                               StatusArgument argument1, ReturnStatusPoolPtr& inner);
ReturnStatusPoolPtr MakeStatus(std::int32_t code, const std::wstring& message,
                               StatusArgument argument1, StatusArgument argument2,
                               ReturnStatusPoolPtr& inner);
ReturnStatusPoolPtr SuccessStatus();

// The display text of the head record; false when there is none or formatting failed.
bool FormatStatusMessage(const ReturnStatusPoolPtr& result, std::wstring& output);
// Appends the display text of every record, effect first; the caller's result keeps only
// its head record afterwards. True when anything was appended.
bool CollectStatusMessages(ReturnStatusPoolPtr& result, std::vector<std::wstring>& texts);
