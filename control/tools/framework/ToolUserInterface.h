// What the control asks of every tool user interface, whatever its model: the input of its
// window, the annotations of the last measurement, and attaching it to a loaded image.
#pragma once

#include "drawing/annotations/Annotation.h"
#include "drawing/view/ImageViewInfo.h"
#include "foundation/geodesy/GeoCoordSys.h"
#include "foundation/geometry/XYPair.h"
#include "foundation/status/ReturnStatus.h"
#include "imagemodel/georef/ImageData.h"
#include "platform/types.h"

#include <memory>
#include <vector>

namespace UITypes {

using AnnotationList =
    std::vector<std::shared_ptr<QuorvantelInternalUseOnlyAnnotation::Annotation>>;

class ToolUserInterface {
public:
    virtual ~ToolUserInterface() = default;

    virtual void SetImageData(std::shared_ptr<QuorvantelInternalUseOnlyTypes::ImageData> data) = 0;
    virtual void
    SetViewInfo(std::shared_ptr<QuorvantelInternalUseOnlyTypes::ImageViewInfo> view) = 0;
    virtual void SetCursorId(int id) = 0;
    virtual int GetCursorId() const = 0;
    virtual void ApplyCursor() = 0;
    // The model's coordinate system, which the control replaces by the image's.
    virtual GeoCoordSys& ToolCoordSys() = 0;

    // Mouse input: key flags and the point in client coordinates.
    virtual void OnLButtonDown(UINT flags, const XYPair<int>& point) = 0;
    virtual void OnLButtonUp(UINT flags, const XYPair<int>& point) = 0;
    virtual void OnLButtonDblClk(UINT flags, const XYPair<int>& point) = 0;
    virtual void OnMouseMove(UINT flags, const XYPair<int>& point) = 0;
    // True when the tool handled the key.
    virtual bool OnKeyDown(UINT key, UINT repeatCount, UINT flags) = 0;
    // Ends a drag in progress without finishing it: the button counts as released and the
    // capture is given back; nothing is measured or fired, and the band the tool drew stays
    // in the window for its owner to paint over. True when a drag was in progress.
    virtual bool EndGesture() = 0;
    // The last press started nothing (its pixel lay above the horizon): its release measured
    // nothing either.
    virtual bool PressStartedNothing() const = 0;
    // A press started a gesture that its release ends (the tool holds the capture till then).
    virtual bool IsButtonHeld() const = 0;
    // Appends the annotations of the last measurement to the list.
    virtual ReturnStatusPoolPtr MakeAnnotations(AnnotationList& annotations) = 0;
};

} // namespace UITypes
