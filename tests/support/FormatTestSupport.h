// Support for the format-frame tests: a gate that holds a step until the test opens it, a
// probe that records what the completion handlers of a module received, and a small module
// whose steps the tests control. Each FakeFormat<N> has its own image map and worker pool.
#pragma once

#include "imaging/bmp/BMPMessages.h"
#include "imaging/core/ImageBitmap.h"
#include "imaging/frame/FormatModule.h"
#include "platform/kernel.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace formattest {

constexpr auto kHangGuard = std::chrono::seconds(20);

// Steps that pass a closed gate wait there until it opens.
class Gate {
public:
    void Close() {
        std::lock_guard<std::mutex> lock(mutex);
        open = false;
    }
    void Open() {
        std::lock_guard<std::mutex> lock(mutex);
        open = true;
        changed.notify_all();
    }
    void Pass() {
        std::unique_lock<std::mutex> lock(mutex);
        ++waiting;
        changed.notify_all();
        changed.wait(lock, [this] { return open; });
        --waiting;
    }
    // True once count passers wait at the gate.
    bool WaitForWaiting(int count) {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, kHangGuard, [&] { return waiting >= count; });
    }

private:
    std::mutex mutex;
    std::condition_variable changed;
    bool open = true;
    int waiting = 0;
};

// What the handlers of module Module were called with.
template <class Module> class CompletionProbe {
public:
    using Record = QVTImaging::FormatHandlerArgs<Module>;
    using Args = QVTImaging::FormatEventArgs<Module>;

    CompletionProbe() { Current() = this; }
    ~CompletionProbe() { Current() = nullptr; }

    static Record MakeRecord(QVTImaging::ImageLoader* target = nullptr) {
        return Record(&CompletionProbe::Handler, target);
    }

    static void Handler(Record& record, QVTDelegation::EventArgs& args) {
        CompletionProbe* probe = Current();
        if (probe == nullptr)
            return;
        auto* typed = dynamic_cast<Args*>(&args);
        std::function<void(Record&)> action;
        {
            std::lock_guard<std::mutex> lock(probe->mutex);
            ++probe->calls;
            probe->thread = GetCurrentThreadId();
            probe->typed = typed != nullptr;
            if (typed != nullptr) {
                ReturnStatusPoolPtr status = typed->GetStatus();
                probe->code = status.Code();
                probe->innerCode = status.get() ? status->inner.Code() : 0;
                probe->header = typed->Header();
                probe->bits = typed->Bits();
            }
            action = probe->onCall;
        }
        if (action)
            action(record);
        std::lock_guard<std::mutex> lock(probe->mutex);
        ++probe->returned;
        probe->changed.notify_all();
    }

    // True once count handler calls have returned.
    bool WaitForCalls(int count) {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, kHangGuard, [&] { return returned >= count; });
    }
    int Calls() {
        std::lock_guard<std::mutex> lock(mutex);
        return calls;
    }

    std::mutex mutex;
    std::condition_variable changed;
    int calls = 0;
    int returned = 0;
    DWORD thread = 0;
    bool typed = false;
    std::int32_t code = 0;
    std::int32_t innerCode = 0;
    std::shared_ptr<BITMAPINFO> header;
    QVTImaging::PixelBuffer bits;
    std::function<void(Record&)> onCall; // run inside the handler

private:
    static CompletionProbe*& Current() {
        static CompletionProbe* current = nullptr;
        return current;
    }
};

// What the fake module's steps do and saw.
struct FakeControl {
    std::atomic<int> rows{3};
    std::atomic<bool> failStart{false};
    std::atomic<Gate*> rowGate{nullptr};
    std::atomic<int> inStep{0};
    std::atomic<int> maxInStep{0};
    std::atomic<bool> closedDuringStep{false};
    std::atomic<int> closed{0};
    std::atomic<DWORD> rowThread{0};

    // Back to the start, for a test that runs again in the same process.
    void Reset() {
        rows = 3;
        failStart = false;
        rowGate = nullptr;
        inStep = 0;
        maxInStep = 0;
        closedDuringStep = false;
        closed = 0;
        rowThread = 0;
    }
};

class FakeData : public QVTImaging::FormatImageData {
public:
    int rows = 0;
};

// 1-pixel wide 32-bit images of Control().rows rows; pixel row r (from the bottom) holds r.
// Codes are the BMP module's.
template <int N> struct FakeFormat {
    static constexpr std::int32_t CodeBase = 25000;
    using ImageData = FakeData;

    static FakeControl& Control() {
        static FakeControl control;
        return control;
    }
    // The control, reset.
    static FakeControl& Fresh() {
        Control().Reset();
        return Control();
    }
    static std::wstring GetMessageText(std::int32_t code) { return QVTBMP::GetMessageText(code); }
    static bool IsFormatFile(const std::wstring& path) {
        return path.size() < 4 || path.substr(path.size() - 4) != L".bad";
    }
    static ReturnStatusPoolPtr LoadFromFile(const std::wstring&,
                                            std::shared_ptr<BITMAPINFO>& header,
                                            QVTImaging::PixelBuffer& bits) {
        header = std::make_shared<BITMAPINFO>();
        bits = QVTImaging::PixelBuffer::Allocate(4);
        return SuccessStatus();
    }
    static ReturnStatusPoolPtr OpenDecoder(ImageData& record) {
        record.rows = Control().rows;
        return SuccessStatus();
    }
    static void CloseDecoder(ImageData&) {
        if (Control().inStep > 0)
            Control().closedDuringStep = true;
        ++Control().closed;
    }
    static ReturnStatusPoolPtr StartWork(ImageData& record) {
        if (Control().failStart)
            return QVTImaging::FormatFailure<FakeFormat>(QVTImaging::FormatLoadFailed);
        record.bits = QVTImaging::PixelBuffer::Allocate(4u * record.rows);
        record.rowsDone = 0;
        return SuccessStatus();
    }
    static ReturnStatusPoolPtr RowsWork(ImageData& record, bool& done) {
        const int now = ++Control().inStep;
        int seen = Control().maxInStep;
        while (now > seen && !Control().maxInStep.compare_exchange_weak(seen, now)) {
        }
        Control().rowThread = GetCurrentThreadId();
        if (Gate* gate = Control().rowGate)
            gate->Pass();
        const std::uint32_t row = record.rowsDone++;
        std::memset(record.bits.get() + 4 * row, static_cast<int>(row), 4);
        done = static_cast<int>(record.rowsDone) >= record.rows;
        --Control().inStep;
        return SuccessStatus();
    }
    static ReturnStatusPoolPtr FinishWork(ImageData& record, std::shared_ptr<BITMAPINFO>& header,
                                          QVTImaging::PixelBuffer& bits) {
        auto block = std::make_shared<BITMAPINFO>();
        block->bmiHeader = QVTImaging::MakeBitmapHeader(1, record.rows, 32);
        header = block;
        bits = record.bits;
        return SuccessStatus();
    }
};

} // namespace formattest
