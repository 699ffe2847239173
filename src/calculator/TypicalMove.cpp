#include "calculator/TypicalMove.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <vector>

namespace qv {

namespace {

// A move's bits order the moves as their values do, all of them being 0 or more: the median is
// found by narrowing down its bits, RadixBits of them a pass, until the moves that share the
// bits found so far are few enough to be gathered and put in order.
constexpr int RadixBits = 20;                               // 2^20 counters of 4 bytes a pass
constexpr std::size_t GatherLimit = std::size_t(1) << 20;   // moves gathered at once: 8 MB

std::uint64_t KeyOf(double Move) { return std::bit_cast<std::uint64_t>(Move); }

// Hands every move between neighbouring closes to Take.
void EachMove(const TEachClose& Each, const std::function<void(double Move)>& Take) {
  bool First = true;
  double Before = 0;
  Each([&](double Close) {
    if (!First) Take(std::fabs(Close - Before));
    Before = Close;
    First = false;
  });
}

// The search for the move of one rank: the moves whose keys start with Prefix (Known bits of
// it; none at first) hold it, at Rank among them (counted from 0, smallest first).
struct TSearch {
  std::uint64_t Rank = 0;
  std::uint64_t Prefix = 0;
  int Known = 0;
  std::uint64_t Size = 0;  // moves that share the prefix
  bool Found = false;
  double Move = 0;

  bool Holds(std::uint64_t Key) const { return Known == 0 || Key >> (64 - Known) == Prefix; }
  int NextBits() const { return std::min(RadixBits, 64 - Known); }
  std::size_t Bucket(std::uint64_t Key) const {
    return static_cast<std::size_t>((Key >> (64 - Known - NextBits())) & ((std::uint64_t(1) << NextBits()) - 1));
  }
  // Narrows the prefix to the bucket of Counts (by the next bits) that holds the rank.
  void Narrow(const std::vector<std::uint32_t>& Counts) {
    std::size_t Bucket = 0;
    while (Rank >= Counts[Bucket]) Rank -= Counts[Bucket++];
    Size = Counts[Bucket];
    Prefix = (Known == 0 ? 0 : Prefix << NextBits()) | Bucket;
    Known += NextBits();
    if (Known == 64) {  // every bit known: one value
      Found = true;
      Move = std::bit_cast<double>(Prefix);
    }
  }
};

// The moves of the ranks of Searches, each counted from the first pass's Counts.
void FindRanks(const TEachClose& Each, std::vector<TSearch>& Searches, const std::vector<std::uint32_t>& Counts) {
  for (TSearch& S : Searches) S.Narrow(Counts);
  for (;;) {
    std::vector<std::vector<std::uint32_t>> Counting(Searches.size());
    std::vector<std::vector<double>> Gathered(Searches.size());
    bool Open = false;
    for (std::size_t i = 0; i < Searches.size(); ++i) {
      if (Searches[i].Found) continue;
      Open = true;
      if (Searches[i].Size <= GatherLimit) Gathered[i].reserve(Searches[i].Size);
      else Counting[i].assign(std::size_t(1) << Searches[i].NextBits(), 0);
    }
    if (!Open) return;
    EachMove(Each, [&](double Move) {
      const std::uint64_t Key = KeyOf(Move);
      for (std::size_t i = 0; i < Searches.size(); ++i) {
        const TSearch& S = Searches[i];
        if (S.Found || !S.Holds(Key)) continue;
        if (Counting[i].empty()) Gathered[i].push_back(Move);
        else ++Counting[i][S.Bucket(Key)];
      }
    });
    for (std::size_t i = 0; i < Searches.size(); ++i) {
      TSearch& S = Searches[i];
      if (S.Found) continue;
      if (!Counting[i].empty()) {
        S.Narrow(Counting[i]);
        continue;
      }
      std::vector<double>& Moves = Gathered[i];
      const auto At = Moves.begin() + static_cast<std::ptrdiff_t>(S.Rank);
      std::nth_element(Moves.begin(), At, Moves.end());
      S.Found = true;
      S.Move = *At;
    }
  }
}

}  // namespace

std::optional<double> TypicalBarMove(const TEachClose& Each) {
  // The first pass counts the moves by their first bits, and so counts them all.
  std::vector<std::uint32_t> Counts(std::size_t(1) << RadixBits, 0);
  std::uint64_t Count = 0;
  EachMove(Each, [&](double Move) {
    ++Counts[static_cast<std::size_t>(KeyOf(Move) >> (64 - RadixBits))];
    ++Count;
  });
  if (Count == 0) return std::nullopt;
  const std::uint64_t Middle = Count / 2;
  std::vector<TSearch> Searches(Count % 2 == 1 ? 1 : 2);
  Searches.back().Rank = Middle;
  if (Count % 2 == 0) Searches.front().Rank = Middle - 1;  // the largest of the lower half
  FindRanks(Each, Searches, Counts);
  if (Count % 2 == 1) return Searches.back().Move;
  return (Searches.front().Move + Searches.back().Move) / 2;
}

std::optional<double> TypicalBarMove(std::span<const double> Closes) {
  return TypicalBarMove([Closes](const std::function<void(double)>& Take) {
    for (const double Close : Closes) Take(Close);
  });
}

}  // namespace qv
