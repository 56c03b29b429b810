#include "console/text_scan.hpp"

#include <algorithm>
#include <bit>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#if __has_include(<sys/platform/x86.h>)
// glibc 2.36 writes the header's return types as C's _Bool, which g++ takes
// in C++ and clang does not.
#if defined(__clang__)
#define _Bool bool
#endif
#include <sys/platform/x86.h>
#if defined(__clang__)
#undef _Bool
#endif
#endif
#endif
#if defined(__wasm_simd128__)
#include <wasm_simd128.h>
#endif

namespace letter::text_scan {
namespace {

// The bytes that act on the screen instead of showing.
constexpr uint8_t kBell = '\a', kBackspace = '\b', kLineFeed = '\n', kCarriageReturn = '\r';
// Ctrl-Z, which ends a text file.
constexpr uint8_t kEndOfText = 26;

// Eight bytes in a 64-bit word, for any machine at all (and the browser,
// whose build has no vector instructions).
namespace portable {
#define LANES_TARGET
constexpr const char* kKernelsName = "portable";

struct Lanes {
  static constexpr size_t kWidth = 8;
  using Vector = uint64_t;
  using Marks = Vector;
  static constexpr uint64_t kLow = 0x7F7F7F7F7F7F7F7F;

  static Vector Load(const uint8_t* bytes) {
    uint64_t word;
    std::memcpy(&word, bytes, sizeof word);
    // Byte i of memory must be byte i of the word, from the low end.
    if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
    return word;
  }
  static Vector LoadPart(const uint8_t* bytes, size_t count) {
    uint8_t padded[kWidth] = {};
    std::memcpy(padded, bytes, count);
    return Load(padded);
  }
  // The top bit of each byte that equals `byte`, exactly (no borrow
  // between bytes).
  static Vector Same(Vector lanes, uint8_t byte) {
    const uint64_t difference = lanes ^ (0x0101010101010101 * byte);
    return ~(((difference & kLow) + kLow) | difference | kLow);
  }
  static Vector Or(Vector one, Vector other) { return one | other; }
  static bool Any(Vector marks) { return marks != 0; }
  // Gathers the eight top bits into the top byte, then down.
  static uint64_t Bits(Vector marks) { return ((marks >> 7) * 0x0102040810204080) >> 56; }
  static uint64_t Equal(Vector lanes, uint8_t byte) { return Bits(Same(lanes, byte)); }
  static Vector Others(Vector lanes) { return Same(lanes, kBell) | Same(lanes, kBackspace); }
  static Vector Stops(Vector lanes) { return Others(lanes) | Same(lanes, kEndOfText); }
  static uint64_t Acts(Vector lanes) {
    return Bits(Others(lanes) | Same(lanes, kLineFeed) | Same(lanes, kCarriageReturn));
  }
  static void Store(uint8_t* cells, Vector lanes) {
    if constexpr (std::endian::native == std::endian::big) lanes = __builtin_bswap64(lanes);
    std::memcpy(cells, &lanes, sizeof lanes);
  }
  static void Fill(uint8_t* cells, uint8_t byte) { std::memset(cells, byte, kWidth); }
};

#include "console/text_scan_kernels.inc"
#undef LANES_TARGET
}  // namespace portable

#if defined(__x86_64__)
// Sixteen bytes: SSE2, which every x86-64 processor has.
namespace sse2 {
#define LANES_TARGET
constexpr const char* kKernelsName = "sse2";

struct Lanes {
  static constexpr size_t kWidth = 16;
  using Vector = __m128i;
  using Marks = Vector;

