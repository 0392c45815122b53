#pragma once

class PIdxData;

// What a drawing tool asks of the indicator it belongs to (PIndex implements it): the
// bar width in pixels, to put anchors on bar centres, and the indicator's data, for
// the tools that read bars (regression tools). Tests of single tools use a small owner
// of their own.
class PAidShapeOwner {
public:
    virtual ~PAidShapeOwner() = default;
    // Pixels per bar of the visible range (throws the must-initialise text while the
    // range is unset).
    virtual float GetBarWidth() const = 0;
    // The indicator's data, or null when it has none.
    virtual PIdxData* GetOwnerData() const = 0;
};
