// The asynchronous JPEG 2000 reader: its six request operations become jobs of the module's
// worker pool when completion handlers are registered (the call answers at once and the
// outcome reaches the handlers), and run at once on the caller's thread otherwise.
//
// One request at a time per object: a request waits for the idle event, which its job gives
// back when it ends (before its handlers run). The destructor halts a job still queued and
// waits until every job of the object is gone, handlers included, before it closes the image.
#pragma once

#include "foundation/status/ReturnStatus.h"
#include "imaging/core/PixelBuffer.h"
#include "imaging/jpeg2000/JP2KThreadInfo.h"
#include "imaging/jpeg2000/JPEG2000HandlerArgs.h"
#include "imaging/jpeg2000/LoadJpeg2000.h"
#include "imaging/pool/AsyncJobOwner.h"
#include "platform/gdi.h"

#include <memory>

namespace QVTJPEG2000 {

class LoadJpeg2000Async : public LoadJpeg2000 {
public:
    // The first asynchronous reader of the process gives the pool two worker records, without
    // threads.
    LoadJpeg2000Async();
    ~LoadJpeg2000Async() override;

    // Appends a copy of the record (duplicates kept); false when that failed.
    bool AddHandler(const JPEG2000HandlerArgs& record);
    // Removes every record with the same function and target; false on failure.
    bool RemoveHandler(const JPEG2000HandlerArgs& record);
    bool HasHandlers() const;

    // The requests. On this thread: the caller's holders (or bitmap) receive the results on
    // success and keep what they held on failure (15021 over the step's failure). In pool
    // mode: success at once, holders unchanged; 15021 over the pool's failure to take the job.
    // 15001 when no job can be made, 15012 when the idle event fails or for an exception.
    ReturnStatusPoolPtr RenderRegion(int x, int y, int width, int height, int layers,
                                     HBITMAP& bitmap) override;
    ReturnStatusPoolPtr RenderRegion(int x, int y, int width, int height, int layers,
                                     std::shared_ptr<BITMAPINFO>& header,
                                     QVTImaging::PixelBuffer& bits) override;
    ReturnStatusPoolPtr RefineRegion(int layers, HBITMAP& bitmap) override;
    ReturnStatusPoolPtr RefineRegion(int layers, QVTImaging::PixelBuffer& bits) override;
    ReturnStatusPoolPtr GetRegion(HBITMAP& bitmap) override;
    ReturnStatusPoolPtr GetRegion(QVTImaging::PixelBuffer& bits) override;

private:
    friend void OnJobFinished(LoadJpeg2000* owner);

    // Where a request's results go back to.
    struct Holders {
        std::shared_ptr<BITMAPINFO>* header = nullptr;
        QVTImaging::PixelBuffer* bits = nullptr;
        HBITMAP* bitmap = nullptr;
    };

    jp2kThreadInfo* MakeJob(Jpeg2000RequestType type, const Holders& holders);
    ReturnStatusPoolPtr Request(jp2kThreadInfo* job, const Holders& holders);
    ReturnStatusPoolPtr RunRequest(jp2kThreadInfo* job, const Holders& holders);
    ReturnStatusPoolPtr QueueJob(jp2kThreadInfo* job);
    ReturnStatusPoolPtr RunJobHere(jp2kThreadInfo* job, const Holders& holders);

    QVTImaging::AsyncJobOwner<jp2kThreadInfo, JPEG2000Handlers> jobs;
};

} // namespace QVTJPEG2000
