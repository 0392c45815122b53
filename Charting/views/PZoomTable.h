#pragma once

// The zoom steps of the chart view: bar width and gap in pixels for each step 0..28.
// Steps 0 to 10 have width 8/(16 - step) and no gap; the distance from one bar to the
// next (the pitch) grows with the step.
namespace zoom {

struct Step {
    float width;
    float gap;
};

inline constexpr int kFirstStep = 0;
inline constexpr int kLastStep = 28;
inline constexpr int kDefaultStep = 16;

inline constexpr Step kSteps[kLastStep + 1] = {
    {0.5f, 0.0f},          {8.0f / 15.0f, 0.0f}, {4.0f / 7.0f, 0.0f}, {8.0f / 13.0f, 0.0f}, {2.0f / 3.0f, 0.0f},
    {8.0f / 11.0f, 0.0f},  {0.8f, 0.0f},         {8.0f / 9.0f, 0.0f}, {1.0f, 0.0f},         {8.0f / 7.0f, 0.0f},
    {4.0f / 3.0f, 0.0f},   {1.5f, 0.1f},         {1.5f, 0.5f},        {13.0f / 6.0f, 0.5f}, {2.4f, 0.8f},
    {3.0f, 1.0f},          {5.0f, 1.0f},         {5.5f, 1.5f},        {6.0f, 2.0f},         {7.0f, 2.0f},
    {9.0f, 2.0f},          {11.0f, 2.0f},        {13.0f, 2.0f},       {15.0f, 2.0f},        {17.0f, 3.0f},
    {19.0f, 3.0f},         {21.0f, 3.0f},        {23.0f, 3.0f},       {25.0f, 3.0f},
};

inline constexpr bool IsStep(int step) { return step >= kFirstStep && step <= kLastStep; }

// Bars that fit a plot `plotWidth` pixels wide at this width and gap: 1 when one pitch
// fills it, else the whole pitches in it.
inline int VisibleBars(float width, float gap, int plotWidth)
{
    const float pitch = width + gap;
    if (!(pitch > 0.0f) || pitch >= static_cast<float>(plotWidth))
        return 1;
    return static_cast<int>(static_cast<float>(plotWidth) / pitch);
}

} // namespace zoom
