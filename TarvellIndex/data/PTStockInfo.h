#pragma once

#include <PTString.h>

// One instrument on a chart. Code, Source and Market joined by "." key its data;
// Source and Market joined key its market.
struct PTStockInfo {
    PTString Code;
    PTString Source;
    PTString Market;
    PTString Symbol;
    PTString Name;

    // Two instruments are the same when code, source and market are equal.
    bool IsSameStock(const PTStockInfo& other) const
    {
        return Code == other.Code && Source == other.Source && Market == other.Market;
    }
};