  static Vector Load(const uint8_t* bytes) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes)); }
  static Vector LoadPart(const uint8_t* bytes, size_t count) {
    alignas(16) uint8_t padded[kWidth] = {};
    std::memcpy(padded, bytes, count);
    return _mm_load_si128(reinterpret_cast<const __m128i*>(padded));
  }
  static Vector Same(Vector lanes, uint8_t byte) {
    return _mm_cmpeq_epi8(lanes, _mm_set1_epi8(static_cast<char>(byte)));
  }
  static Vector Or(Vector one, Vector other) { return _mm_or_si128(one, other); }
  static uint64_t Bits(Vector marks) { return static_cast<uint32_t>(_mm_movemask_epi8(marks)); }
  static bool Any(Vector marks) { return _mm_movemask_epi8(marks) != 0; }
  static uint64_t Equal(Vector lanes, uint8_t byte) { return Bits(Same(lanes, byte)); }
  static Vector Others(Vector lanes) { return Or(Same(lanes, kBell), Same(lanes, kBackspace)); }
  static Vector Stops(Vector lanes) { return Or(Others(lanes), Same(lanes, kEndOfText)); }
  static uint64_t Acts(Vector lanes) {
    return Bits(Or(Others(lanes), Or(Same(lanes, kLineFeed), Same(lanes, kCarriageReturn))));
  }
  static void Store(uint8_t* cells, Vector lanes) { _mm_storeu_si128(reinterpret_cast<__m128i*>(cells), lanes); }
  static void Fill(uint8_t* cells, uint8_t byte) { Store(cells, _mm_set1_epi8(static_cast<char>(byte))); }
};

#include "console/text_scan_kernels.inc"
#undef LANES_TARGET
}  // namespace sse2

// Thirty-two bytes: AVX2, where the processor has it.
namespace avx2 {
#define LANES_TARGET __attribute__((target("avx2,bmi,popcnt,lzcnt")))
constexpr const char* kKernelsName = "avx2";

struct Lanes {
  static constexpr size_t kWidth = 32;
  using Vector = __m256i;
  using Marks = Vector;

  LANES_TARGET static Vector Load(const uint8_t* bytes) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes));
  }
  LANES_TARGET static Vector LoadPart(const uint8_t* bytes, size_t count) {
    alignas(32) uint8_t padded[kWidth] = {};
    std::memcpy(padded, bytes, count);
    return _mm256_load_si256(reinterpret_cast<const __m256i*>(padded));
  }
  LANES_TARGET static Vector Same(Vector lanes, uint8_t byte) {
    return _mm256_cmpeq_epi8(lanes, _mm256_set1_epi8(static_cast<char>(byte)));
  }
  LANES_TARGET static Vector Or(Vector one, Vector other) { return _mm256_or_si256(one, other); }
  LANES_TARGET static uint64_t Bits(Vector marks) { return static_cast<uint32_t>(_mm256_movemask_epi8(marks)); }
  LANES_TARGET static bool Any(Vector marks) { return _mm256_testz_si256(marks, marks) == 0; }
  LANES_TARGET static uint64_t Equal(Vector lanes, uint8_t byte) { return Bits(Same(lanes, byte)); }
  LANES_TARGET static Vector Others(Vector lanes) {
    const __m256i table = _mm256_setr_epi8(-1, -1, -1, -1, -1, -1, -1, kBell, kBackspace, -1, -1, -1, -1, -1, -1, -1,
                                           -1, -1, -1, -1, -1, -1, -1, kBell, kBackspace, -1, -1, -1, -1, -1, -1, -1);
    return _mm256_cmpeq_epi8(_mm256_shuffle_epi8(table, lanes), lanes);
  }
  // The same with Ctrl-Z, in the place of its low four bits, where no other
  // byte below 16 can match it.
  LANES_TARGET static Vector Stops(Vector lanes) {
    const __m256i table =
        _mm256_setr_epi8(-1, -1, -1, -1, -1, -1, -1, kBell, kBackspace, -1, kEndOfText, -1, -1, -1, -1, -1, -1, -1, -1,
                         -1, -1, -1, -1, kBell, kBackspace, -1, kEndOfText, -1, -1, -1, -1, -1);
    return _mm256_cmpeq_epi8(_mm256_shuffle_epi8(table, lanes), lanes);
  }
  // A byte acts when the table, looked up by its low four bits, gives the
  // byte back: the table holds the four that act in their places and 0xFF
  // elsewhere, and the lookup gives 0 for a byte with its top bit set.
  LANES_TARGET static uint64_t Acts(Vector lanes) {
    const __m256i table = _mm256_setr_epi8(-1, -1, -1, -1, -1, -1, -1, kBell, kBackspace, -1, kLineFeed, -1, -1,
                                           kCarriageReturn, -1, -1, -1, -1, -1, -1, -1, -1, -1, kBell, kBackspace, -1,
                                           kLineFeed, -1, -1, kCarriageReturn, -1, -1);
    return Bits(_mm256_cmpeq_epi8(_mm256_shuffle_epi8(table, lanes), lanes));
  }
  LANES_TARGET static void Store(uint8_t* cells, Vector lanes) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(cells), lanes);
  }
  LANES_TARGET static void Fill(uint8_t* cells, uint8_t byte) {
    Store(cells, _mm256_set1_epi8(static_cast<char>(byte)));
  }
};

