/*
 * Checks the line reading and text writing that file and memory streams share. Each line-reading
 * case runs twice, through a parameter that picks either a temporary file or an in-memory stream.
 * StreamOver builds either stream over the same bytes and hands it out as a QuorIOBase pointer.
 * Its Lines helper pulls a fixed number of lines, so every case compares whole line lists.
 */
#include "foundation/io/QuorFile.h"
#include "foundation/io/QuorFileRW.h"
#include "foundation/io/QuorMemory.h"
#include "foundation/text/Utf16Text.h"
#include "platform/file.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

// The shared line reading and text writing, for file and memory streams alike.

namespace {

using namespace QuorIO;

// A stream over the given bytes: a file in a temporary folder, or memory.
class StreamOver {
public:
    // Memory content is written, then SetAccess(0) makes the stream read-only and the stream is
    // rewound, because writing leaves the position at the end. Empty content skips the write, so
    // that memory stream holds no data at all, and the empty-data test relies on this.
    StreamOver(bool overFile, const std::string& content) {
        if (!overFile) {
            auto memory = std::make_unique<QuorMemory>();
            std::uint32_t count = static_cast<std::uint32_t>(content.size());
            if (count > 0) {
                EXPECT_TRUE(memory->WriteValue(content.data(), count).IsSuccess());
            }
            EXPECT_TRUE(memory->SetAccess(0).IsSuccess());
            EXPECT_TRUE(memory->Seek(SeekBegin, 0).IsSuccess());
            stream = std::move(memory);
            return;
        }
        // The file variant writes the bytes through the temporary folder and opens them by wide
        // path. The folder lives as long as this object, so the file outlasts every read.
        folder.WriteFile("lines.txt", content);
        auto file = std::make_unique<QuorFile>();
        EXPECT_TRUE(file->SetPath(folder.Wide("lines.txt")).IsSuccess());
        EXPECT_TRUE(file->Open().IsSuccess());
        stream = std::move(file);
    }

    // Reads count lines; each must succeed.
    template <class Text> std::vector<Text> Lines(int count) {
        std::vector<Text> lines;
        for (int i = 0; i < count; ++i) {
            Text line;
            // Reads past the end are expected to keep succeeding with empty lines, so count may
            // exceed the number of lines in the data.
            ReturnStatusPoolPtr status = stream->ReadLine(line);
            EXPECT_TRUE(status.IsSuccess()) << status.Code();
            lines.push_back(line);
        }
        return lines;
    }

    TempFolder folder;
    std::unique_ptr<QuorIOBase> stream;
};

class LineReading : public ::testing::TestWithParam<bool> {};

TEST_P(LineReading, EightBitLinesEndAtLineFeedsAndDropCarriageReturns) {
    using Lines = std::vector<std::string>;
    struct Case {
        std::string content;
        Lines lines;
    } cases[] = {
        {"ab\r\ncd", {"ab", "cd", "", ""}},
        {"x", {"x", ""}},
        {"\n\n", {"", "", ""}},
        {"a\rb\r\r\nc\n", {"ab", "c", ""}},
        {std::string("\xE9\0x\n", 4), {std::string("\xE9\0x", 3), ""}},
    };
    // A line ends only at a line feed, and a carriage return is dropped wherever it sits. For
    // example, a, CR, b reads as ab, and every read after the data returns an empty line.
    for (const auto& c : cases) {
        StreamOver over(GetParam(), c.content);
        EXPECT_EQ(over.Lines<std::string>(static_cast<int>(c.lines.size())), c.lines);
    }
}

TEST_P(LineReading, WideLinesAreUtf16LittleEndianWithPairsJoined) {
    using Lines = std::vector<std::wstring>;
    struct Case {
        std::wstring text;
        Lines lines;
    } cases[] = {
        {L"ab\r\ncd", {L"ab", L"cd", L""}},
        {L"x\x1F600y\n\x00E9\x4E2D", {L"x\x1F600y", L"\x00E9\x4E2D", L""}},
        {L"\r\n\n", {L"", L"", L""}},
    };
    for (const auto& c : cases) {
        // Each wide text becomes little-endian UTF-16 bytes, so a character above U+FFFF turns
        // into a surrogate pair that ReadLine must join back into one character.
        StreamOver over(GetParam(), ToUtf16LEBytes(c.text));
        EXPECT_EQ(over.Lines<std::wstring>(static_cast<int>(c.lines.size())), c.lines);
    }
    // A lone surrogate is kept; an odd last byte ends the data.
    StreamOver odd(GetParam(), std::string("\x00\xD8"
                                           "a\0"
                                           "b",
                                           5));
    // The five bytes hold two whole units, the lone surrogate and a, plus one leftover byte that
    // is dropped.
    EXPECT_EQ(odd.Lines<std::wstring>(2), (Lines{std::wstring{wchar_t(0xD800), L'a'}, L""}));
}

TEST_P(LineReading, EmptyDataGivesEmptyLinesFromFilesAndNoDataFromMemory) {
    StreamOver over(GetParam(), "");
    std::string line = "old";
    ReturnStatusPoolPtr status = over.stream->ReadLine(line);
    // A file with no bytes succeeds with code 0, while a memory stream that was never written
    // reports NotInitialized. Either way the old line is cleared.
    EXPECT_EQ(status.Code(), GetParam() ? 0 : NotInitialized);
    EXPECT_TRUE(line.empty());
}

INSTANTIATE_TEST_SUITE_P(FileAndMemory, LineReading, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "File" : "Memory"; });

