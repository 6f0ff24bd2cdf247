// Lines of the answer of a sent HTTP request.
#pragma once

#include "platform/http.h"

#include <cstddef>
#include <vector>

// Reads the answer in pieces of 4096 bytes, one character per byte (the thread's ANSI code page,
// Windows-1252), into a buffer of 8192 characters, and hands it out line by line.
class InternetLineReader {
public:
    static constexpr UINT ReadBufferSize = 8192;
    static constexpr DWORD ReadPieceBytes = 4096;

    // The file must outlive the reader.
    explicit InternetLineReader(CHttpFile& file) : file_(file) {}

    // The next line into buffer (n characters), always terminated: the characters up to and
    // including the LF, CR characters dropped, at most n - 1 characters consumed (the rest of
    // a longer line comes with the next call). True when a line was delivered; false at the
    // end of the answer (after a last line without LF has been delivered), for n below 2 and
    // when the read buffer cannot be set up. A read that fails throws CInternetException with the
    // file's context.
    bool ReadInternetLine(wchar_t* buffer, std::size_t n);

private:
    bool SetUpBuffer();
    // The next piece of the answer into the buffer; false at its end.
    bool ReadPiece();

    CHttpFile& file_;
    std::vector<wchar_t> characters_;
    std::size_t available_ = 0;
    std::size_t position_ = 0;
};
