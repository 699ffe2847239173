#include "rtl/Random.h"

#include <chrono>

namespace qv {

namespace {

// xoshiro256** (Blackman and Vigna), seeded through splitmix64.
struct TGenerator {
  std::uint64_t S[4] = {0x9E3779B97F4A7C15ull, 0xBF58476D1CE4E5B9ull, 0x94D049BB133111EBull, 1};

  static std::uint64_t SplitMix(std::uint64_t& X) {
    std::uint64_t Z = (X += 0x9E3779B97F4A7C15ull);
    Z = (Z ^ (Z >> 30)) * 0xBF58476D1CE4E5B9ull;
    Z = (Z ^ (Z >> 27)) * 0x94D049BB133111EBull;
    return Z ^ (Z >> 31);
  }
  static std::uint64_t Rotl(std::uint64_t X, int K) { return (X << K) | (X >> (64 - K)); }

  void Seed(std::uint64_t Value) {
    for (auto& Word : S) Word = SplitMix(Value);
  }
  std::uint64_t Next() {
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
};

TGenerator Generator;
std::uint64_t ReseedCounter = 0;
std::optional<std::uint64_t> RepeatableSeed;

}  // namespace

double Random() { return static_cast<double>(Generator.Next() >> 11) * 0x1.0p-53; }

int RandomInt(int N) {
  if (N < 1) return 0;
  // Lemire's multiply-and-reject: unbiased over [0, N).
  const std::uint64_t Range = static_cast<std::uint64_t>(N);
  std::uint64_t M = (Generator.Next() >> 32) * Range;
  if ((M & 0xFFFFFFFFull) < Range) {
    // Only a low part below Range can fall under the rejection threshold, so the division
    // is done for those draws alone.
    const std::uint64_t Threshold = (0x100000000ull - Range) % Range;
    while ((M & 0xFFFFFFFFull) < Threshold) M = (Generator.Next() >> 32) * Range;
  }
  return static_cast<int>(M >> 32);
}

void Randomize() {
  ++ReseedCounter;
  if (RepeatableSeed) {
    Generator.Seed(*RepeatableSeed ^ (ReseedCounter * 0xD1B54A32D192ED03ull));
    return;
  }
  const auto Ticks = static_cast<std::uint64_t>(
      std::chrono::high_resolution_clock::now().time_since_epoch().count());
  Generator.Seed(Ticks ^ (ReseedCounter * 0xD1B54A32D192ED03ull));
}

void RandSeed(std::uint64_t Seed) { Generator.Seed(Seed); }

void SetRepeatableSeed(std::optional<std::uint64_t> Seed) {
  RepeatableSeed = Seed;
  ReseedCounter = 0;
  if (Seed) Generator.Seed(*Seed);
}

}  // namespace qv
