// The codec library's message handlers and their one-time installation.
//
// The library reports errors and warnings through callbacks attached to each codec. Every codec
// this module makes gets the two handlers below attached (KitCodec.h); an error is noted by the
// callback and raised by the error handler, as the exception value LibraryError, once control
// is back in this module, so a library error never ends the process and never unwinds through
// the library.
#pragma once

#include <atomic>

namespace QVTJPEG2000Internal {

// One receiver of library messages: text arrives piece by piece and a flush ends a message.
class KitMessage {
public:
    KitMessage() = default;
    KitMessage(const KitMessage&) = delete;
    KitMessage& operator=(const KitMessage&) = delete;
    virtual ~KitMessage() = default;

    // Text output: the text is not kept.
    virtual void Put(const char* text);
    // The end of a message.
    virtual void Flush(bool endOfMessage);
    // The start of a message: nothing to prepare.
    virtual void Start();

protected:
    std::atomic<bool> pending{false}; // text has been put and not yet flushed
};

// Raises LibraryError (of type QVTJPEG2000::StringID) at the end of an error message.
class ErrorHandler : public KitMessage {
public:
    void Flush(bool endOfMessage) override;
};

// Warnings are dropped.
class WarningHandler : public KitMessage {};

// The process-wide handler objects, built on first use.
ErrorHandler& KitErrorHandler();
WarningHandler& KitWarningHandler();

} // namespace QVTJPEG2000Internal

namespace QVTJPEG2000 {

// Installs the handlers once (jp2kHandlersInstalled goes from false to true and stays), under
// the install lock, which it waits for 2000 ms at most; a wait that does not succeed answers
// whether another thread has installed them meanwhile.
bool InstallKitHandlers();
// jp2kHandlersInstalled: true once InstallKitHandlers has succeeded.
bool KitHandlersInstalled();

} // namespace QVTJPEG2000
