#pragma once

#include "PAidShapeOwner.h"
#include "PShape.h"
#include "PTDateTime.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform {
class IniFile;
}

// Type ids of the drawing tools (the ini key "ID").
enum AidShapeType {
    AST_BEELINE = 0,
    AST_SEGLINE = 1,
    AST_PARLINE = 2,
    AST_SINLINE = 3,
    AST_ARCLINE = 4,
    AST_RECTANGLE = 5,
    AST_GUNSLINE = 6,
    AST_SRLINE = 7,
    AST_TEXT = 8,
    AST_UPARROW = 9,
    AST_DOWNARROW = 10,
    AST_GOLDLINE = 11,
    AST_PERLINE = 12,
    AST_CYCLELINE = 13,
    AST_FABCYCLELINE = 14,
    AST_LRZONE = 15,
    AST_LRCHANNEL = 16,
    AST_COUNT = 17
};

// Hit codes of drawing tools: 0 not hit, 1..n anchor n, kAidHitBody the figure's body.
constexpr int kAidHitNone = 0;
constexpr int kAidHitBody = 255;

// The base of the drawing tools: a shape whose points are the tool's anchors, with a
// colour, a line width, the indicator it belongs to, and the persistent form of the
// anchors (one date and time and one value per anchor).
class PAidShape : public PShape {
public:
    PAidShape() = default;
    ~PAidShape() override = default;

    // Base body: the anchor marks (XOR frames) of the anchors lying more than 3 px
    // inside the screen rectangle; true when the tool has an anchor.
    bool Draw(DeviceContext& dc) override;
    // Base body: the 1-based number of the last anchor within 3 px of the point, or 0.
    int HitTest(const TPoint& point) override;

    void AddPoint(const PTPoint::PTIndexPoint& point) override;
    void AddPoint(const TPoint& point) override;
    void EditPoint(int index, const PTPoint::PTIndexPoint& point) override;
    void EditPoint(int index, const TPoint& point) override;
    void SetDataRect(const PTDataRect& rect) override;
    void SetScreenRect(const TRect& rect) override;

    // The number of anchors the tool is placed with; it draws and hit-tests only with
    // all of them.
    virtual int GetAnchorCount() const = 0;
    // All anchors placed on screen.
    virtual bool IsComplete() const { return GetPointCount() == GetAnchorCount(); }
    // The persistent lists hold every anchor: the tool can be saved. A tool loaded
    // before its bars arrived has its dates and values but no anchors yet.
    bool IsStoredComplete() const;
    // Writes "ID", "color" and "line width" (the text tool writes its own keys).
    virtual void SaveToIni(platform::IniFile& ini, std::string_view section) const;
    virtual int GetTypeId() const = 0;
    // Base body: anchors at the centres of their bars (needs both rectangles and an
    // owner). Tools with a computed figure call it first, then compute the figure.
    virtual void RecalcScreenPoints();

    // Dragging the whole tool: BeginMove on the press over the body, MoveTo for every
    // mouse move (both do nothing without anchors or rectangles).
    void BeginMove(const TPoint& mouse);
    void MoveTo(const TPoint& mouse);

    COLORREF GetColor() const { return m_color; }
    void SetColor(COLORREF color) { m_color = color; }
    int GetLineWidth() const { return m_lineWidth; }
    void SetLineWidth(int width) { m_lineWidth = width; }
    PAidShapeOwner* GetOwner() const { return m_owner; }
    void SetOwner(PAidShapeOwner* owner) { m_owner = owner; }

    // The persistent form of the anchors, one entry per anchor.
    std::vector<PTDateTime> dates;
    std::vector<float> values;

    // The "points data" text of the persistent lists: the count and, per anchor, the
    // 17-digit date run and the value, each followed by one blank.
    std::string GetPointsDataText() const;
    // Replaces the persistent lists from a "points data" text. Sound anchors are taken
    // up to the first one that is not (missing or malformed field, date out of range,
    // value not a finite float); at most the pairs present and at most kMaxAnchors.
    void SetPointsDataText(std::string_view text);

    static constexpr int kMaxAnchors = 64;

protected:
    // Exactly `count` anchors, each with its screen point, and both rectangles set.
    bool hasScreenAnchors(int count) const;

    COLORREF m_color = 0;
    int m_lineWidth = 1;
    PAidShapeOwner* m_owner = nullptr;
    int m_dragDx = 0;
    int m_dragDy = 0;
};

// The body hit test of most tools: true when the point lies within 3 px of the
// segment (stepping along the segment's dominant axis), and then moves the point onto
// the segment.
bool SnapToSegment(TPoint& point, int x1, int y1, int x2, int y2);

// The tool factory of the loader: a new tool for ids 0-7 and 9-16 (no anchors, no
// owner); null for 8 (see CreateAidShapeText) and every unknown id.
std::unique_ptr<PAidShape> CreateAidShape(int typeId);

// The text tool (id 8), built from its text, its font and the font's colour; null
// while no text tool is built in.
std::unique_ptr<PAidShape> CreateAidShapeText(const std::string& text, const platform::gdi::Font& font,
                                              COLORREF color);
