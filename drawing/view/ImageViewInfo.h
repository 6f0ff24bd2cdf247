// ImageViewInfo: the view state of one image shown in a rectangular view.
//
// It holds the zoom, the sizes of the view, the image and the zoomed image, where the zoomed
// image lies in the scrollable area (the offset), the scroll position, the image point kept at
// the middle of the view, and converts between view pixels and image pixels. Three spaces
// meet here: image coordinates (doubles, full-resolution pixels from the top-left corner),
// scroll-area coordinates (integers, the zoomed image starting at the offset) and view
// coordinates (a view point plus scroll position and client origin is a scroll-area point).
//
// Nothing here owns a window: every operation computes and stores numbers. The zoom is not
// bounded; every conversion from a double to an integer truncates toward zero, saturates at
// the integer's range and turns a value that is not a number into 0, and integer sums are
// made in 64 bits before they are held to 32, so no zoom or scroll makes them overflow. Sizes
// are unsigned 32-bit numbers. The drawing limits are shared by every instance in the process
// and are meant to be changed on one thread only.
#pragma once

#include "foundation/geometry/XYPair.h"
#include "foundation/measures/LengthMeasure.h"

namespace QuorvantelInternalUseOnlyTypes {

// A view resolution with the tag its caller passed through.
struct ViewResolution {
    LengthMeasure resolution;
    int tag = 0;
};

class ImageViewInfo {
public:
    // The largest scaled length ScaleByResolution answers.
    static constexpr int MaxScaledLength = 16384;
    static constexpr double DefaultLowerLimit = -1000000.0;
    static constexpr double DefaultUpperLimit = 1000000.0;
    static constexpr double GdiLowerLimit = -32000.0;
    static constexpr double GdiUpperLimit = 32000.0;

    // View, image and scaled image size all take the size.
    explicit ImageViewInfo(const XYPair<int>& size);
    ImageViewInfo(const XYPair<unsigned>& imageSize, const XYPair<int>& viewSize);
    ImageViewInfo(const ImageViewInfo& other);
    ImageViewInfo& operator=(const ImageViewInfo& other);
    virtual ~ImageViewInfo();

    // Copies every field of the other view state.
    void CopyValues(const ImageViewInfo& other);

