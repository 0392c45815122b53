#pragma once

#include "PTPoint.h"

#include <cstdint>
#include <vector>

// Running sums over a window of the last N points (N = 0: every point so far) of a float
// series, kept in double. The values are taken relative to a shift near the window's
// level, so the sum of squares does not cancel at price levels (1.08, 2000), and the
// sums of a sliding window are rebuilt from the window once every N points, so adding and
// removing values cannot drift over long series.
class PWindowSums {
public:
    using Points = std::vector<PTPoint::PTIndexPoint>;

    // squares: keep the sum of squares too; shifted: subtract a shift (false: sums of the
    // plain values, so small integer sums stay exact).
    PWindowSums(const Points& points, std::uint32_t window, bool squares, bool shifted)
        : m_points(points), m_window(window), m_squares(squares), m_shifted(shifted)
    {
    }

    // Takes the point at position i (positions must come in order from 0).
    void step(std::size_t i)
    {
        const double x = m_points[i].value;
        if (i == 0)
            m_shift = m_shifted ? x : 0.0;
        if (m_window != 0 && i >= m_window && (i + 1) % m_window == 0) {
            rebuild(i);
            return;
        }
        add(x);
        if (m_window != 0 && i >= m_window)
            remove(m_points[i - m_window].value);
    }

    // Number of points in the window after step(i).
    std::size_t count(std::size_t i) const { return m_window == 0 ? i + 1 : m_window; }
    // Sum of the window's values.
    double sum(std::size_t n) const { return m_s + static_cast<double>(n) * m_shift; }
    double mean(std::size_t n) const { return m_shift + m_s / static_cast<double>(n); }
    // Sum of squared deviations from the window's mean.
    double devSq(std::size_t n) const { return m_q - m_s * m_s / static_cast<double>(n); }

private:
    void add(double x)
    {
        const double d = x - m_shift;
        m_s += d;
        if (m_squares)
            m_q += d * d;
    }
    void remove(double x)
    {
        const double d = x - m_shift;
        m_s -= d;
        if (m_squares)
            m_q -= d * d;
    }
    // Sums of the full window ending at position i, from scratch, shifted to its first value.
    void rebuild(std::size_t i)
    {
        const std::size_t first = i + 1 - m_window;
        if (m_shifted)
            m_shift = m_points[first].value;
        m_s = 0;
        m_q = 0;
        for (std::size_t k = first; k <= i; ++k)
            add(m_points[k].value);
    }

    const Points& m_points;
    std::uint32_t m_window;
    bool m_squares;
    bool m_shifted;
    double m_shift = 0;
    double m_s = 0;
    double m_q = 0;
};
