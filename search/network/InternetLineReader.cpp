/*
 * Hands out an HTTP answer line by line. SetUpBuffer sizes the file's read buffer and the
 * character buffer, and ReadPiece refills the characters from the next piece of the answer.
 * ReadInternetLine consumes the characters and calls ReadPiece whenever position_ reaches
 * available_.
 */
#include "search/network/InternetLineReader.h"

#include "platform/text.h"

#include <new>

bool InternetLineReader::SetUpBuffer() {
    // Setup runs once; a non-empty character buffer marks it as done.
    if (!characters_.empty())
        return true;
    if (!file_.SetReadBufferSize(ReadBufferSize))
        return false;
    try {
        characters_.resize(ReadBufferSize);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

bool InternetLineReader::ReadPiece() {
    char bytes[ReadPieceBytes];
    DWORD read = 0;
    if (!InternetReadFile(file_, bytes, ReadPieceBytes, &read))
        AfxThrowInternetException(file_.GetContext());
    if (read == 0)
        return false;
    const int converted =
        MultiByteToWideChar(CP_THREAD_ACP, 0, bytes, static_cast<int>(read), characters_.data(),
                            static_cast<int>(characters_.size()));
    if (converted <= 0)
        AfxThrowInternetException(file_.GetContext());
    // The count of characters, not of bytes, bounds what is handed out.
    available_ = static_cast<std::size_t>(converted);
    position_ = 0;
    return true;
}

bool InternetLineReader::ReadInternetLine(wchar_t* buffer, std::size_t n) {
    if (buffer == nullptr || n == 0)
        return false;
    buffer[0] = L'\0';
    // A buffer without room for one character would never move on.
    if (n < 2 || !SetUpBuffer())
        return false;
    std::size_t stored = 0;
    // consumed also counts dropped CR characters, so CRs use up the n - 1 limit too.
    for (std::size_t consumed = 0; consumed + 1 < n; ++consumed) {
        if (position_ == available_ && !ReadPiece()) {
            buffer[stored] = L'\0';
            // At the end of the answer a partial line is still delivered; only an empty one
            // reports the end.
            return stored > 0;
        }
        const wchar_t c = characters_[position_++];
        if (c == L'\r')
            continue;
        buffer[stored++] = c;
        if (c == L'\n')
            break;
    }
    buffer[stored] = L'\0';
    return true;
}
