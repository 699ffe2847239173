#include "watch/CompleteFile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "rtl/Exceptions.h"
#include "rtl/TextFiles.h"

namespace qv {

namespace {
std::int64_t Nanoseconds(const timespec& Time) { return static_cast<std::int64_t>(Time.tv_sec) * 1'000'000'000 + Time.tv_nsec; }
}  // namespace

TFileLook LookAt(const std::string& FileName) {
  TFileLook Look;
  struct stat Status {};
  if (::stat(FileName.c_str(), &Status) != 0) {
    Look.Error = errno;
    return Look;
  }
  Look.Device = static_cast<std::uint64_t>(Status.st_dev);
  Look.Inode = static_cast<std::uint64_t>(Status.st_ino);
  Look.Size = static_cast<std::uint64_t>(Status.st_size);
  Look.Modified = Nanoseconds(Status.st_mtim);
  Look.Changed = Nanoseconds(Status.st_ctim);
  return Look;
}

void TSighting::See(const TFileLook& Look, TWatchClock::time_point Now) {
  if (FLook && *FLook == Look) return;
  if (!FLook && Look.Error == 0) {
    // The file's time against this machine's clock, only for a file never seen before: a
    // time in the future (another machine's clock) or a recent one earns nothing.
    const auto Age = std::chrono::system_clock::now().time_since_epoch() - std::chrono::nanoseconds(Look.Modified);
    FOld = Age >= RestTime && Look.Modified > 0;
  } else {
    FOld = false;
  }
  FLook = Look;
  FSince = Now;
}

bool TSighting::AtRest(TWatchClock::time_point Now) const { return FLook && (FOld || Now - FSince >= RestTime); }

bool TSighting::Settled(TWatchClock::time_point Now) const { return FLook && Now - FSince >= SettleTime; }

namespace {

// Whether the last byte of a file of Size bytes is a line end; false for an empty file. True
// when it cannot be read now: the read that follows tells why.
bool LastByteEndsLine(const std::string& FileName, std::uint64_t Size) {
  if (Size == 0) return false;
  int Error = 0;
  const int Handle = OpenRegularFile(FileName, Error);
  if (Handle < 0) return true;
  char Last = 0;
  const bool Read = ::pread(Handle, &Last, 1, static_cast<off_t>(Size - 1)) == 1;
  ::close(Handle);
  return !Read || Last == '\n' || Last == '\r';
}

}  // namespace

std::optional<TCompleteContent> ReadCompleteFile(const std::string& FileName, const TSighting& Seen,
                                                 TWatchClock::time_point Now, const TContentReader& Read) {
  const TFileLook First = LookAt(FileName);
  if (First.Error != 0) throw EInOutError(ImportErrorText(First.Error, FileName));
  if (!Seen.AtRest(Now) || First != *Seen.Look()) return std::nullopt;
  const bool Settled = Seen.Settled(Now);
  if (!Settled && !LastByteEndsLine(FileName, First.Size)) return std::nullopt;
  TCompleteContent Complete;
  TTextLineReader Lines(FileName, &Complete.Digest);
  Complete.Content = Read(FileName, Lines);
  for (std::string_view Rest; Lines.ReadLine(Rest);) {
  }
  if (Lines.Error() != 0) throw EInOutError(ImportErrorText(Lines.Error(), FileName));
  if (LookAt(FileName) != First) return std::nullopt;
  if (!Settled && !Lines.EndsWithLineEnd()) return std::nullopt;
  return Complete;
}

}  // namespace qv
