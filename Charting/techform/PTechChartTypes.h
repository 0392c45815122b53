#pragma once

// The indicator type ids the technical chart's own logic names.
namespace techchart {
constexpr int kRsi = 31;
constexpr int kKLine = 9;
constexpr int kTower = 6;
} // namespace techchart
