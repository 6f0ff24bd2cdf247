// Everything a format module built on the frame needs: the frame's operations, the two
// loader classes, the job, the completion arguments and handler records, and the codes.
//
// A module defines its traits class (see FormatFrame.h) and names the frame's pieces after
// itself, for instance:
//   using LoadBMP = QVTImaging::FormatLoader<BMPFormat>;
//   using LoadBMPAsync = QVTImaging::FormatLoaderAsync<BMPFormat>;
//   using bmpThreadInfo = QVTImaging::FormatLoadJob<BMPFormat>;
//   using BMPEventArgs = QVTImaging::FormatEventArgs<BMPFormat>;
//   using BMPHandlerArgs = QVTImaging::FormatHandlerArgs<BMPFormat>;
// and forwards its module functions (ValidateImageHandle, OpenImageRecord, CloseImage,
// StartDecode, DecodeRows, FinishDecode, WorkerThreadProc, OnJobFinished, PoolResultToStatus)
// to QVTImaging::FormatFrame<BMPFormat>, whose Images, ImagesLock and WorkerPool are the
// module's image map, map lock and worker pool.
#pragma once

#include "imaging/frame/FormatCodes.h"
#include "imaging/frame/FormatEventArgs.h"
#include "imaging/frame/FormatFrame.h"
#include "imaging/frame/FormatHandlerArgs.h"
#include "imaging/frame/FormatImageData.h"
#include "imaging/frame/FormatLoadJob.h"
#include "imaging/frame/FormatLoader.h"
#include "imaging/frame/FormatLoaderAsync.h"
