/*
 * Tests pooled status records. ReturnStatusPoolPtr owns a record from a fixed pool and gives it
 * back when reset, reassigned or destroyed, and an empty pointer or code 0 reads as success.
 * MakeStatus fills in a code, a message and up to three arguments, and can take over an inner
 * status to form a chain. FormatStatusMessage expands printf-like conversions from those three
 * arguments only. CollectStatusMessages lists a chain's texts outermost first. SmallPool gives
 * isolated pools with exact counts, while the other tests compare the shared pool's free count
 * before and after.
 */
#include "foundation/status/ReturnStatus.h"
#include "foundation/measures/TypesMessages.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

using SmallPool = vql::LockedFixedPool<ReturnStatusInfo, ReturnStatusSupport, ReturnStatusPoolPtr>;

// All three argument slots are set, with defaults for unused ones, so formatting sees exactly the
// given arguments.
ReturnStatusPoolPtr Failure(std::int32_t code, const std::wstring& message,
                            StatusArgument a1 = {}, StatusArgument a2 = {},
                            StatusArgument a3 = {}) {
    ReturnStatusPoolPtr status = MakeStatus(code, message);
    status->argument1 = a1;
    status->argument2 = a2;
    status->argument3 = a3;
    return status;
}

// text starts non-empty so that a formatter which writes nothing would show it.
std::wstring Formatted(const ReturnStatusPoolPtr& status) {
    std::wstring text = L"unchanged";
    EXPECT_TRUE(FormatStatusMessage(status, text));
    return text;
}

TEST(ReturnStatus, EmptyAndZeroCodeResultsReadAsSuccess) {
    ReturnStatusPoolPtr empty;
    ReturnStatusPoolPtr success = SuccessStatus();
    ReturnStatusPoolPtr zero = MakeStatus(0, L"no failure");
    for (const ReturnStatusPoolPtr* result : {&empty, &success, &zero}) {
        EXPECT_TRUE(result->IsSuccess());
        EXPECT_TRUE(*result == true);
        EXPECT_FALSE(*result == false);
    }
    EXPECT_TRUE(SuccessStatus().IsSuccess()); // the static behind it stays empty
}

TEST(ReturnStatus, FailureHoldsCodeMessageAndArgument) {
    // The trailing 42 goes into argument1.
    ReturnStatusPoolPtr status = MakeStatus(21005, QVTTypes::GetMessageText(21005), 42);
    EXPECT_FALSE(status.IsSuccess());
    EXPECT_TRUE(status == false);
    EXPECT_EQ(status.Code(), 21005);
    EXPECT_EQ(status.Message(), L"The values are out of bounds.");
    EXPECT_EQ(status->argument1.value, 42);
}

TEST(ReturnStatus, MoveLeavesSourceEmptyAndSelfAssignmentKeepsRecord) {
    ReturnStatusPoolPtr source = MakeStatus(1, L"one");
    ReturnStatusInfo* record = source.get();
    ReturnStatusPoolPtr target(std::move(source));
    EXPECT_EQ(source.get(), nullptr);
    EXPECT_EQ(target.get(), record);

    ReturnStatusPoolPtr assigned;
    assigned = std::move(target);
    EXPECT_EQ(target.get(), nullptr);
    EXPECT_EQ(assigned.get(), record);

    ReturnStatusPoolPtr& alias = assigned;
    // Self move-assignment must keep the record rather than release it.
    assigned = std::move(alias);
    EXPECT_EQ(assigned.get(), record);
    EXPECT_EQ(assigned.Code(), 1);
}

TEST(ReturnStatus, AssignmentGivesTheHeldRecordBack) {
    SmallPool pool(2);
    ReturnStatusPoolPtr first = pool.Allocate();
    ReturnStatusPoolPtr second = pool.Allocate();
    EXPECT_EQ(pool.FreeCount(), 0u);
    // Moving second into first gives first's old record back to the pool.
    first = std::move(second);
    EXPECT_EQ(pool.FreeCount(), 1u);
    EXPECT_EQ(pool.InUseCount(), 1u);
}

