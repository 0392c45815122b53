#pragma once

#include "PFuncBase.h"

// Highest / lowest value over windows of N points (ids 24, 25): X, N. A monotonic queue
// of points makes each position cost constant time on average.
class PFunc_HHVLLV : public PFuncBase {
public:
    bool Evaluate(PFuncContext& context, bool flag) override;
    bool ContinuesByBar() const override { return true; }
    // Whether the older queued value stays in front of the newer one.
    virtual bool Keep(float older, float newer) const = 0;

protected:
    // Runs the queue over the series (one virtual call per evaluation).
    virtual void Scan(const std::vector<PTPoint::PTIndexPoint>& in, std::uint32_t window,
                      std::vector<PTPoint::PTIndexPoint>& out) const = 0;
    // Brings an earlier scan's points up to date from input position `from` on.
    virtual void Continue(const std::vector<PTPoint::PTIndexPoint>& in, std::uint32_t window, std::size_t from,
                          std::vector<PTPoint::PTIndexPoint>& out) const = 0;

private:
    std::uint32_t m_window = 0;
};

class PFunc_HHV final : public PFunc_HHVLLV {
public:
    bool Keep(float older, float newer) const override { return older > newer; }

protected:
    void Scan(const std::vector<PTPoint::PTIndexPoint>& in, std::uint32_t window,
              std::vector<PTPoint::PTIndexPoint>& out) const override;
    void Continue(const std::vector<PTPoint::PTIndexPoint>& in, std::uint32_t window, std::size_t from,
                  std::vector<PTPoint::PTIndexPoint>& out) const override;
};

class PFunc_LLV final : public PFunc_HHVLLV {
public:
    bool Keep(float older, float newer) const override { return older < newer; }

protected:
    void Scan(const std::vector<PTPoint::PTIndexPoint>& in, std::uint32_t window,
              std::vector<PTPoint::PTIndexPoint>& out) const override;
    void Continue(const std::vector<PTPoint::PTIndexPoint>& in, std::uint32_t window, std::size_t from,
                  std::vector<PTPoint::PTIndexPoint>& out) const override;
};
