/*
 * Builds text annotations from a text, a kind and an anchor, and copies them only from other text
 * annotations through a typed Assign that copies the base part first, then the text fields.
 */
#include "drawing/annotations/TextAnnotation.h"

namespace QuorvantelInternalUseOnlyAnnotation {

TextAnnotation::TextAnnotation(const GeoCoordSys& system, const std::wstring& text,
                               const Location& anchor, int kind)
    : Annotation(system), text(text), kind(kind) {
    // The anchor is stored as the base location, so AppendLocations reports it.
    location = anchor;
}

void TextAnnotation::CopyFrom(const Annotation& other) {
    if (const auto* textAnnotation = dynamic_cast<const TextAnnotation*>(&other))
        Assign(*textAnnotation);
}

TextAnnotation& TextAnnotation::Assign(const TextAnnotation& other) {
    if (this == &other)
        return *this;
    Annotation::Assign(other);
    text = other.text;
    kind = other.kind;
    for (int k = 0; k < 3; ++k)
        textOptions[k] = other.textOptions[k];
    return *this;
}

} // namespace QuorvantelInternalUseOnlyAnnotation
