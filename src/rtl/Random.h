// The program's uniform pseudo-random generator (one per program, like the platform's).
#pragma once

#include <cstdint>
#include <optional>

namespace qv {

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