TEST(QuorIOBase, FailedCharacterReadEndsTheLineWithTheCause) {
    QuorFile closed;
    std::string line = "old";
    ReturnStatusPoolPtr status = closed.ReadLine(line);
    EXPECT_EQ(status.Code(), ReadFailed);
    // A closed file fails its first character read, and ReadLine wraps that NotOpened cause as the
    // inner status of ReadFailed.
    EXPECT_EQ(status->inner.Code(), NotOpened);
    EXPECT_TRUE(line.empty());
    std::wstring wide = L"old";
    EXPECT_EQ(closed.ReadLine(wide).Code(), ReadFailed);
}

TEST(QuorIOBase, WrittenTextReadsBackAsLines) {
    QuorMemory stream;
    // Empty text of either width writes nothing and allocates no buffer.
    EXPECT_TRUE(stream.WriteText(std::wstring()).IsSuccess());
    EXPECT_TRUE(stream.WriteText(std::string()).IsSuccess());
    EXPECT_EQ(stream.GetData(), nullptr); // nothing written
    ASSERT_TRUE(stream.WriteText(std::wstring(L"\x1F30D world\r\n")).IsSuccess());
    std::uint32_t size = 0;
    EXPECT_TRUE(stream.GetSize(size).IsSuccess());
    // Nine characters, one of them above U+FFFF and so taking a surrogate pair, give ten UTF-16
    // units, which is twenty bytes.
    EXPECT_EQ(size, 2u * 10);
    // Writing leaves the position at the end, so the stream is rewound before reading. The CR LF
    // pair is stripped from the line read back.
    EXPECT_TRUE(stream.Seek(SeekBegin, 0).IsSuccess());
    std::wstring line;
    ASSERT_TRUE(stream.ReadLine(line).IsSuccess());
    EXPECT_EQ(line, L"\x1F30D world");
}

TEST(Utf16Text, EncodesAndJoinsPairsAndKeepsLoneSurrogates) {
    std::wstring text = L"a\x10000\x10FFFF";
    std::u16string units = ToUtf16(text);
    // U+10000 and U+10FFFF are the first and last characters that need a pair, giving D800 DC00
    // and DBFF DFFF.
    EXPECT_EQ(units, (std::u16string{u'a', 0xD800, 0xDC00, 0xDBFF, 0xDFFF}));
    EXPECT_EQ(FromUtf16(units.data(), units.size()), text);
    std::u16string lone = {0xDC00, u'b', 0xD800};
    EXPECT_EQ(FromUtf16(lone.data(), lone.size()),
              (std::wstring{wchar_t(0xDC00), L'b', wchar_t(0xD800)}));
    // A value above U+10FFFF has no UTF-16 form, so it becomes the replacement character U+FFFD.
    EXPECT_EQ(ToUtf16(std::wstring(1, wchar_t(0x110000))), std::u16string(1, 0xFFFD));
}

} // namespace
