// TextAnnotation: a text at a location.
#pragma once

#include "drawing/annotations/Annotation.h"

#include <string>

namespace QuorvantelInternalUseOnlyAnnotation {

class TextAnnotation : public Annotation {
public:
    TextAnnotation(const GeoCoordSys& system, const std::wstring& text, const Location& anchor,
                   int kind);
    TextAnnotation(const TextAnnotation& other) = default;
    TextAnnotation& operator=(const TextAnnotation& other) { return Assign(other); }

    // Only from another text annotation.
    void CopyFrom(const Annotation& other) override;
    // The annotation part, the text, the kind and the three flags.
    TextAnnotation& Assign(const TextAnnotation& other);

    std::wstring text;
    int kind;
    bool textOptions[3] = {false, false, false};
};

} // namespace QuorvantelInternalUseOnlyAnnotation
