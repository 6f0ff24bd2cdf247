/*
 * Checks a delegate that keeps a list of handler records, each a function plus a target, and calls
 * them in the order added when invoked with event arguments. For Remove, records equal in both
 * function and target count as the same handler. A record without a function stays in the list but
 * is passed over. A throwing handler does not stop the rest, and a handler that changes the list
 * affects only later invokes.
 */
#include "imaging/pool/DelegateWithHandlerArgs.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

using QVTDelegation::DelegateWithHandlerArgs;
using QVTDelegation::EventArgs;

// Declared first because the handler record type names Sink as its target, while Sink in turn
// points at a delegate of those records.
struct Sink;

// A module's handler record: function and target.
class SinkHandlerArgs : public QVTDelegation::TargetHandlerArgs<SinkHandlerArgs, Sink> {
public:
    using TargetHandlerArgs::TargetHandlerArgs;
};

using SinkHandler = SinkHandlerArgs::Handler;
using SinkDelegate = DelegateWithHandlerArgs<SinkHandler, SinkHandlerArgs>;

class NumberArgs : public EventArgs {
public:
    explicit NumberArgs(int number) : number(number) {}
    int number;
};

struct Sink {
    std::string name;
    std::vector<std::string>* calls;
    SinkDelegate* delegate = nullptr; // for handlers that change the list while called
};

// The reference cast throws std::bad_cast for any arguments that are not NumberArgs.
void Record(SinkHandlerArgs& record, EventArgs& args) {
    auto& number = dynamic_cast<NumberArgs&>(args);
    record.target->calls->push_back(record.target->name + "=" + std::to_string(number.number));
}

void RecordTwice(SinkHandlerArgs& record, EventArgs& args) {
    Record(record, args);
    Record(record, args);
}

void Throw(SinkHandlerArgs&, EventArgs&) {
    throw std::runtime_error("handler failed");
}

// Runs while the delegate invokes: it adds a Record handler for the same target and removes the
// record equal to its own.
void AddAnotherAndRemoveSelf(SinkHandlerArgs& record, EventArgs& args) {
    Record(record, args);
    record.target->delegate->Add(SinkHandlerArgs(Record, record.target));
    record.target->delegate->Remove(record);
}

TEST(DelegateWithHandlerArgs, InvokeCallsEveryHandlerInOrderWithItsRecordAndArgs) {
    std::vector<std::string> calls;
    Sink a{"a", &calls}, b{"b", &calls};
    SinkDelegate delegate;
    delegate.Add(SinkHandlerArgs(Record, &a));
    delegate.Add(SinkHandlerArgs(nullptr, &a)); // holds no function: skipped
    delegate.Add(SinkHandlerArgs(RecordTwice, &b));
    delegate.Add(SinkHandlerArgs(Record, &a)); // duplicates are kept
    NumberArgs args(7);
    delegate.Invoke(args);
    EXPECT_EQ(calls, (std::vector<std::string>{"a=7", "b=7", "b=7", "a=7"}));
}

TEST(DelegateWithHandlerArgs, RemoveErasesEveryEqualRecordOnly) {
    std::vector<std::string> calls;
    Sink a{"a", &calls}, b{"b", &calls};
    SinkDelegate delegate;
    delegate.Add(SinkHandlerArgs(Record, &a));
    delegate.Add(SinkHandlerArgs(Record, &a));
    delegate.Add(SinkHandlerArgs(Record, &b));      // same function, other target
    delegate.Add(SinkHandlerArgs(RecordTwice, &a)); // same target, other function
    // Removes both records of Record on a; the record of the other target and the record of the
    // other function stay, leaving 2.
    delegate.Remove(SinkHandlerArgs(Record, &a));
    EXPECT_EQ(delegate.Count(), 2u);
    delegate.Remove(SinkHandlerArgs(Throw, &a)); // nothing matches: nothing happens
    EXPECT_EQ(delegate.Count(), 2u);
    NumberArgs args(1);
    delegate.Invoke(args);
    // b now comes first, and RecordTwice writes a twice.
    EXPECT_EQ(calls, (std::vector<std::string>{"b=1", "a=1", "a=1"}));
}

TEST(DelegateWithHandlerArgs, HandlerExceptionIsContainedAndLaterHandlersRun) {
    std::vector<std::string> calls;
    Sink a{"a", &calls};
    SinkDelegate delegate;
    delegate.Add(SinkHandlerArgs(Throw, &a));
    delegate.Add(SinkHandlerArgs(Record, &a));
    NumberArgs args(3);
    EXPECT_NO_THROW(delegate.Invoke(args));
    EXPECT_EQ(calls, (std::vector<std::string>{"a=3"}));
}

TEST(DelegateWithHandlerArgs, ChangesDuringInvokeApplyFromTheNextInvoke) {
    std::vector<std::string> calls;
    SinkDelegate delegate;
    Sink a{"a", &calls, &delegate};
    delegate.Add(SinkHandlerArgs(AddAnotherAndRemoveSelf, &a));
    NumberArgs first(1);
    delegate.Invoke(first);
    // The Record handler added during the first invoke did not run in it.
    EXPECT_EQ(calls, (std::vector<std::string>{"a=1"}));
    // The handler that removed itself is gone and the one it added is kept.
    ASSERT_EQ(delegate.Count(), 1u);
    NumberArgs second(2);
    delegate.Invoke(second);
    EXPECT_EQ(calls, (std::vector<std::string>{"a=1", "a=2"}));
}

TEST(DelegateWithHandlerArgs, CopiesHoldTheirOwnList) {
    std::vector<std::string> calls;
    Sink a{"a", &calls};
    SinkDelegate delegate;
    delegate.Add(SinkHandlerArgs(Record, &a));
    SinkDelegate copy = delegate;
    // The removal affects the original list only.
    delegate.Remove(SinkHandlerArgs(Record, &a));
    EXPECT_TRUE(delegate.IsEmpty());
    NumberArgs args(5);
    copy.Invoke(args);
    EXPECT_EQ(calls, (std::vector<std::string>{"a=5"}));
}

} // namespace