#include "console/text_scan_kernels.inc"
#undef LANES_TARGET
}  // namespace avx2

// Sixty-four bytes: AVX-512 with its byte instructions, where the processor
// has them. A comparison gives a mask of 64 bits at once; the marks are kept
// as vectors only for the kernels' sake.
namespace avx512 {
#define LANES_TARGET __attribute__((target("avx512f,avx512bw,avx2,bmi,popcnt,lzcnt")))
constexpr const char* kKernelsName = "avx512";

struct Lanes {
  static constexpr size_t kWidth = 64;
  using Vector = __m512i;
  // A comparison gives a mask register at once, so marks stay masks.
  using Marks = __mmask64;

  LANES_TARGET static Vector Load(const uint8_t* bytes) { return _mm512_loadu_si512(bytes); }
  // A masked load leaves the bytes past `count` unread.
  LANES_TARGET static Vector LoadPart(const uint8_t* bytes, size_t count) {
    return _mm512_maskz_loadu_epi8((__mmask64{1} << count) - 1, bytes);
  }
  LANES_TARGET static Marks Same(Vector lanes, uint8_t byte) {
    return _mm512_cmpeq_epi8_mask(lanes, _mm512_set1_epi8(static_cast<char>(byte)));
  }
  LANES_TARGET static Marks Or(Marks one, Marks other) { return one | other; }
  LANES_TARGET static uint64_t Bits(Marks marks) { return marks; }
  LANES_TARGET static bool Any(Marks marks) { return marks != 0; }
  LANES_TARGET static uint64_t Equal(Vector lanes, uint8_t byte) { return Same(lanes, byte); }
  // As for AVX2, the tables looked up by each byte's low four bits, in each
  // of the four lanes of sixteen.
  LANES_TARGET static Marks Others(Vector lanes) {
    return Table(lanes, _mm_setr_epi8(-1, -1, -1, -1, -1, -1, -1, kBell, kBackspace, -1, -1, -1, -1, -1, -1, -1));
  }
  LANES_TARGET static Marks Stops(Vector lanes) {
    return Table(lanes,
                 _mm_setr_epi8(-1, -1, -1, -1, -1, -1, -1, kBell, kBackspace, -1, kEndOfText, -1, -1, -1, -1, -1));
  }
  LANES_TARGET static uint64_t Acts(Vector lanes) {
    return Table(lanes, _mm_setr_epi8(-1, -1, -1, -1, -1, -1, -1, kBell, kBackspace, -1, kLineFeed, -1, -1,
                                      kCarriageReturn, -1, -1));
  }
  LANES_TARGET static void Store(uint8_t* cells, Vector lanes) { _mm512_storeu_si512(cells, lanes); }
  LANES_TARGET static void Fill(uint8_t* cells, uint8_t byte) {
    Store(cells, _mm512_set1_epi8(static_cast<char>(byte)));
  }

 private:
  LANES_TARGET static Marks Table(Vector lanes, __m128i table) {
    return _mm512_cmpeq_epi8_mask(_mm512_shuffle_epi8(Four(table), lanes), lanes);
  }
  // Through memory: GCC 12 takes the undefined start of a broadcast for a
  // value used uninitialised, and the table is a constant anyway.
  LANES_TARGET static Vector Four(__m128i table) {
    alignas(64) uint8_t four[kWidth];
    for (size_t at = 0; at < kWidth; at += 16) _mm_store_si128(reinterpret_cast<__m128i*>(four + at), table);
    return _mm512_load_si512(four);
  }
};

#include "console/text_scan_kernels.inc"
#undef LANES_TARGET
}  // namespace avx512

// The C library has asked the processor already, as it started; asking again
// costs the start a few dozen microseconds in a virtual machine, where every
// CPUID traps to the host.
bool RunsAvx2() {
#if __has_include(<sys/platform/x86.h>)
  return CPU_FEATURE_ACTIVE(AVX2) && CPU_FEATURE_ACTIVE(BMI1) && CPU_FEATURE_ACTIVE(POPCNT) &&
         CPU_FEATURE_ACTIVE(LZCNT);
#else
  __builtin_cpu_init();
  // Every processor with AVX2 counts leading zeros in one instruction too,
  // which the builtin has no name for in every compiler.
  return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") && __builtin_cpu_supports("popcnt");
#endif
}

