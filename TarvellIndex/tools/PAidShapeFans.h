#pragma once

#include "PAidShape.h"

#include <array>
#include <span>
#include <string_view>

// Fan and level tools, each with two anchors P1 and P2 spanning a box.

// Common ground of the fans: rays from P1 to where they leave the pane, drawn and hit
// only while P2 is not left of P1.
class PAidShapeFan : public PAidShape {
public:
    int GetAnchorCount() const override { return 2; }
    int HitTest(const TPoint& point) override;

    int GetRayCount() const { return m_rayCount; }
    // The end of ray k (0-based); every ray starts at P1.
    TPoint GetRayEnd(int k) const { return m_rayEnds[static_cast<size_t>(k)]; }

protected:
    bool isReady() const;
    // Ready and P2 not left of P1.
    bool isDrawable() const;
    // Draws the rays, the solid one with the line pen and the others dotted, then the marks.
    bool drawRays(DeviceContext& dc, int solidRay);

    std::array<TPoint, 9> m_rayEnds{};
    int m_rayCount = 0;
};

// Nine rays: through fifths of the box's width at P2's height, then fifths of its
// height at P2's x (id 6).
class PAidShapeGunsLine : public PAidShapeFan {
public:
    bool Draw(DeviceContext& dc) override { return drawRays(dc, 4); }
    int GetTypeId() const override { return AST_GUNSLINE; }
    void RecalcScreenPoints() override;
};

// Three speed-resistance rays through thirds of the box's height at P2's x (id 7).
class PAidShapeSRLine : public PAidShapeFan {
public:
    bool Draw(DeviceContext& dc) override { return drawRays(dc, 2); }
    int GetTypeId() const override { return AST_SRLINE; }
    void RecalcScreenPoints() override;
};

// Common ground of the level tools: horizontal levels at ratios of the anchors' value
// span, across the whole pane; the first two (ratios 0 and 1) solid, the others dotted
// with a label at the left and the level's value at the right edge.
class PAidShapeLevels : public PAidShape {
public:
    int GetAnchorCount() const override { return 2; }
    bool Draw(DeviceContext& dc) override;
    int HitTest(const TPoint& point) override;
    void RecalcScreenPoints() override;

    struct Level {
        float value = 0.0f;
        TPoint left{};
        TPoint right{};
        bool valid = false;
    };
    int GetLevelCount() const { return static_cast<int>(ratios().size()); }
    const Level& GetLevel(int i) const { return m_levels[static_cast<size_t>(i)]; }

protected:
    virtual std::span<const float> ratios() const = 0;
    // The label of level i (i >= 2).
    virtual std::string_view label(int i) const = 0;

private:
    bool isReady() const;
    bool isFlat() const;

    std::array<Level, 7> m_levels{};
};

// Golden-section levels 0, 1, 0.382, 0.5, 0.618, 1.618, 2.618 (id 11).
class PAidShapeGoldLine : public PAidShapeLevels {
public:
    int GetTypeId() const override { return AST_GOLDLINE; }

protected:
    std::span<const float> ratios() const override;
    std::string_view label(int i) const override;
};

// Percentage levels 0, 1, 0.25, 0.5, 0.75 (id 12).
class PAidShapePerLine : public PAidShapeLevels {
public:
    int GetTypeId() const override { return AST_PERLINE; }

protected:
    std::span<const float> ratios() const override;
    std::string_view label(int i) const override;
};
