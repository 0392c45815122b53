#pragma once

#include "PIndex.h"
#include "PTDateTime.h"

#include <vector>

class PTimeLineShape;

// Indicators that are not driven by formulas.
class PTechIndex : public PIndex {
public:
    using PIndex::PIndex;
};

// The candlestick chart (type 9): four points per bar, open, high, low, close.
class PKLine : public PTechIndex {
public:
    explicit PKLine(PRSIsignal* signal = nullptr) : PTechIndex(0, 9, 1) { SetRSIsignal(signal); }
    int GetType() const override { return 9; }
    void CreateShapes() override;

protected:
    void calculatePoints() override;
};

// The tower chart (type 6): three points per bar, close and the previous block A, B.
class PTLine : public PTechIndex {
public:
    PTLine() : PTechIndex(0, 9, 1) {}
    int GetType() const override { return 6; }
    void CreateShapes() override;

protected:
    void calculatePoints() override;
};

// The time line of the time strip: one point and one date per x position.
class PTimeLine : public PTechIndex {
public:
    PTimeLine() : PTechIndex(0, 9, 1) {}
    void CreateShapes() override;
    int GetDataCount() const override;

protected:
    void calculatePoints() override;

private:
    // The intraday line (period 1): one position per minute of the sessions.
    void calculateSessionMinutes(PTimeLineShape& shape, const PTDateTime& today);

    // The sessions the intraday line's points were made from, and how many points.
    std::vector<PTTickTime> m_sessions;
    int m_sessionMinutes = -1;
};
