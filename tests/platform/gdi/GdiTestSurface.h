// A small memory device context with its own bitmap, and its pixels as rows of characters so
// that tests compare pictures.
#pragma once

#include "platform/gdi.h"
#include "platform/kernel.h"

#include <map>
#include <string>
#include <vector>

namespace gditest {

inline constexpr COLORREF kWhite = 0xFFFFFF;
inline constexpr COLORREF kBlack = 0x000000;
inline constexpr COLORREF kRed = 0x0000FF;
inline constexpr COLORREF kBlue = 0xFF0000;
inline constexpr COLORREF kGrey = 0x808080;

class Surface {
public:
    Surface(int width, int height, COLORREF fill = kWhite) : width_(width), height_(height) {
        dc_ = CreateCompatibleDC(nullptr);
        bitmap_ = CreateBitmap(width, height, 1, 32, nullptr);
        previous_ = SelectObject(dc_, bitmap_);
        Fill(fill);
    }
    ~Surface() {
        SelectObject(dc_, previous_);
        DeleteObject(bitmap_);
        DeleteDC(dc_);
    }
    Surface(const Surface&) = delete;
    Surface& operator=(const Surface&) = delete;

    HDC dc() const { return dc_; }
    HBITMAP bitmap() const { return bitmap_; }
    int width() const { return width_; }
    int height() const { return height_; }

    void Fill(COLORREF colour) {
        for (int y = 0; y < height_; ++y)
            for (int x = 0; x < width_; ++x)
                SetPixel(dc_, x, y, colour);
    }

    // One character per pixel: the key's character for its colour, '?' for any other.
    std::vector<std::string> Picture(const std::map<COLORREF, char>& key) const {
        std::vector<std::string> rows;
        for (int y = 0; y < height_; ++y) {
            std::string row;
            for (int x = 0; x < width_; ++x) {
                auto found = key.find(GetPixel(dc_, x, y));
                row += found == key.end() ? '?' : found->second;
            }
            rows.push_back(row);
        }
        return rows;
    }
    // White '.', black '#', red 'r', blue 'b', grey 'g'.
    std::vector<std::string> Picture() const {
        return Picture({{kWhite, '.'}, {kBlack, '#'}, {kRed, 'r'}, {kBlue, 'b'}, {kGrey, 'g'}});
    }

    std::vector<COLORREF> Pixels() const {
        std::vector<COLORREF> pixels;
        for (int y = 0; y < height_; ++y)
            for (int x = 0; x < width_; ++x)
                pixels.push_back(GetPixel(dc_, x, y));
        return pixels;
    }

    int Count(COLORREF colour) const {
        int count = 0;
        for (COLORREF pixel : Pixels())
            count += pixel == colour;
        return count;
    }

private:
    int width_;
    int height_;
    HDC dc_ = nullptr;
    HBITMAP bitmap_ = nullptr;
    HGDIOBJ previous_ = nullptr;
};

// Selects an object for the lifetime of the guard and deletes it afterwards (stock objects
// are left).
class Use {
public:
    Use(HDC dc, HGDIOBJ object) : dc_(dc), object_(object), previous_(SelectObject(dc, object)) {}
    ~Use() {
        SelectObject(dc_, previous_);
        DeleteObject(object_);
    }
    Use(const Use&) = delete;
    Use& operator=(const Use&) = delete;

private:
    HDC dc_;
    HGDIOBJ object_;
    HGDIOBJ previous_;
};

using Picture = std::vector<std::string>;

} // namespace gditest
