// A digest of a file's bytes, taken as they are read: two contents with the same digest are
// taken to be the same content, so that a watch need not keep a whole file to tell whether it
// changed.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace qv {

/// A 128-bit digest of a stream of bytes, fed in pieces of any size: the same bytes give the
/// same digest however they are cut. Not a cryptographic hash: it tells contents apart that
/// no one chose to collide (two different contents share one with a chance of about 2^-128).
class TContentDigest {
public:
  /// Takes the next bytes of the stream.
  void Add(std::string_view Bytes);
  /// The digest of every byte taken so far.
  std::array<std::uint64_t, 2> Value() const;
  bool operator==(const TContentDigest& Other) const { return Value() == Other.Value(); }

private:
  void Mix(const unsigned char* Block);  // takes one whole block of 16 bytes
  std::uint64_t FA = 0x6a09e667f3bcc908ULL, FB = 0xbb67ae8584caa73bULL;  // the state, from the fractions of two square roots
  std::uint64_t FLength = 0;               // bytes taken
  std::array<unsigned char, 16> FPending{};  // the bytes of an unfinished block
  std::size_t FPendingSize = 0;
};

}  // namespace qv