bool RunsAvx512() {
#if __has_include(<sys/platform/x86.h>)
  return CPU_FEATURE_ACTIVE(AVX512F) && CPU_FEATURE_ACTIVE(AVX512BW) && RunsAvx2();
#else
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") && RunsAvx2();
#endif
}
#endif

#if defined(__wasm_simd128__)
// Sixteen bytes: WebAssembly's SIMD, in the page's build for browsers that
// have it (the page picks that build or the portable one when it starts).
namespace simd128 {
#define LANES_TARGET
constexpr const char* kKernelsName = "simd128";

struct Lanes {
  static constexpr size_t kWidth = 16;
  using Vector = v128_t;
  using Marks = Vector;

  static Vector Load(const uint8_t* bytes) { return wasm_v128_load(bytes); }
  static Vector LoadPart(const uint8_t* bytes, size_t count) {
    alignas(16) uint8_t padded[kWidth] = {};
    std::memcpy(padded, bytes, count);
    return wasm_v128_load(padded);
  }
  static Vector Same(Vector lanes, uint8_t byte) {
    return wasm_i8x16_eq(lanes, wasm_i8x16_splat(static_cast<int8_t>(byte)));
  }
  static Vector Or(Vector one, Vector other) { return wasm_v128_or(one, other); }
  static uint64_t Bits(Vector marks) { return wasm_i8x16_bitmask(marks); }
  static bool Any(Vector marks) { return wasm_v128_any_true(marks); }
  static uint64_t Equal(Vector lanes, uint8_t byte) { return Bits(Same(lanes, byte)); }
  // As for AVX2, a table looked up by the byte itself, which gives 0 for
  // any byte of 16 or more.
  static Vector Others(Vector lanes) {
    const v128_t table = wasm_i8x16_make(-1, -1, -1, -1, -1, -1, -1, kBell, kBackspace, -1, -1, -1, -1, -1, -1, -1);
    return wasm_i8x16_eq(wasm_i8x16_swizzle(table, lanes), lanes);
  }
  // Ctrl-Z is past the table's reach.
  static Vector Stops(Vector lanes) { return Or(Others(lanes), Same(lanes, kEndOfText)); }
  static uint64_t Acts(Vector lanes) {
    const v128_t table = wasm_i8x16_make(-1, -1, -1, -1, -1, -1, -1, kBell, kBackspace, -1, kLineFeed, -1, -1,
                                         kCarriageReturn, -1, -1);
    return Bits(wasm_i8x16_eq(wasm_i8x16_swizzle(table, lanes), lanes));
  }
  static void Store(uint8_t* cells, Vector lanes) { wasm_v128_store(cells, lanes); }
  static void Fill(uint8_t* cells, uint8_t byte) { Store(cells, wasm_i8x16_splat(static_cast<int8_t>(byte))); }
};

#include "console/text_scan_kernels.inc"
#undef LANES_TARGET
}  // namespace simd128
#endif

const Kernels* Widest() {
#if defined(__x86_64__)
  if (RunsAvx512()) return &avx512::kKernels;
  return RunsAvx2() ? &avx2::kKernels : &sse2::kKernels;
#elif defined(__wasm_simd128__)
  return &simd128::kKernels;
#else
  return &portable::kKernels;
#endif
}

const Kernels*& InUse() {
  static const Kernels* kernels = Widest();
  return kernels;
}

}  // namespace

const Kernels& Active() { return *InUse(); }

std::vector<const Kernels*> Runnable() {
  std::vector<const Kernels*> all = {&portable::kKernels};
#if defined(__x86_64__)
  all.push_back(&sse2::kKernels);
  if (RunsAvx2()) all.push_back(&avx2::kKernels);
  if (RunsAvx512()) all.push_back(&avx512::kKernels);
#elif defined(__wasm_simd128__)
  all.push_back(&simd128::kKernels);
#endif
  return all;
}

void Use(const Kernels& kernels) { InUse() = &kernels; }

}  // namespace letter::text_scan
