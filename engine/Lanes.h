#pragma once

// The compiler's vector extension: W samples side by side in one register, with
// element-wise arithmetic that rounds exactly as the same operations on each sample.

namespace tesk::detail
{

/** W samples of type T as one vector value. */
template <typename T, int W> using Lanes __attribute__ ((vector_size (W * sizeof (T)))) = T;

/** Left and right of one frame side by side. */
template <typename T> using Pair = Lanes<T, 2>;

/** Four combs, four taps, or four frames of one of them. */
template <typename T> using Quad = Lanes<T, 4>;

} // namespace tesk::detail
