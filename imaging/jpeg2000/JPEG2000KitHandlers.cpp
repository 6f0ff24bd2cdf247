/*
 * Message receivers for the codec library: Put marks text as pending and a final flush clears it,
 * while the error handler also throws LibraryError at that point. Installation checks an atomic
 * flag, then repeats the work under an event lock with a bounded wait, and finally sets the flag.
 */
#include "imaging/jpeg2000/JPEG2000KitHandlers.h"
#include "foundation/sync/EventHandleManager.h"
#include "imaging/jpeg2000/JPEG2000Messages.h"

#include <atomic>

namespace QVTJPEG2000Internal {

void KitMessage::Put(const char* text) {
    // A null piece of text leaves the pending state unchanged.
    if (text != nullptr)
        pending = true;
}

void KitMessage::Flush(bool endOfMessage) {
    if (endOfMessage)
        pending = false;
}

void KitMessage::Start() {}

void ErrorHandler::Flush(bool endOfMessage) {
    KitMessage::Flush(endOfMessage);
    // The base flush runs first, so pending is already cleared when the exception leaves and the
    // next message starts fresh.
    if (endOfMessage)
        throw QVTJPEG2000::LibraryError;
}

ErrorHandler& KitErrorHandler() {
    static ErrorHandler handler;
    return handler;
}

WarningHandler& KitWarningHandler() {
    static WarningHandler handler;
    return handler;
}

} // namespace QVTJPEG2000Internal

namespace QVTJPEG2000 {
namespace {

constexpr std::uint32_t kInstallWaitMilliseconds = 2000;

std::atomic<bool>& HandlersInstalledFlag() {
    static std::atomic<bool> installed{false};
    return installed;
}

EventHandleManager& HandlerInstallLock() {
    static EventHandleManager lock(true, false);
    return lock;
}

} // namespace

bool InstallKitHandlers() {
    // Once the flag is set, later calls return without touching the lock.
    if (HandlersInstalledFlag())
        return true;
    EventLock lock(HandlerInstallLock(), kInstallWaitMilliseconds);
    if (!lock.Taken())
        return HandlersInstalledFlag();
    // The handler objects exist from here on; every codec made later gets them attached.
    QVTJPEG2000Internal::KitErrorHandler();
    QVTJPEG2000Internal::KitWarningHandler();
    // The flag is set only after both handler objects exist, so a true answer always means they
    // are built.
    HandlersInstalledFlag() = true;
    return true;
}

bool KitHandlersInstalled() {
    return HandlersInstalledFlag();
}

} // namespace QVTJPEG2000
