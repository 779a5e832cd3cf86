#pragma once
// The engine works through the caller's frames in blocks of at most this many, on planar float
// buffers of its own: the stages' process calls never see more.

namespace dsp::detail {
inline constexpr int kBlockFrames = 256;
} // namespace dsp::detail
