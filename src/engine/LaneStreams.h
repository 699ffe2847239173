// The random streams of a group of lanes drawn side by side: each lane's xoshiro256** state
// is one lane of four vectors, so that one draw for every lane takes a dozen vector steps
// where lane by lane it took a dozen steps a lane. A lane draws exactly what its own
// TRandomStream would draw: the same generator, and RandomInt's rule for a range.
#pragma once

#include <array>
#include <cstdint>

#include "engine/Lanes.h"
#include "rtl/Random.h"

namespace qv {

/// The streams of N lanes, kept in vectors of M lanes (M the unit's register width).
template <int N, int M>
class TLaneStreams {
  static_assert(N % M == 0);
  using U = typename TLaneVectors<M>::TUnsignedVector;
  using I = typename TLaneVectors<M>::TIntVector;
  static constexpr int Blocks = N / M;

public:
  using TRedraw = U;  // see RandomInt

  /// Lane's state becomes that of Stream.
  void Set(int Lane, const TRandomStream& Stream) {
    const std::array<std::uint64_t, 4> Words = Stream.State();
    for (int w = 0; w < 4; ++w) FBlock[Lane / M].S[w][Lane % M] = Words[static_cast<std::size_t>(w)];
  }
  /// Writes Lane's state into Stream (its seed and reseed count stay).
  void Get(int Lane, TRandomStream& Stream) const {
    std::array<std::uint64_t, 4> Words;
    for (int w = 0; w < 4; ++w) Words[static_cast<std::size_t>(w)] = FBlock[Lane / M].S[w][Lane % M];
    Stream.SetState(Words);
  }

  /// Each lane's first draw of RandomInt(Range), Range from 1 to 2^31: Out[l] is lane l's
  /// result unless RandomInt would have drawn again for it (about Range in 2^32 draws).
  /// Such lanes get the sign bit in Redraw, which the caller clears before its draws; it
  /// then draws those again from their states before with RandomInt itself.
  QV_INLINE void RandomInt(int Range, std::int64_t* Out, U& Redraw) {
    const std::uint64_t R = static_cast<std::uint64_t>(Range);
    #pragma GCC unroll 4
    for (int b = 0; b < Blocks; ++b) {
      // Both factors are below 2^32: the product is RandomInt's, without a 64-bit multiply.
      U Draw;
      Next(FBlock[b], Draw);
      const U Product = (Draw >> 32) * (U{} + R);
      // The low half below the range, where RandomInt looks at the threshold.
      Redraw |= (Product & 0xFFFFFFFFull) - R;
      const I Drawn = __builtin_bit_cast(I, Product >> 32);
      __builtin_memcpy(Out + b * M, &Drawn, sizeof Drawn);
    }
  }

  /// True when a lane's sign bit is set in Redraw.
  QV_INLINE static bool AnyRedraw(const U& Redraw) { return AnyLane(TLaneMask<M>{__builtin_bit_cast(I, Redraw)}); }

private:
  struct TWords {
    U S[4];
  };

  // X rotated left by K bits (vectors are passed by reference only: their register
  // convention would depend on the unit).
  QV_INLINE static void Rotl(U& X, int K) { X = (X << K) | (X >> (64 - K)); }

  // TRandomStream's generator: the next draw of every lane into Result; times 5 and times 9
  // as shifts and adds (the same bits).
  QV_INLINE static void Next(TWords& W, U& Result) {
    U Scaled = (W.S[1] << 2) + W.S[1];
    Rotl(Scaled, 7);
    Result = (Scaled << 3) + Scaled;
    const U T = W.S[1] << 17;
    W.S[2] ^= W.S[0];
    W.S[3] ^= W.S[1];
    W.S[1] ^= W.S[2];
    W.S[0] ^= W.S[3];
    W.S[2] ^= T;
    Rotl(W.S[3], 45);
  }

  TWords FBlock[Blocks];
};

}  // namespace qv
