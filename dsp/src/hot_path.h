#pragma once
// Marks the engine's per-sample loops: on x86-64 each is built twice, for the baseline processor
// and for one with AVX2 and FMA (x86-64-v3, most processors since 2015), and the loader picks the
// one the machine runs. Fused multiply-adds shorten the filters' sample-to-sample chains; the
// sound differs only in the last bits.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && !defined(__SANITIZE_ADDRESS__)
#define DSP_HOT_PATH [[gnu::target_clones("arch=x86-64-v3", "default")]]
#else
#define DSP_HOT_PATH
#endif
