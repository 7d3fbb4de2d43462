#include "display/frame_rows.h"

#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define KESTROVA_X86_KERNELS 1
#endif

namespace {

inline uint16_t Load16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

// Blue, green, red bytes to RGB 5-6-5.
inline uint16_t BgrTo565(const uint8_t* p) {
  return uint16_t((p[2] & 0xF8) << 8 | (p[1] & 0xFC) << 3 | p[0] >> 3);
}

// Green widened from five bits to six by repeating its top bit below; bit 15 is dropped.
inline uint16_t Rgb555To565(uint16_t p) {
  uint32_t green = (p >> 5) & 0x1F;
  return uint16_t((p & 0x7C00) << 1 | (green << 1 | green >> 4) << 5 | (p & 0x1F));
}

void ScalarRow(FramePixelFormat format, const uint8_t* in, uint16_t* out, int count) {
  switch (format) {
    case FrameRgb555:
      for (int x = 0; x < count; ++x, in += 2) out[x] = Rgb555To565(Load16(in));
      break;
    case FrameRgb565:
      for (int x = 0; x < count; ++x, in += 2) out[x] = Load16(in);
      break;
    case FramePacked888:
      for (int x = 0; x < count; ++x, in += 3) out[x] = BgrTo565(in);
      break;
    default:
      for (int x = 0; x < count; ++x, in += 4) out[x] = BgrTo565(in);
      break;
  }
}

#ifdef KESTROVA_X86_KERNELS

// ---------------------------------------------------------------------------
// SSE2: eight pixels at a time.

__attribute__((target("sse2"))) inline __m128i Rgb555To565x8(__m128i p) {
  __m128i red = _mm_slli_epi16(_mm_and_si128(p, _mm_set1_epi16(0x7C00)), 1);
  __m128i green = _mm_and_si128(_mm_srli_epi16(p, 5), _mm_set1_epi16(0x1F));
  green = _mm_or_si128(_mm_slli_epi16(green, 1), _mm_srli_epi16(green, 4));
  return _mm_or_si128(_mm_or_si128(red, _mm_slli_epi16(green, 5)),
                      _mm_and_si128(p, _mm_set1_epi16(0x1F)));
}

// Blue, green, red in the low three bytes of each 32-bit lane to 5-6-5 in the lane.
__attribute__((target("sse2"))) inline __m128i Bgr32To565x4(__m128i p) {
  __m128i blue = _mm_and_si128(_mm_srli_epi32(p, 3), _mm_set1_epi32(0x001F));
  __m128i green = _mm_and_si128(_mm_srli_epi32(p, 5), _mm_set1_epi32(0x07E0));
  __m128i red = _mm_and_si128(_mm_srli_epi32(p, 8), _mm_set1_epi32(0xF800));
  return _mm_or_si128(_mm_or_si128(blue, green), red);
}

// Two vectors of 32-bit lanes that hold 16-bit values to one vector of them, in order
// (sign-extended first, so that the signed saturation of the pack changes nothing).
__attribute__((target("sse2"))) inline __m128i Narrow(__m128i a, __m128i b) {
  a = _mm_srai_epi32(_mm_slli_epi32(a, 16), 16);
  b = _mm_srai_epi32(_mm_slli_epi32(b, 16), 16);
  return _mm_packs_epi32(a, b);
}

__attribute__((target("sse2"))) void Sse2Row(FramePixelFormat format, const uint8_t* in,
                                             uint16_t* out, int count) {
  int x = 0;
  switch (format) {
    case FrameRgb555:
      for (; x + 8 <= count; x += 8) {
        __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 2 * x));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), Rgb555To565x8(p));
      }
      break;
    case FrameRgb565:
      std::memcpy(out, in, size_t(count) * 2);
      return;
    case FrameRgb0888:
      for (; x + 8 <= count; x += 8) {
        const __m128i* p = reinterpret_cast<const __m128i*>(in + 4 * x);
        __m128i a = Bgr32To565x4(_mm_loadu_si128(p));
        __m128i b = Bgr32To565x4(_mm_loadu_si128(p + 1));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), Narrow(a, b));
      }
      break;
    default:  // packed 24-bit needs a byte shuffle: AVX2 or the plain code
      break;
  }
  ScalarRow(format, in + x * (format == FrameRgb0888 ? 4 : format == FramePacked888 ? 3 : 2),
            out + x, count - x);
}

// ---------------------------------------------------------------------------
// AVX2: sixteen pixels at a time.

__attribute__((target("avx2"))) inline __m256i Bgr32To565x8(__m256i p) {
  __m256i blue = _mm256_and_si256(_mm256_srli_epi32(p, 3), _mm256_set1_epi32(0x001F));
  __m256i green = _mm256_and_si256(_mm256_srli_epi32(p, 5), _mm256_set1_epi32(0x07E0));
  __m256i red = _mm256_and_si256(_mm256_srli_epi32(p, 8), _mm256_set1_epi32(0xF800));
  return _mm256_or_si256(_mm256_or_si256(blue, green), red);
}

