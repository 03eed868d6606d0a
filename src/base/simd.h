// Where x86 SIMD code is built, and how it is chosen.
//
// The encoders (base64 and the RTF hex writer) and the PNG encoder's check
// value choose their SIMD code once, at run time, from what the processor
// reports (__builtin_cpu_supports): the SIMD code where the processor has
// the instructions, the portable code everywhere else. The SIMD functions
// carry their instruction set as a target attribute, so one binary built
// for the plain x86 baseline (a distribution's package, the 32-bit Windows
// build) runs on every processor and still gets the fast path on nearly
// all.
//
// The SIMD code is built with GCC and Clang for x86 only. Defining
// VELLARO_PORTABLE_ENCODERS leaves it out, so that the tests exercise the
// portable code on any machine (scripts/ci/bench.sh builds that way).

#ifndef VELLARO_BASE_SIMD_H_
#define VELLARO_BASE_SIMD_H_

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__)) && \
    !defined(VELLARO_PORTABLE_ENCODERS)
#define VELLARO_X86_SIMD 1
#include <immintrin.h>
#else
#define VELLARO_X86_SIMD 0
#endif

#endif  // VELLARO_BASE_SIMD_H_
