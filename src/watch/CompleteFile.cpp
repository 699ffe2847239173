#include "watch/CompleteFile.h"

#include <sys/stat.h>

#include <cerrno>

#include "files/PriceExports.h"
#include "rtl/Exceptions.h"
#include "rtl/TextFiles.h"

namespace qv {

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
  Look.Modified = static_cast<std::int64_t>(Status.st_mtim.tv_sec) * 1'000'000'000 + Status.st_mtim.tv_nsec;
  return Look;
}

std::optional<std::string> ReadCompleteText(const std::string& FileName, const TFileLook& Before,
                                            std::chrono::system_clock::time_point Now) {
  const TFileLook First = LookAt(FileName);
  if (First.Error != 0) throw EInOutError(ImportErrorText(First.Error));
  if (First != Before) return std::nullopt;
  std::string Text = ReadExportText(FileName);
  if (LookAt(FileName) != First) return std::nullopt;
  if (!Text.empty() && (Text.back() == '\n' || Text.back() == '\r')) return Text;
  const auto Unchanged = Now.time_since_epoch() - std::chrono::nanoseconds(First.Modified);
  if (Unchanged >= SettleTime) return Text;
  return std::nullopt;
}

}  // namespace qv
