/*
 * Builds failure results. Each MakeStatus takes a record from the locked process-wide pool; when
 * all pooled records are in use, it takes a heap record owned by an overflow support that deletes
 * it on release, so a failure is never returned as an empty handle. Set fills the record and moves
 * the caller's inner result into it, placing the cause behind the effect. Formatting reads the
 * head record's message and its three arguments. Collection walks the chain by moving each inner
 * link out, so records go back to their pools one at a time.
 */
#include "foundation/status/ReturnStatus.h"
#include "foundation/status/StatusMessageFormat.h"

#include <exception>

namespace {

// Holds records made outside the pool when every pooled record is in use.
class OverflowStatusSupport : public vql::pool_ptr_support<ReturnStatusInfo, ReturnStatusPoolPtr> {
public:
    void Release(vql::pool_ptr<ReturnStatusInfo, ReturnStatusPoolPtr>& handle) override {
        // release clears the handle first, so the handle gives nothing back twice. By the time
        // this runs, BeforeRelease has already emptied the record's inner chain.
        delete handle.release();
    }
    void BeforeRelease(vql::pool_ptr<ReturnStatusInfo, ReturnStatusPoolPtr>& handle) override {
        vql::ReleaseInnerChain(handle);
    }
};

OverflowStatusSupport& OverflowSupport() {
    // The support is never deleted, so handles destroyed during static destruction still have a
    // live owner.
    static auto* support = new OverflowStatusSupport; // outlives every handle
    return *support;
}

ReturnStatusPoolPtr AllocateRecord() {
    // When no record is free, the pool answers a handle that names the pool but holds no record.
    ReturnStatusPoolPtr handle = ReturnStatusPool().Allocate();
    if (handle.get() != nullptr)
        return handle;
    // A failure must never read as success: make its record outside the pool.
    return ReturnStatusPoolPtr(new ReturnStatusInfo, &OverflowSupport());
}

ReturnStatusPoolPtr Make(std::int32_t code, const std::wstring& message, StatusArgument argument1,
                         StatusArgument argument2, ReturnStatusPoolPtr* inner) {
    ReturnStatusPoolPtr handle = AllocateRecord();
    // The record is non-null here whichever source it came from.
    handle->Set(code, message, argument1, argument2, StatusArgument(), inner);
    return handle;
}

} // namespace

void ReturnStatusInfo::Set(std::int32_t newCode, const std::wstring& newMessage,
                           StatusArgument newArgument1, StatusArgument newArgument2,
                           StatusArgument newArgument3, ReturnStatusPoolPtr* newInner) {
    // When the record's memory cannot be read or written, nothing is set.
    if (IsBadReadPtr(this, sizeof(*this)) || IsBadWritePtr(this, sizeof(*this)))
        return;
    code = newCode;
    try {
        // Copying the string can throw. The throw is caught so that the code and arguments below
        // are still stored.
        message = newMessage;
    } catch (const std::exception&) {
        // the message stays as it was
    }
    argument1 = newArgument1;
    argument2 = newArgument2;
    argument3 = newArgument3;
    // The check against the record's own inner avoids moving a handle into itself. Taking the new
    // chain gives the record's previous inner back to its pool.
    if (newInner != nullptr && newInner != &inner)
        inner = std::move(*newInner);
}

// An empty handle counts as success, as does a record holding code 0.
bool ReturnStatusPoolPtr::IsSuccess() const { return get() == nullptr || get()->code == 0; }

std::int32_t ReturnStatusPoolPtr::Code() const { return get() ? get()->code : 0; }

std::wstring ReturnStatusPoolPtr::Message() const { return get() ? get()->message : L""; }

// Lets callers write a comparison such as result == true.
bool operator==(const ReturnStatusPoolPtr& result, bool success) {
    return result.IsSuccess() == success;
}

ReturnStatusPoolType& ReturnStatusPool() {
    // Never destroyed: handles held by other static objects may outlive any destruction order.
    static auto* pool = new ReturnStatusPoolType(ReturnStatusPoolSize);
    return *pool;
}

namespace {
// Built when the library is loaded, before any of the system's own code runs.
[[maybe_unused]] const bool poolBuiltAtLoad = (ReturnStatusPool(), true);
} // namespace

ReturnStatusPoolPtr MakeStatus(std::int32_t code, const std::wstring& message) {
    return Make(code, message, {}, {}, nullptr);
}

ReturnStatusPoolPtr MakeStatus(std::int32_t code, const std::wstring& message,
                               StatusArgument argument1) {
    return Make(code, message, argument1, {}, nullptr);
}

ReturnStatusPoolPtr MakeStatus(std::int32_t code, const std::wstring& message,
                               ReturnStatusPoolPtr& inner) {
    return Make(code, message, {}, {}, &inner);
}

ReturnStatusPoolPtr MakeStatus(std::int32_t code, const std::wstring& message,
                               StatusArgument argument1, ReturnStatusPoolPtr& inner) {
    return Make(code, message, argument1, {}, &inner);
}

ReturnStatusPoolPtr MakeStatus(std::int32_t code, const std::wstring& message,
                               StatusArgument argument1, StatusArgument argument2,
                               ReturnStatusPoolPtr& inner) {
    return Make(code, message, argument1, argument2, &inner);
}

ReturnStatusPoolPtr SuccessStatus() {
    return ReturnStatusPoolPtr(); // a fresh empty handle: no shared object for threads to write
}

bool FormatStatusMessage(const ReturnStatusPoolPtr& result, std::wstring& output) {
    const ReturnStatusInfo* record = result.get();
    if (record == nullptr)
        return false;
    try {
        // FormatStatusText takes the arguments as an array reference, so they are gathered here.
        const StatusArgument arguments[3] = {record->argument1, record->argument2,
                                             record->argument3};
        output = FormatStatusText(record->message, arguments);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool CollectStatusMessages(ReturnStatusPoolPtr& result, std::vector<std::wstring>& texts) {
    if (result.get() == nullptr)
        return false;
    bool appended = false;
    // The chain is detached before formatting, so the head keeps only itself. For example, with A
    // then B then C, texts gains A, B and C; B and C go back to their pools, and result holds A
    // alone.
    ReturnStatusPoolPtr chain(std::move(result->inner));
    std::wstring text;
    if (FormatStatusMessage(result, text)) {
        texts.push_back(text);
        appended = true;
    }
    while (chain.get() != nullptr) {
        if (FormatStatusMessage(chain, text)) {
            texts.push_back(text);
            appended = true;
        }
        // The next link is moved out first, because assigning over chain gives the current record
        // back, and its BeforeRelease would otherwise free the rest of the chain with it.
        ReturnStatusPoolPtr next(std::move(chain->inner));
        chain = std::move(next);
    }
    return appended;
}