// Pixels 0-7 and 8-15 in 32-bit lanes to sixteen 16-bit pixels in order: the pack works
// within each 128-bit half, the permute puts the quarters back in order.
__attribute__((target("avx2"))) inline __m256i Narrow16(__m256i a, __m256i b) {
  return _mm256_permute4x64_epi64(_mm256_packus_epi32(a, b), 0xD8);
}

// Eight packed 24-bit pixels from `in` into 32-bit lanes: bytes 0-15 into the low half
// and 12-27 into the high half, each half spread by a byte shuffle. Reads 28 bytes.
__attribute__((target("avx2"))) inline __m256i LoadPacked8(const uint8_t* in) {
  __m256i bytes = _mm256_inserti128_si256(
      _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in))),
      _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 12)), 1);
  const __m256i spread = _mm256_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1,
                                          0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
  return _mm256_shuffle_epi8(bytes, spread);
}

__attribute__((target("avx2"))) void Avx2Row(FramePixelFormat format, const uint8_t* in,
                                             uint16_t* out, int count) {
  int x = 0;
  switch (format) {
    case FrameRgb555: {
      const __m256i mask5 = _mm256_set1_epi16(0x1F);
      for (; x + 16 <= count; x += 16) {
        __m256i p = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + 2 * x));
        __m256i red = _mm256_slli_epi16(_mm256_and_si256(p, _mm256_set1_epi16(0x7C00)), 1);
        __m256i green = _mm256_and_si256(_mm256_srli_epi16(p, 5), mask5);
        green = _mm256_or_si256(_mm256_slli_epi16(green, 1), _mm256_srli_epi16(green, 4));
        __m256i pixels = _mm256_or_si256(_mm256_or_si256(red, _mm256_slli_epi16(green, 5)),
                                         _mm256_and_si256(p, mask5));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x), pixels);
      }
      break;
    }
    case FrameRgb565:
      std::memcpy(out, in, size_t(count) * 2);
      return;
    case FramePacked888:
      // Sixteen pixels are 48 bytes; the last load reads four more, so the loop stops
      // while two pixels (six bytes) remain after the sixteen.
      for (; x + 18 <= count; x += 16) {
        const uint8_t* p = in + 3 * x;
        __m256i a = Bgr32To565x8(LoadPacked8(p));
        __m256i b = Bgr32To565x8(LoadPacked8(p + 24));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x), Narrow16(a, b));
      }
      break;
    default:
      for (; x + 16 <= count; x += 16) {
        const __m256i* p = reinterpret_cast<const __m256i*>(in + 4 * x);
        __m256i a = Bgr32To565x8(_mm256_loadu_si256(p));
        __m256i b = Bgr32To565x8(_mm256_loadu_si256(p + 1));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x), Narrow16(a, b));
      }
      break;
  }
  ScalarRow(format, in + x * (format == FrameRgb0888 ? 4 : format == FramePacked888 ? 3 : 2),
            out + x, count - x);
}

#endif  // KESTROVA_X86_KERNELS

using RowFunction = void (*)(FramePixelFormat, const uint8_t*, uint16_t*, int);

RowFunction KernelFunction(RowKernel kernel) {
#ifdef KESTROVA_X86_KERNELS
  if (kernel == RowKernel::Avx2) return Avx2Row;
  if (kernel == RowKernel::Sse2) return Sse2Row;
#endif
  (void)kernel;
  return ScalarRow;
}

}  // namespace

bool RowKernelAvailable(RowKernel kernel) {
  switch (kernel) {
    case RowKernel::Scalar: return true;
#ifdef KESTROVA_X86_KERNELS
    case RowKernel::Sse2: return __builtin_cpu_supports("sse2");
    case RowKernel::Avx2: return __builtin_cpu_supports("avx2");
#endif
    default: return false;
  }
}

RowKernel BestRowKernel() {
  static const RowKernel best = RowKernelAvailable(RowKernel::Avx2)   ? RowKernel::Avx2
                                : RowKernelAvailable(RowKernel::Sse2) ? RowKernel::Sse2
                                                                      : RowKernel::Scalar;
  return best;
}

void ConvertFrameRow(FramePixelFormat format, const uint8_t* in, uint16_t* out, int count) {
  static const RowFunction row = KernelFunction(BestRowKernel());
  if (count > 0) row(format, in, out, count);
}

void ConvertFrameRowWith(RowKernel kernel, FramePixelFormat format, const uint8_t* in,
                         uint16_t* out, int count) {
  if (!RowKernelAvailable(kernel)) kernel = RowKernel::Scalar;
  if (count > 0) KernelFunction(kernel)(format, in, out, count);
}
