// The digest a file watch keeps instead of a file's content: the same bytes give the same
// digest however they are fed, and contents that differ in the ways files change differ.
#include "rtl/ContentDigest.h"

#include <gtest/gtest.h>

#include <string>

namespace qv {
namespace {

// Feeds every byte in a single Add call; the digests of cut-up feeds are compared against this
// one.
TContentDigest DigestOf(std::string_view Bytes) {
  TContentDigest Digest;
  Digest.Add(Bytes);
  return Digest;
}

TEST(ContentDigestTest, TheSameBytesGiveTheSameDigestHoweverTheyAreCut) {
  std::string Bytes;
  // 3000 lines of 30 bytes each, 90000 bytes in all, so every piece size below cuts the content
  // many times.
  for (int i = 0; i < 3000; ++i) Bytes += "2024.03.05,07:00,1.0851" + std::to_string(i % 10) + ",375\r\n";
  const TContentDigest Whole = DigestOf(Bytes);
  // 15, 16 and 17 cut just before, at and just after each multiple of 16; 65536 leaves a shorter
  // last piece.
  for (const std::size_t Piece : {1u, 3u, 15u, 16u, 17u, 4096u, 65536u}) {
    SCOPED_TRACE(Piece);
    TContentDigest Cut;
    // substr clips the last piece to whatever is left, so no byte is fed twice.
    for (std::size_t At = 0; At < Bytes.size(); At += Piece) Cut.Add(std::string_view(Bytes).substr(At, Piece));
    EXPECT_EQ(Cut, Whole);
  }
  // Empty Adds before and after the content must leave the digest as it would be without them.
  TContentDigest WithEmptyPieces;
  WithEmptyPieces.Add("");
  WithEmptyPieces.Add(Bytes);
  WithEmptyPieces.Add("");
  EXPECT_EQ(WithEmptyPieces, Whole);
}

TEST(ContentDigestTest, ContentsThatDifferGiveDifferentDigests) {
  using namespace std::string_literals;
  const std::string Block(1 << 20, 'x');
  std::string Flipped = Block;
  // Flips the lowest bit of the middle byte, so A and B differ in one bit out of a megabyte.
  Flipped[Flipped.size() / 2] ^= 1;
  struct Case {
    const char* Name;
    std::string A, B;
  };
  const Case Cases[] = {
      {"empty and one NUL byte", "", "\0"s},
      {"a trailing NUL byte", "1.1\n", "1.1\n\0"s},
      {"one digit changed", "1.08512\n1.08535\n", "1.08512\n1.08536\n"},
      {"a line appended", "1.1\n", "1.1\n1.2\n"},
      {"line ends CR LF and LF", "1.1\r\n", "1.1\n"},
      {"two 16-byte blocks swapped", std::string(16, 'a') + std::string(16, 'b'), std::string(16, 'b') + std::string(16, 'a')},
      {"one bit in a megabyte", Block, Flipped},
  };
  for (const Case& Row : Cases) {
    SCOPED_TRACE(Row.Name);
    // Only inequality is checked, and it is checked through operator==.
    EXPECT_FALSE(DigestOf(Row.A) == DigestOf(Row.B));
  }
}

}  // namespace
}  // namespace qv
