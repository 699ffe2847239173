// The program's uniform pseudo-random generator (one per program, like the platform's), and
// the same generator as a value that a caller can own, copy and hand to another thread.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

namespace qv {

/// One pseudo-random stream: the generator's state together with its reseeding rule.
/// Copying a stream copies its future: both copies then draw the same numbers.
class TRandomStream {
public:
  /// A uniform double in [0, 1).
  double Random();
  /// A uniform integer in [0, N); 0 when N is below 1. Inline: shuffles draw it in loops.
  int RandomInt(int N) {
    if (N < 1) return 0;
    // Lemire's multiply-and-reject: unbiased over [0, N).
    const std::uint64_t Range = static_cast<std::uint64_t>(N);
    std::uint64_t M = (Next() >> 32) * Range;
    if ((M & 0xFFFFFFFFull) < Range) [[unlikely]] {
      // Only a low part below Range can fall under the rejection threshold, so the division
      // is done for those draws alone.
      const std::uint64_t Threshold = (0x100000000ull - Range) % Range;
      while ((M & 0xFFFFFFFFull) < Threshold) M = (Next() >> 32) * Range;
    }
    return static_cast<int>(M >> 32);
  }
  /// Reseeds from a fine clock mixed with a counter, or, in repeatable mode, from the fixed
  /// seed and the number of reseeds since it was set.
  void Randomize();
  /// Seeds the generator directly.
  void RandSeed(std::uint64_t Seed);
  /// Repeatable mode with Seed (the generator is seeded with it and the reseed count starts
  /// at 0); std::nullopt returns to seeding from the clock.
  void SetRepeatableSeed(std::optional<std::uint64_t> Seed);

  /// The generator's four words, for drawing several streams side by side with the same
  /// steps; setting them leaves the seed and the reseed count alone.
  std::array<std::uint64_t, 4> State() const { return {FState[0], FState[1], FState[2], FState[3]}; }
  void SetState(const std::array<std::uint64_t, 4>& Words) {
    for (std::size_t w = 0; w < 4; ++w) FState[w] = Words[w];
  }

  bool operator==(const TRandomStream&) const = default;

private:
  static std::uint64_t Rotl(std::uint64_t X, int K) { return (X << K) | (X >> (64 - K)); }

  // xoshiro256** (Blackman and Vigna).
  std::uint64_t Next() {
    std::uint64_t* S = FState;
    const std::uint64_t Result = Rotl(S[1] * 5, 7) * 9;
    const std::uint64_t T = S[1] << 17;
    S[2] ^= S[0];
    S[3] ^= S[1];
    S[1] ^= S[2];
    S[0] ^= S[3];
    S[2] ^= T;
    S[3] = Rotl(S[3], 45);
    return Result;
  }

  std::uint64_t FState[4] = {0x9E3779B97F4A7C15ull, 0xBF58476D1CE4E5B9ull, 0x94D049BB133111EBull, 1};
  std::uint64_t FReseedCount = 0;
  std::optional<std::uint64_t> FRepeatableSeed;
};

/// The program-wide stream behind the functions below. Copy it to let other work go on
/// with the same draws, and assign a stream back to continue from where that work ended.
/// Used from one thread only.
TRandomStream& ProgramRandomStream();

/// A uniform double in [0, 1).
double Random();
/// A uniform integer in [0, N); 0 when N is below 1.
int RandomInt(int N);
/// Reseeds the generator from a fine clock mixed with a counter, so that reseeding
/// several times within one clock tick still gives different sequences. In repeatable
/// mode (SetRepeatableSeed) it reseeds from the fixed seed and the counter instead.
void Randomize();
/// Seeds the generator directly.
void RandSeed(std::uint64_t Seed);
/// Makes every later draw repeatable: Randomize then derives its seed from Seed and the
/// number of reseeds since this call. std::nullopt returns to seeding from the clock.
void SetRepeatableSeed(std::optional<std::uint64_t> Seed);

}  // namespace qv
