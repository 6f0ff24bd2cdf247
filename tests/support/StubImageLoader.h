// An image loader that answers every operation neutrally, for tests and benchmarks that
// override only what they look at: opening and loading succeed doing nothing, the
// asynchronous forms fail with 22005, GetBitmap fails with 22007, the size is unknown.
#pragma once

#include "imaging/loaders/ImageLoader.h"

namespace loadertest {

class StubImageLoader : public QVTImaging::ImageLoader {
public:
    QVTImaging::ImageTypes GetImageType() override { return QVTImaging::ImageTypeBMP; }
    ReturnStatusPoolPtr Initialize(QuorIO::QuorIOBase&) override { return SuccessStatus(); }
    ReturnStatusPoolPtr SetFileName(const std::wstring&) override { return SuccessStatus(); }
    ReturnStatusPoolPtr LoadRegion(const QVTImaging::ImageRectangle&,
                                   const QVTImaging::ImageResolution&) override {
        return SuccessStatus();
    }
    ReturnStatusPoolPtr LoadRegionAsync(const QVTImaging::ImageRectangle&,
                                        const QVTImaging::ImageResolution&,
                                        QVTImaging::LoadCompletedCallback, void*) override {
        return QVTImaging::Failure(QVTImaging::ImageLoadFailed);
    }
    ReturnStatusPoolPtr LoadImage(const QVTImaging::ImageResolution&) override {
        return SuccessStatus();
    }
    ReturnStatusPoolPtr LoadImage() override { return SuccessStatus(); }
    ReturnStatusPoolPtr LoadImageAsync(const QVTImaging::ImageResolution&,
                                       QVTImaging::LoadCompletedCallback, void*) override {
        return QVTImaging::Failure(QVTImaging::ImageLoadFailed);
    }
    ReturnStatusPoolPtr LoadImageAsync(QVTImaging::LoadCompletedCallback, void*) override {
        return QVTImaging::Failure(QVTImaging::ImageLoadFailed);
    }
    ReturnStatusPoolPtr GetBitmap(QVTImaging::ImageBitmap&, QVTImaging::ImageRectangle&,
                                  XYPair<int>&, QVTImaging::ImageResolution&) override {
        return QVTImaging::Failure(QVTImaging::ImageNotLoaded);
    }
    XYPair<unsigned> GetImageSize() override { return XYPair<unsigned>(0, 0); }
    int GetBitsPerPixel() override { return 24; }
};

} // namespace loadertest
