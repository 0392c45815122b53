#pragma once

#include "PIdxShape.h"

#include <optional>
#include <string>

// The draw styles of indicator lines (numbered as the definitions number them) and the
// reference line.

// Style 0: a polyline through the points, or a horizontal line at a constant.
class PSimpleLine : public PIdxShape {
public:
    explicit PSimpleLine(COLORREF color = 0) : m_color(color) {}
    bool Draw(DeviceContext& dc) override;
    int HitTest(const TPoint& point) override;
    void RecalcValueRange() override;
    void ExtendValueRange(int position) override;

    COLORREF GetColor() const { return m_color; }
    void SetColor(COLORREF color) { m_color = color; }
    void SetLineColor(COLORREF color) override { m_color = color; }
    void SetConstant(float value);
    bool HasConstant() const { return m_constant.IsInitialized(); }
    float GetConstant() const { return m_constant.Get(); }

protected:
    bool drawConstant(DeviceContext& dc, bool dotted);
    void applyConstantRange();

    COLORREF m_color;
    PMustInitObj<float> m_constant;
};

// Style 3: one pixel per point, or a dotted line at the constant.
class PPointDot : public PSimpleLine {
public:
    using PSimpleLine::PSimpleLine;
    bool Draw(DeviceContext& dc) override;
};

// Style 1: sticks from zero coloured by sign, and the zero line.
class PColorStick : public PIdxShape {
public:
    bool Draw(DeviceContext& dc) override;
    int HitTest(const TPoint& point) override;
    void RecalcValueRange() override;
    void ExtendValueRange(int position) override;

protected:
    bool drawSticks(DeviceContext& dc, std::optional<COLORREF> color);
    void includeZero();
};

// Style 2: sticks from zero in the line colour, and the zero line.
class PStick : public PColorStick {
public:
    explicit PStick(COLORREF color = 0) : m_color(color) {}
    bool Draw(DeviceContext& dc) override;
    COLORREF GetColor() const { return m_color; }
    void SetColor(COLORREF color) { m_color = color; }
    void SetLineColor(COLORREF color) override { m_color = color; }

private:
    COLORREF m_color;
};

// Style 4: a hollow circle around each point.
class PCircleDot : public PIdxShape {
public:
    explicit PCircleDot(COLORREF color = 0) : m_color(color) {}
    bool Draw(DeviceContext& dc) override;
    int HitTest(const TPoint& point) override;
    COLORREF GetColor() const { return m_color; }
    void SetColor(COLORREF color) { m_color = color; }
    void SetLineColor(COLORREF color) override { m_color = color; }

protected:
    COLORREF m_color;
};

// Style 5: a small X at each point.
class PCrossDot : public PCircleDot {
public:
    using PCircleDot::PCircleDot;
    bool Draw(DeviceContext& dc) override;
};

// Style 6: volume bars from zero up to the absolute value, coloured by sign.
class PVolStick : public PIdxShape {
public:
    bool Draw(DeviceContext& dc) override;
    int HitTest(const TPoint& point) override;
    void RecalcValueRange() override;
    void ExtendValueRange(int position) override;

private:
    void applyVolumeRange();
    PMustInitObj<PTPoint::PTIndexPoint> m_rawHighest;
    PMustInitObj<PTPoint::PTIndexPoint> m_rawLowest;
};

// A dotted horizontal line at the value of its text; never hit. A text that does not
// read as a number has no range and draws nothing.
class PReferenceLine : public PIdxShape {
public:
    explicit PReferenceLine(std::string valueText);
    bool Draw(DeviceContext& dc) override;
    int HitTest(const TPoint&) override { return 0; }
    void RecalcValueRange() override;
    void ExtendValueRange(int) override {}
    const std::string& GetValueText() const { return m_text; }
    std::optional<float> GetValue() const { return m_value; }

private:
    std::string m_text;
    std::optional<float> m_value;
};
