/*
 * The program-wide stream and the free functions that all forward to it live here. A 64-bit seed
 * becomes the four state words through SplitMix. Randomize mixes three things into one seed: clock
 * ticks, the stream's own reseed count and a counter shared by all streams. In repeatable mode it
 * mixes the fixed seed with the count instead, so after SetRepeatableSeed the order of Randomize
 * calls alone fixes every later draw.
 */
#include "rtl/Random.h"

#include <atomic>
#include <chrono>

namespace qv {

namespace {

// The seed goes through splitmix64.
std::uint64_t SplitMix(std::uint64_t& X) {
  std::uint64_t Z = (X += 0x9E3779B97F4A7C15ull);
  Z = (Z ^ (Z >> 30)) * 0xBF58476D1CE4E5B9ull;
  Z = (Z ^ (Z >> 27)) * 0x94D049BB133111EBull;
  return Z ^ (Z >> 31);
}

constexpr std::uint64_t ReseedStep = 0xD1B54A32D192ED03ull;

// Streams reseeded from the clock on several threads at once must still differ.
std::atomic<std::uint64_t> ClockReseeds{0};

}  // namespace

// The top 53 bits of a draw times 2^-53 give a multiple of 2^-53, and the largest is
// (2^53-1)*2^-53, so 1.0 itself is never returned.
double TRandomStream::Random() { return static_cast<double>(Next() >> 11) * 0x1.0p-53; }

void TRandomStream::Randomize() {
  ++FReseedCount;
  if (FRepeatableSeed) {
    RandSeed(*FRepeatableSeed ^ (FReseedCount * ReseedStep));
    return;
  }
  const auto Ticks = static_cast<std::uint64_t>(std::chrono::high_resolution_clock::now().time_since_epoch().count());
  // Each clock reseed on any stream or thread takes a different count, so two reseeds within one
  // clock tick still get different seeds.
  const std::uint64_t Shared = ClockReseeds.fetch_add(1, std::memory_order_relaxed);
  RandSeed(Ticks ^ (FReseedCount * ReseedStep) ^ Rotl(Shared * ReseedStep, 29));
}

void TRandomStream::RandSeed(std::uint64_t Seed) {
  for (auto& Word : FState) Word = SplitMix(Seed);
}

void TRandomStream::SetRepeatableSeed(std::optional<std::uint64_t> Seed) {
  FRepeatableSeed = Seed;
  FReseedCount = 0;
  if (Seed) RandSeed(*Seed);
}

namespace {
constinit TRandomStream ProgramStream;
}  // namespace

TRandomStream& ProgramRandomStream() { return ProgramStream; }

double Random() { return ProgramRandomStream().Random(); }
int RandomInt(int N) { return ProgramRandomStream().RandomInt(N); }
void Randomize() { ProgramRandomStream().Randomize(); }
void RandSeed(std::uint64_t Seed) { ProgramRandomStream().RandSeed(Seed); }
void SetRepeatableSeed(std::optional<std::uint64_t> Seed) { ProgramRandomStream().SetRepeatableSeed(Seed); }

}  // namespace qv
