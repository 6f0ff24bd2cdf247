// A seeded script of mixed stream operations (line reads, block reads, seeks, positions and,
// for writable streams, writes and resizing) whose every answer is logged, so that two streams
// over equal files can be shown to answer alike step by step.
#pragma once

#include "foundation/io/QuorFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <sstream>
#include <string>
#include <vector>

// A file stream that reads lines a character per read, as streams without a read-ahead do.
template <class File> class CharacterAtATime : public File {
protected:
    ReturnStatusPoolPtr ReadLineCharacter(void* buffer, std::uint32_t& count) override {
        return this->ReadValue(buffer, count);
    }
};

// Lines of 0 to 6000 characters (longer than a read-ahead block now and then), with carriage
// returns, zero bytes and bytes above 127 among them; now and then a line feed is followed by a
// zero byte, which ends a line of 16-bit units too.
inline std::string MakeLineText(std::uint32_t seed, int lineCount) {
    std::mt19937 random(seed);
    std::string text;
    for (int i = 0; i < lineCount; ++i) {
        if (random() % 3 == 0)
            text += std::string("\n\0", 2);
        const int length = random() % 50 == 0 ? static_cast<int>(random() % 6000)
                                              : static_cast<int>(random() % 80);
        for (int j = 0; j < length; ++j) {
            const std::uint32_t pick = random() % 100;
            text += pick == 0 ? '\r' : pick == 1 ? '\0' : static_cast<char>(32 + random() % 200);
        }
        text += random() % 4 == 0 ? "\r\n" : "\n";
    }
    return text;
}

inline std::string Describe(const ReturnStatusPoolPtr& status) {
    if (status.IsSuccess())
        return "ok";
    std::ostringstream out;
    out << status.Code() << "/" << status->argument1.value << "/" << status->inner.Code();
    return out.str();
}

// Runs the script on the stream (open on its file) and logs each answer. Writes and resizing
// run only when the stream can write; closing reopens it with its settings.
inline std::vector<std::string> RunLineReadScript(QuorIO::QuorIOBase& stream, std::uint32_t seed,
                                                  int steps) {
    std::mt19937 random(seed);
    std::vector<std::string> log;
    for (int step = 0; step < steps; ++step) {
        std::ostringstream out;
        const std::uint32_t operation = random() % 100;
        if (operation < 40) {
            std::string line;
            out << "line " << Describe(stream.ReadLine(line)) << " " << line;
        } else if (operation < 50) {
            std::wstring line;
            out << "wide " << Describe(stream.ReadLine(line));
            for (wchar_t c : line)
                out << " " << static_cast<std::uint32_t>(c);
        } else if (operation < 58) {
            std::uint32_t count = random() % 6000;
            std::string bytes(count, '\0');
            out << "value " << Describe(stream.ReadValue(bytes.data(), count)) << " " << count
                << " " << bytes.substr(0, count);
        } else if (operation < 64) {
            const std::uint32_t count = random() % 50;
            std::string bytes(count, '\0');
            std::uint32_t got = 0;
            out << "read " << Describe(stream.Read(bytes.data(), count, got)) << " " << got << " "
                << bytes.substr(0, got);
        } else if (operation < 72) {
            // Mostly targets within the file, now and then just outside it.
            std::uint32_t size = 0;
            (void)stream.GetSize(size);
            const auto span = static_cast<std::int32_t>(size) + 200;
            const auto origin = static_cast<QuorIO::SeekOrigin>(random() % 4);
            const auto within = static_cast<std::int32_t>(random() % span) - 100;
            const std::int32_t offset = origin == QuorIO::SeekEnd       ? within - span + 200
                                        : origin == QuorIO::SeekCurrent ? within / 4 - span / 8
                                                                        : within;
            out << "seek " << origin << " " << offset << " "
                << Describe(stream.Seek(origin, offset));
        } else if (operation < 82) {
            std::uint32_t position = 0;
            out << "position " << Describe(stream.GetPosition(position)) << " " << position;
        } else if (operation < 85) {
            std::uint32_t size = 0;
            out << "size " << Describe(stream.GetSize(size)) << " " << size;
        } else if (operation < 88) {
            HANDLE handle = INVALID_HANDLE_VALUE;
            out << "handle " << Describe(stream.GetHandle(handle));
        } else if (operation < 94) {
            const std::string bytes = MakeLineText(random(), 1 + random() % 4);
            std::uint32_t count = static_cast<std::uint32_t>(bytes.size());
            out << "write " << Describe(stream.WriteValue(bytes.data(), count)) << " " << count;
        } else if (operation < 97) {
            std::uint32_t size = 0;
            (void)stream.GetSize(size);
            size = size + random() % 2000 - std::min<std::uint32_t>(size, 1000);
            if (stream.CanWrite())
                out << "resize " << size << " " << Describe(stream.SetSize(size));
        } else {
            out << "reopen " << Describe(stream.Close()) << " " << Describe(stream.Open());
        }
        log.push_back(out.str());
    }
    return log;
}

// Runs the script with the given seed on both streams; every answer must be the reference's.
inline void ExpectAnswersOf(QuorIO::QuorIOBase& reference, QuorIO::QuorIOBase& stream,
                            std::uint32_t seed, int steps) {
    const std::vector<std::string> expected = RunLineReadScript(reference, seed, steps);
    const std::vector<std::string> actual = RunLineReadScript(stream, seed, steps);
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
        ASSERT_EQ(actual[i], expected[i]) << "seed " << seed << ", step " << i;
}
