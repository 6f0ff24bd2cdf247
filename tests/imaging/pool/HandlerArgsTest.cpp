/*
 * Checks how handler records compare. The derived record compares both function and target. The
 * base HandlerArgs comparison, and a comparison with a bare Handler, look at the function alone.
 * GetHandler hands back the record itself, const or not.
 */
#include "imaging/pool/HandlerArgs.h"

#include <gtest/gtest.h>

namespace {

struct Target {};

class TestHandlerArgs : public QVTDelegation::TargetHandlerArgs<TestHandlerArgs, Target> {
public:
    using TargetHandlerArgs::TargetHandlerArgs;
};

using Handler = TestHandlerArgs::Handler;

void First(TestHandlerArgs&, QVTDelegation::EventArgs&) {}
void Second(TestHandlerArgs&, QVTDelegation::EventArgs&) {}

TEST(HandlerArgs, RecordsAreEqualWithTheSameFunctionAndTarget) {
    Target a, b;
    TestHandlerArgs first(First, &a), same(First, &a), otherTarget(First, &b),
        otherFunction(Second, &a);
    EXPECT_TRUE(first == same);
    EXPECT_FALSE(first != same);
    EXPECT_FALSE(first == otherTarget);
    EXPECT_TRUE(first != otherTarget);
    EXPECT_TRUE(first != otherFunction);
}

TEST(HandlerArgs, BaseComparisonsLookAtTheFunctionOnly) {
    Target a, b;
    TestHandlerArgs first(First, &a), otherTarget(First, &b), otherFunction(Second, &a);
    const QVTDelegation::HandlerArgs<Handler>& base = first;
    EXPECT_TRUE(base == static_cast<const QVTDelegation::HandlerArgs<Handler>&>(otherTarget));
    EXPECT_TRUE(base != static_cast<const QVTDelegation::HandlerArgs<Handler>&>(otherFunction));
    EXPECT_TRUE(first == Handler{First});
    EXPECT_TRUE(first != Handler{Second});
    EXPECT_TRUE(first != Handler{});
    // A default record holds an empty function, so it equals an empty Handler.
    EXPECT_TRUE(TestHandlerArgs() == Handler{});
}

TEST(HandlerArgs, GetHandlerAnswersTheRecordItself) {
    Target a;
    TestHandlerArgs record(First, &a);
    const TestHandlerArgs& constant = record;
    EXPECT_EQ(&record.GetHandler(), &record);
    EXPECT_EQ(&constant.GetHandler(), &record);
    EXPECT_EQ(record.target, &a);
}

} // namespace