TEST(ReturnStatus, ChainIsGivenBackInnerFirstHeadLast) {
    SmallPool pool(3);
    ReturnStatusPoolPtr head = pool.Allocate();
    ReturnStatusPoolPtr middle = pool.Allocate();
    ReturnStatusPoolPtr deepest = pool.Allocate();
    ReturnStatusInfo* records[] = {head.get(), middle.get(), deepest.get()};
    middle->inner = std::move(deepest);
    head->inner = std::move(middle);
    EXPECT_EQ(pool.FreeCount(), 0u);

    // Releasing the head frees the whole chain, returning all three records.
    head = ReturnStatusPoolPtr();
    EXPECT_EQ(pool.FreeCount(), 3u);
    EXPECT_EQ(pool.InUseCount(), 0u);

    // Freed records are reused longest-free first.
    ReturnStatusPoolPtr a = pool.Allocate();
    ReturnStatusPoolPtr b = pool.Allocate();
    ReturnStatusPoolPtr c = pool.Allocate();
    // Reuse in the order middle, deepest, head is therefore the order they were given back. A
    // reused record carries no inner.
    EXPECT_EQ(a.get(), records[1]);
    EXPECT_EQ(b.get(), records[2]);
    EXPECT_EQ(c.get(), records[0]);
    EXPECT_EQ(a->inner.get(), nullptr);
}

TEST(ReturnStatus, MakeStatusTakesOverTheInnerResult) {
    std::size_t freeBefore = ReturnStatusPool().FreeCount();
    {
        ReturnStatusPoolPtr inner = MakeStatus(19009, L"read failed", 12);
        // Passing inner moves it into outer->inner and leaves inner empty. Both records stay out
        // of the shared pool until the scope ends.
        ReturnStatusPoolPtr outer = MakeStatus(22002, L"load failed", inner);
        EXPECT_EQ(inner.get(), nullptr);
        ASSERT_NE(outer->inner.get(), nullptr);
        EXPECT_EQ(outer->inner.Code(), 19009);
        EXPECT_EQ(ReturnStatusPool().FreeCount(), freeBefore - 2);
    }
    EXPECT_EQ(ReturnStatusPool().FreeCount(), freeBefore);
}

TEST(ReturnStatus, FullPoolStillAnswersAFailureAndTakesTheInner) {
    ReturnStatusPool(); // built
    std::vector<ReturnStatusPoolPtr> held;
    ReturnStatusPoolPtr inner = MakeStatus(3, L"cause");
    // Draining the shared pool forces the next MakeStatus to build a record outside it.
    while (ReturnStatusPool().FreeCount() > 0)
        held.push_back(ReturnStatusPool().Allocate());
    ASSERT_EQ(ReturnStatusPool().InUseCount(), ReturnStatusPoolSize);

    {
        // Even with no free record, MakeStatus answers a failure with the code and still takes
        // over inner.
        ReturnStatusPoolPtr status = MakeStatus(22001, L"out of memory", 7, inner);
        EXPECT_FALSE(status.IsSuccess());
        EXPECT_EQ(status.Code(), 22001);
        EXPECT_EQ(inner.get(), nullptr);
        std::vector<std::wstring> texts;
        EXPECT_TRUE(CollectStatusMessages(status, texts));
        EXPECT_EQ(texts, (std::vector<std::wstring>{L"out of memory", L"cause"}));
    }
    // The inner record, taken over by the record made outside the pool, went back.
    EXPECT_EQ(ReturnStatusPool().InUseCount(), ReturnStatusPoolSize - 1);
    // This takes the single slot freed by inner, so the pool is full again.
    held.push_back(ReturnStatusPool().Allocate());

    // After one record is given back, the next allocation obtains exactly that record.
    ReturnStatusInfo* returned = held[500].get();
    held[500] = ReturnStatusPoolPtr();
    ReturnStatusPoolPtr next = MakeStatus(1, L"x");
    EXPECT_EQ(next.get(), returned);
}

TEST(ReturnStatus, FormatsConversionsInsideBraces) {
    EXPECT_EQ(Formatted(Failure(1, L"The specified vertex {%1d} is out of range.", 7)),
              L"The specified vertex {7} is out of range.");
    EXPECT_EQ(Formatted(Failure(1, L"Unable to read the field {%1s}.", L"Width")),
              L"Unable to read the field {Width}.");
    // %u prints -1 as 4294967295, its unsigned 32-bit value.
    EXPECT_EQ(Formatted(Failure(1, L"row %d column %d of %u", -3, 4, -1)),
              L"row -3 column 4 of 4294967295");
    // Width, left alignment and zero padding all apply. -12 at width 5 with zeros gives -0012.
    EXPECT_EQ(Formatted(Failure(1, L"[%5d|%-4d|%05d]", 42, 7, -12)), L"[   42|7   |-0012]");
    EXPECT_EQ(Formatted(Failure(1, L"[%x|%#X|%.3s]", 255, 255, L"abcdef")), L"[ff|0XFF|abc]");
}

