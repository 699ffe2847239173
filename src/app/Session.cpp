/*
 * Keeps the window's session between runs in an ini file beside the options file. LoadSession
 * reads the frame rectangle, the maximized flag, the last dialog folder and the recent file names.
 * SaveSession writes the same three sections back. AddRecentFile keeps the recent list newest
 * first and no longer than MaxRecentFiles. PlaceFrame fits a saved or default frame into the
 * available screen area, counting the window decoration on each side.
 */
#include "app/Session.h"

#include <algorithm>
#include <cerrno>
#include <utility>

#include "rtl/IniFiles.h"
#include "rtl/SysUtils.h"
#include "rtl/UserFolders.h"

namespace qv {

namespace {

const char* const SFrame = "Frame";
const char* const SDialogs = "Dialogs";
const char* const SRecent = "RecentFiles";

// Keys are numbered from 1 while indexes start at 0: index 0 gives "File1".
std::string RecentKey(int Index) { return "File" + IntToStr(Index + 1); }

}  // namespace

std::string SessionFileName(const std::string& OptionsFile) { return ExtractFilePath(OptionsFile) + "session.ini"; }

TSession LoadSession(const std::string& File) {
  TSession Session;
  int Error = 0;
  // The read error is not checked. Each value below falls back to its default wherever the
  // snapshot has no key.
  const TIniSnapshot Ini = TIniSnapshot::Read(File, Error);
  const TScreenRect Frame{Ini.ReadInteger(SFrame, "Left", 0), Ini.ReadInteger(SFrame, "Top", 0),
                          Ini.ReadInteger(SFrame, "Width", 0), Ini.ReadInteger(SFrame, "Height", 0)};
  // A frame is kept only with a positive width and height. A missing section reads as all zeros,
  // leaves Frame empty, and PlaceFrame then centres the default size.
  if (Frame.Width > 0 && Frame.Height > 0) Session.Frame = Frame;
  Session.Maximized = Ini.ReadBool(SFrame, "Maximized", false);
  Session.LastFolder = Trim(Ini.ReadString(SDialogs, "LastFolder", ""));
  // Every key is read even after an empty one. Names are trimmed, and empty or repeated ones are
  // dropped with the first occurrence kept: File1 "", File2 "a", File3 "a" give ["a"].
  for (int I = 0; I < MaxRecentFiles; ++I) {
    const std::string Name = Trim(Ini.ReadString(SRecent, RecentKey(I), ""));
    if (!Name.empty() && std::find(Session.RecentFiles.begin(), Session.RecentFiles.end(), Name) ==
                             Session.RecentFiles.end())
      Session.RecentFiles.push_back(Name);
  }
  return Session;
}

void SaveSession(const TSession& Session, const std::string& File) {
  // The folder is created first. If that fails, the save stops with the unable-to-write error
  // before anything is written.
  if (!ForceFolders(ExtractFilePath(File))) RaiseUnableToWrite(File);
  TIniFile Ini(File);
  std::vector<std::pair<std::string, std::string>> Frame;
  // The four frame keys are written only when a frame is known; Maximized is always written.
  if (Session.Frame)
    Frame = {{"Left", IntToStr(Session.Frame->Left)},
             {"Top", IntToStr(Session.Frame->Top)},
             {"Width", IntToStr(Session.Frame->Width)},
             {"Height", IntToStr(Session.Frame->Height)}};
  Frame.emplace_back("Maximized", Session.Maximized ? "1" : "0");
  Ini.WriteValues(SFrame, Frame);
  Ini.WriteValues(SDialogs, {{"LastFolder", Session.LastFolder}});
  std::vector<std::pair<std::string, std::string>> Recent;
  // Every key is written, with an empty text past the list's end. A shorter list therefore leaves
  // no stale name under a higher key, and LoadSession skips the empty ones.
  for (int I = 0; I < MaxRecentFiles; ++I)
    Recent.emplace_back(RecentKey(I), I < int(Session.RecentFiles.size()) ? Session.RecentFiles[std::size_t(I)] : "");
  Ini.WriteValues(SRecent, Recent);
}

// A name already present moves to the front instead of appearing twice: ["b", "a", "c"] with "a"
// added gives ["a", "b", "c"]. The oldest names are cut off past MaxRecentFiles.
void AddRecentFile(std::vector<std::string>& Files, const std::string& FileName) {
  std::erase(Files, FileName);
  Files.insert(Files.begin(), FileName);
  if (Files.size() > std::size_t(MaxRecentFiles)) Files.resize(std::size_t(MaxRecentFiles));
}

TScreenRect PlaceFrame(const std::optional<TScreenRect>& Wanted, int DefaultWidth, int DefaultHeight,
                       const TScreenRect& Available, const TScreenRect& Decoration) {
  // The decoration's four sides: Left, Top, Width (right) and Height (bottom).
  const int Across = Decoration.Left + Decoration.Width, Down = Decoration.Top + Decoration.Height;
  // With no saved frame, the default size is centred. For Available {0, 0, 1920, 1080}, Decoration
  // {2, 30, 2, 2} and 800 by 600: Across is 4 and Down is 32, so Left = (1920 - 800 - 4) / 2 + 2 =
  // 560 and Top = (1080 - 600 - 32) / 2 + 30 = 254.
  TScreenRect Frame = Wanted.value_or(TScreenRect{
      Available.Left + (Available.Width - DefaultWidth - Across) / 2 + Decoration.Left,
      Available.Top + (Available.Height - DefaultHeight - Down) / 2 + Decoration.Top, DefaultWidth, DefaultHeight});
  // std::max keeps the upper bound at least 1, since std::clamp needs its low bound no greater
  // than its high one. A screen narrower than the decoration still gives a width of 1.
  Frame.Width = std::clamp(Frame.Width, 1, std::max(1, Available.Width - Across));
  Frame.Height = std::clamp(Frame.Height, 1, std::max(1, Available.Height - Down));
  const int LeftMost = Available.Left + Decoration.Left, TopMost = Available.Top + Decoration.Top;
  // The frame is moved left until its right decoration fits on screen, but never past the left
  // edge. When the frame cannot fit, its left decoration stays visible.
  Frame.Left = std::clamp(Frame.Left, LeftMost, std::max(LeftMost, Available.Left + Available.Width - Decoration.Width - Frame.Width));
  Frame.Top = std::clamp(Frame.Top, TopMost, std::max(TopMost, Available.Top + Available.Height - Decoration.Height - Frame.Height));
  return Frame;
}

}  // namespace qv
