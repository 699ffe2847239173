#include "watch/CompleteFile.h"

#include <sys/stat.h>

#include <cerrno>

#include "files/PriceExports.h"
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

std::optional<std::string> ReadCompleteText(const std::string& FileName, const TSighting& Seen,
                                            TWatchClock::time_point Now) {
  const TFileLook First = LookAt(FileName);
  if (First.Error != 0) throw EInOutError(ImportErrorText(First.Error, FileName));
  if (!Seen.AtRest(Now) || First != *Seen.Look()) return std::nullopt;
  std::string Text = ReadExportText(FileName);
  if (LookAt(FileName) != First) return std::nullopt;
  if (!Text.empty() && (Text.back() == '\n' || Text.back() == '\r')) return Text;
  if (Seen.Settled(Now)) return Text;
  return std::nullopt;
}

}  // namespace qv