    virtual XYPair<double> ViewToImage(const XYPair<int>& viewPoint);
    // The scroll-area point of an image point, relative to the client origin.
    virtual XYPair<int> ImageToView(const XYPair<double>& imagePoint);
    // The view point of p, or, when exactly one of p and q lies outside the drawing limits,
    // where the line through them meets the limit it crosses.
    virtual XYPair<int> ImageSegmentToView(const XYPair<double>& p, const XYPair<double>& q);
    // ImageToView held to the drawing limits.
    virtual XYPair<int> ImageToViewClamped(const XYPair<double>& imagePoint);
    virtual bool IsOutsideDrawLimits(const XYPair<double>& imagePoint);
    // The operations that change the layout write the total scroll size into totalSize and
    // answer the scroll position that shows the centre (nothing stores it here).
    virtual XYPair<int> SetViewSize(int width, int height, XYPair<int>& totalSize);
    virtual XYPair<int> SetImageSize(const XYPair<double>& size, XYPair<int>& totalSize);
    virtual XYPair<int> ComputeScrollPosition(bool redraw, bool anchor);
    virtual XYPair<int> PanBy(const XYPair<int>& delta);
    virtual XYPair<int> RecalcLayout();
    virtual XYPair<int> GetTotalSize();
    virtual XYPair<int>& ClampScrollPosition(XYPair<int>& position);
    virtual void UpdateCentre();
    virtual XYPair<int> CentreOnImagePoint(const XYPair<double>& imagePoint);
    virtual XYPair<int> CentreOnViewPoint(const XYPair<int>& viewPoint);
    virtual XYPair<int> CentreOffset();
    virtual void ResetOffset();
    virtual XYPair<int> ZoomInAt(const XYPair<int>& viewPoint, XYPair<int>& totalSize);
    virtual XYPair<int> ZoomIn(XYPair<int>& totalSize);
    virtual XYPair<int> ZoomOutAt(const XYPair<int>& viewPoint, XYPair<int>& totalSize);
    virtual XYPair<int> ZoomOut(XYPair<int>& totalSize);
    virtual XYPair<int> SetZoom(double zoom, XYPair<int>& totalSize);
    // SetZoom(b / a x c) when a is above 0; otherwise (0, 0) and nothing changes.
    virtual XYPair<int> SetZoomRatio(double a, int b, double c, XYPair<int>& totalSize);
    virtual XYPair<int> ZoomToFit(unsigned imageWidth, unsigned imageHeight, unsigned viewWidth,
                                  unsigned viewHeight, XYPair<int>& totalSize);
    virtual XYPair<int> ZoomToFitSize(const XYPair<double>& imageSize, const XYPair<int>& viewSize,
                                      XYPair<int>& totalSize);
    virtual XYPair<int> ZoomToFitView(XYPair<int>& totalSize);
    virtual double GetZoom();
    virtual double GetRequestedZoom();
    virtual ViewResolution GetViewResolution(const LengthMeasure& imageResolution, int tag);
    virtual ViewResolution GetViewResolutionAtZoom(const LengthMeasure& imageResolution,
                                                   double zoom, int tag);
    // SetZoom so that one view pixel covers the wanted ground length; (0, 0) and nothing
    // changes when the wanted length is not above 0.
    virtual XYPair<int> ZoomToResolution(const LengthMeasure& imageResolution,
                                         const LengthMeasure& wanted, XYPair<int>& totalSize);
    // A length scaled to the view, but never beyond ten times the length.
    virtual int ScaleToViewLimited(int length);
    virtual int ScaleToView(int length);
    // n image-resolution units as view units of the reference resolution, between 1 and
    // MaxScaledLength in size, with the sign of n.
    virtual int ScaleByResolutionSigned(int n, const LengthMeasure& reference,
                                        const LengthMeasure& imageResolution, int tag);
    virtual int ScaleByResolution(unsigned n, const LengthMeasure& reference,
                                  const LengthMeasure& imageResolution, int tag);
    virtual const XYPair<unsigned>& GetScaledImageSize();
    virtual unsigned GetViewWidth();
    virtual unsigned GetViewHeight();
    virtual const XYPair<unsigned>& GetViewSize();
    virtual unsigned GetImageWidth();
    virtual unsigned GetImageHeight();
    virtual const XYPair<int>& GetScrollPosition();
    virtual void SetScrollPosition(const XYPair<int>& position);
    virtual void ResetScrollPosition();
    virtual const XYPair<int>& GetOffset();
    virtual void SetOffset(int x, int y);
    virtual void SetClientOrigin(int x, int y);
    virtual const XYPair<int>& GetClientOrigin();
    virtual XYPair<int> CopyClientOrigin();
    virtual void GetClientOriginXY(int* x, int* y);
    virtual const XYPair<double>& GetCentre();
    virtual void SetAnchorMode(bool on);
    virtual void SetAnchorViewPoint(const XYPair<int>& point);
    virtual XYPair<int> SetAnchorImagePoint(const XYPair<double>& imagePoint);
    virtual const XYPair<double>& GetAnchorImagePoint();
    virtual void SetViewAnchor(const XYPair<int>& point);
    virtual void SetImageOrigin(int x, int y);
    virtual void SetMargin(const XYPair<int>& margin);
    virtual void SetMarginXY(int x, int y);
    // Stored only when above 0.
    virtual void SetResolutionScale(double scale);
    virtual double GetResolutionScale();
    virtual const XYPair<int>& GetAnchorViewPoint();
    // The image-space vector from the anchor image point to the centre of the view.
    virtual XYPair<double> GetAnchorOffset();
    // Drawing limits of -32000 and 32000 for the whole process.
    virtual void UseGdiLimits();
    // Drawing limits of -1000000 and 1000000 for the whole process.
    virtual void UseDefaultLimits();
    virtual void RestoreDefaultLimits();

    static double GetLowerLimit();
    static double GetUpperLimit();

    // The zoom nearest the given one at which drawing stays exact: every side of the scaled
    // image at least one pixel and the whole scaled image within the int range of scroll
    // positions. Not a number keeps the current zoom. Without an image size, the zoom itself.
    double DrawableZoom(double wanted) const;

protected:
    // zoom x resolution scale.
    double Scale() const { return zoom * resolutionScale; }
    bool IsZoomPositive() const { return zoom > 0.0; }
    // An image coordinate (image origin added) in scroll-area pixels.
    int ScaleImageCoordinate(int origin, double coordinate) const;

    double zoom = 1.0;
    double requestedZoom = 1.0;
    XYPair<unsigned> viewSize;
    XYPair<unsigned> imageSize;
    XYPair<unsigned> scaledImageSize;
    XYPair<int> offset;
    XYPair<int> clientOrigin;
    XYPair<int> scrollPosition;
    XYPair<double> centre;
    bool anchorMode = false;
    XYPair<int> anchorViewPoint;
    XYPair<double> anchorImagePoint;
    XYPair<int> imageOrigin;
    XYPair<int> margin;
    double resolutionScale = 1.0;
};

} // namespace QuorvantelInternalUseOnlyTypes
