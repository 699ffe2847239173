// What the desktop program keeps between runs besides the options: the frame's place and
// size, the folder of the last file dialog and the recent files. They live in "session.ini"
// beside the options file; a missing or hand-broken file gives the defaults, never an error.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "files/Options.h"

namespace qv {

inline constexpr int MaxRecentFiles = 8;  // the most files the Recent files list holds

/// A rectangle in screen pixels.
struct TScreenRect {
  int Left = 0, Top = 0, Width = 0, Height = 0;
  bool operator==(const TScreenRect&) const = default;
};

/// The state of the desktop program between runs.
struct TSession {
  std::optional<TScreenRect> Frame;       // the frame's client area when it last closed
  bool Maximized = false;                 // the frame filled the screen
  std::string LastFolder;                 // folder of the file last chosen in a dialog
  std::vector<std::string> RecentFiles;   // newest first, at most MaxRecentFiles
};

/// "session.ini" in the folder of the options file OptionsFile.
std::string SessionFileName(const std::string& OptionsFile = OptionsFileName());

/// Reads the session from File. A missing, unreadable or hand-edited file gives what it holds
/// that makes sense: a frame of no size, blank names and names beyond MaxRecentFiles are left
/// out.
TSession LoadSession(const std::string& File);

/// Stores the session in File in one replacement, creating its folder first; a refused write
/// raises EIniFileException "Unable to write to %s" and leaves the file as it was.
void SaveSession(const TSession& Session, const std::string& File);

/// Puts FileName at the head of Files, removing an earlier entry of it and the entries beyond
/// MaxRecentFiles.
void AddRecentFile(std::vector<std::string>& Files, const std::string& FileName);

/// Where the frame opens: Wanted (its saved client area, or a client area of DefaultWidth x
/// DefaultHeight centred on Available) made to fit the Available area of the screen with the
/// window manager's decoration around it: at most as large as the area, and moved inside it so
/// that the title bar is on the screen. Decoration is the room taken above, left of, right of
/// and below the client area.
TScreenRect PlaceFrame(const std::optional<TScreenRect>& Wanted, int DefaultWidth, int DefaultHeight,
                       const TScreenRect& Available, const TScreenRect& Decoration);

}  // namespace qv
