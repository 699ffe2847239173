// The pictures of the frame window's File menu (ImageList1), painted by code.
#pragma once

class QIcon;

namespace qv {

/// The four pictures of ImageList1, in its order.
enum class TMenuPicture { New, Open, Save, Exit };

/// The menu picture as an icon, painted at 16 x 16 logical pixels for ratios 1 and 2.
QIcon MenuIcon(TMenuPicture Which);

}  // namespace qv
