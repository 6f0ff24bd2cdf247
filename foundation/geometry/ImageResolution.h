// The resolution at which an image region is wanted: a scale (1.0 is full resolution) and a
// resolution level (-1 when none is given). What a loader makes of the level is its own affair.
#pragma once

namespace QVTImaging {

class ImageResolution {
public:
    ImageResolution() = default;

    double GetScale() const { return scale; }
    // Stores only a scale above 0; any other value leaves the scale unchanged.
    void SetScale(double value);
    int GetLevel() const { return level; }
    void SetLevel(int value) { level = value; }

    // Copies scale and level as they are, without the test of SetScale.
    void CopyFrom(const ImageResolution& other);

private:
    double scale = 1.0;
    int level = -1;
};

} // namespace QVTImaging
