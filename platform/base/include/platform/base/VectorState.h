#pragma once

namespace platform {

// Marks the upper halves of the processor's 256- and 512-bit vector registers as unused
// (vzeroupper) where the processor has them; elsewhere does nothing. Code that leaves
// them in use behind it (some library drawing routines do) makes every later 128-bit
// vector instruction, which is what most float and copying code compiles to, run several
// times slower until something clears them: the chart's calculations ran two to three
// times slower after a window had been painted. Call it where a long calculation or a
// render starts; it costs a few cycles. Values held in vector registers do not survive a
// function call, so clearing them here never touches the caller's data.
void ClearUpperVectorState();

} // namespace platform
