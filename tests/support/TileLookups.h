// What a tiled image costs the file system: a stand-in for a tile type's loader that counts
// the names it is given, and a counter of the listings of one folder.
#pragma once

#include "foundation/registry/SmartMap.h"
#include "imaging/loaders/ImageLoaderFactory.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <sys/inotify.h>
#include <unistd.h>

namespace tiletest {

// Forwards every call to the real loader of the tile type and counts SetFileName by name.
// Installed for the type while a CountingTileLoaders lives.
class CountingTileLoader : public QVTImaging::ImageLoader {
public:
    using ImageTypes = QVTImaging::ImageTypes;
    using ImageRectangle = QVTImaging::ImageRectangle;
    using ImageResolution = QVTImaging::ImageResolution;
    using Callback = QVTImaging::LoadCompletedCallback;

    explicit CountingTileLoader(std::shared_ptr<QVTImaging::ImageLoader> real)
        : real(std::move(real)) {}

    static std::map<std::wstring, int> Names() {
        std::lock_guard guard(Mutex());
        return Counts();
    }
    static void Reset() {
        std::lock_guard guard(Mutex());
        Counts().clear();
    }

    ImageTypes GetImageType() override { return real->GetImageType(); }
    ReturnStatusPoolPtr Initialize(QuorIO::QuorIOBase& stream) override {
        return real->Initialize(stream);
    }
    ReturnStatusPoolPtr SetFileName(const std::wstring& path) override {
        {
            std::lock_guard guard(Mutex());
            ++Counts()[path];
        }
        return real->SetFileName(path);
    }
    bool SupportsResolutions() override { return real->SupportsResolutions(); }
    bool SupportsRegions() override { return real->SupportsRegions(); }
    ReturnStatusPoolPtr LoadRegion(const ImageRectangle& region,
                                   const ImageResolution& resolution) override {
        return real->LoadRegion(region, resolution);
    }
    ReturnStatusPoolPtr LoadRegionAsync(const ImageRectangle& region,
                                        const ImageResolution& resolution, Callback callback,
                                        void* userData) override {
        return real->LoadRegionAsync(region, resolution, callback, userData);
    }
    ReturnStatusPoolPtr LoadImage(const ImageResolution& resolution) override {
        return real->LoadImage(resolution);
    }
    ReturnStatusPoolPtr LoadImage() override { return real->LoadImage(); }
    ReturnStatusPoolPtr LoadImageAsync(const ImageResolution& resolution, Callback callback,
                                       void* userData) override {
        return real->LoadImageAsync(resolution, callback, userData);
    }
    ReturnStatusPoolPtr LoadImageAsync(Callback callback, void* userData) override {
        return real->LoadImageAsync(callback, userData);
    }
    ReturnStatusPoolPtr GetBitmap(QVTImaging::ImageBitmap& bitmap, ImageRectangle& rectangle,
                                  XYPair<int>& offset, ImageResolution& resolution) override {
        return real->GetBitmap(bitmap, rectangle, offset, resolution);
    }
    XYPair<unsigned int> GetImageSize() override { return real->GetImageSize(); }
    int GetBitsPerPixel() override { return real->GetBitsPerPixel(); }

private:
    static std::mutex& Mutex() {
        static std::mutex mutex;
        return mutex;
    }
    static std::map<std::wstring, int>& Counts() {
        static std::map<std::wstring, int> counts;
        return counts;
    }

    std::shared_ptr<QVTImaging::ImageLoader> real;
};

// Puts counting JPEG and BMP tile loaders in the registry for its life.
class CountingTileLoaders {
public:
    CountingTileLoaders() {
        CountingTileLoader::Reset();
        Install(QVTImaging::ImageTypeJPEG, &CountingJpeg);
        Install(QVTImaging::ImageTypeBMP, &CountingBmp);
    }
    ~CountingTileLoaders() {
        QVTImaging::RegisterJPEGImageLoader();
        QVTImaging::RegisterBMPImageLoader();
    }
    CountingTileLoaders(const CountingTileLoaders&) = delete;
    CountingTileLoaders& operator=(const CountingTileLoaders&) = delete;

private:
    static std::shared_ptr<QVTImaging::ImageLoader> CountingJpeg() {
        return std::make_shared<CountingTileLoader>(QVTImaging::CreateJPEGImageLoader());
    }
    static std::shared_ptr<QVTImaging::ImageLoader> CountingBmp() {
        return std::make_shared<CountingTileLoader>(QVTImaging::CreateBMPImageLoader());
    }
    static void Install(QVTImaging::ImageTypes type, QVTImaging::ImageLoaderCreator creator) {
        RenewSmartMapRegistration<QVTImaging::ImageTypes, QVTImaging::ImageLoaderCreator,
                                  QVTImaging::ImageLoaderFactoryMap>(type, creator);
    }
};

// Counts the openings of one folder itself (a listing opens it; looking up or opening a
// file in it does not).
class FolderOpenings {
public:
    explicit FolderOpenings(const std::string& folder)
        : descriptor(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
        EXPECT_GE(descriptor, 0);
        // Closings too, so that two openings are never successive equal events, which the
        // kernel would report as one.
        EXPECT_GE(inotify_add_watch(descriptor, folder.c_str(), IN_OPEN | IN_CLOSE_NOWRITE), 0)
            << folder;
    }
    ~FolderOpenings() { ::close(descriptor); }
    FolderOpenings(const FolderOpenings&) = delete;
    FolderOpenings& operator=(const FolderOpenings&) = delete;

    // The openings since the last call.
    int Take() {
        int count = 0;
        alignas(inotify_event) char buffer[4096];
        for (;;) {
            const ssize_t got = ::read(descriptor, buffer, sizeof(buffer));
            if (got <= 0)
                return count;
            for (ssize_t at = 0; at < got;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                if (event->len == 0 && (event->mask & IN_OPEN) != 0)
                    ++count;
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
    }

private:
    int descriptor;
};

} // namespace tiletest
