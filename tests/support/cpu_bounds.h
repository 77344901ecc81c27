#pragma once

// Bounds of CPU time that the tests hold on a loaded machine. The sanitizer build runs
// the same work some times slower (every memory access checked), so its bounds are
// widened by that factor; the benchmarks, built plain, carry the tight figures.
namespace cpu_bounds {

#if defined(__SANITIZE_ADDRESS__)
inline constexpr double sanitizerSlowdown = 3.0;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr double sanitizerSlowdown = 3.0;
#else
inline constexpr double sanitizerSlowdown = 1.0;
#endif
#else
inline constexpr double sanitizerSlowdown = 1.0;
#endif

// The longest turn of the event loop a long page's preview may take, in ms of CPU: a
// block laid out in one go took seconds of one turn.
inline constexpr double longestTurnMs = 500 * sanitizerSlowdown;

} // namespace cpu_bounds