TEST(ReturnStatus, MessagesWithoutConversionsAreUnchanged) {
    const std::wstring cases[] = {
        L"No conversion at all.",
        L"Ends with 50%",       // the only '%' is among the last three characters
        L"Ends 5%d",            // likewise: not scanned, printed as it stands
        L"%d",                  // shorter than four characters
    };
    for (const auto& message : cases)
        EXPECT_EQ(Formatted(Failure(1, message, 9)), message) << message.c_str();
}

TEST(ReturnStatus, MarkersReorderTheArguments) {
    EXPECT_EQ(Formatted(Failure(1, L"%{2}d of %{1}d", 1, 2)), L"2 of 1");
    // Places not filled by markers keep their first values.
    EXPECT_EQ(Formatted(Failure(1, L"%{3}d %d %d", 10, 20, 30)), L"30 20 30");
    // A fourth marker has no place left and stands as it is.
    EXPECT_EQ(Formatted(Failure(1, L"%{1}d%{1}d%{1}d%{1}d", 5)), L"555%{1}d");
}

TEST(ReturnStatus, HostilePercentReadsNothing) {
    // Texts from outside may carry any '%': only three arguments are ever used.
    EXPECT_EQ(Formatted(Failure(1, L"C:\\%s%s%s%s%n%p\\%d%d%d%d.jpg", L"a", 2, 3)),
              L"C:\\a%s%n%p\\%d%d%d%d.jpg");
    // %s given integer arguments prints empty text, leaving only the two spaces.
    EXPECT_EQ(Formatted(Failure(1, L"%s %s %s", 1, 2, 3)), L"  ");
    // %% prints a single %, and %f stays literal.
    EXPECT_EQ(Formatted(Failure(1, L"100%% done %f", 1)), L"100% done %f");
    std::wstring huge = L"%999999999d tail";
    // Even a huge width must produce bounded text, at most 2048 characters.
    std::wstring text = Formatted(Failure(1, huge, 1));
    EXPECT_LE(text.size(), 2048u);
}

TEST(ReturnStatus, FormattingAnEmptyResultAnswersFalse) {
    std::wstring text = L"kept";
    // An empty status answers false and leaves text as it was.
    EXPECT_FALSE(FormatStatusMessage(ReturnStatusPoolPtr(), text));
    EXPECT_EQ(text, L"kept");
}

TEST(ReturnStatus, CollectsChainEffectFirstAndKeepsOnlyTheHead) {
    std::size_t freeBefore = ReturnStatusPool().FreeCount();
    ReturnStatusPoolPtr cause = MakeStatus(19002, L"The file {%1s} was not found.", L"a.jpg");
    ReturnStatusPoolPtr middle = MakeStatus(22002, L"Load failed.", cause);
    ReturnStatusPoolPtr effect = MakeStatus(23005, L"Image {%1d} not loaded.", 4, middle);
    std::vector<std::wstring> texts;
    // Collecting detaches the chain. effect keeps its code but loses its inner, and the two inner
    // records go back, leaving only the head held.
    EXPECT_TRUE(CollectStatusMessages(effect, texts));
    EXPECT_EQ(texts, (std::vector<std::wstring>{L"Image {4} not loaded.", L"Load failed.",
                                                 L"The file {a.jpg} was not found."}));
    EXPECT_EQ(effect.Code(), 23005);
    EXPECT_EQ(effect->inner.get(), nullptr);
    EXPECT_EQ(ReturnStatusPool().FreeCount(), freeBefore - 1);

    std::vector<std::wstring> none;
    ReturnStatusPoolPtr empty;
    // An empty status answers false and adds no texts.
    EXPECT_FALSE(CollectStatusMessages(empty, none));
    EXPECT_TRUE(none.empty());
}

TEST(ReturnStatus, PoolIsSafeAcrossThreads) {
    std::size_t freeBefore = ReturnStatusPool().FreeCount();
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // Each iteration takes two records and gives both back. After the joins, the shared free
        // count must equal its starting value.
        threads.emplace_back([] {
            for (int i = 0; i < 500; ++i) {
                ReturnStatusPoolPtr inner = MakeStatus(1, L"inner");
                ReturnStatusPoolPtr outer = MakeStatus(2, L"outer", inner);
                EXPECT_FALSE(outer.IsSuccess());
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(ReturnStatusPool().FreeCount(), freeBefore);
}

} // namespace
