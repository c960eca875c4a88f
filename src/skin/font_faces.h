#pragma once

#include <QString>

namespace skin {

// The framework's face numbers: 0 the standard face, 1 serif, 2 sans serif, 3 monospace, and
// from 4 on the installed families in Qt's order. Needs a QGuiApplication for numbers of 4 and
// more; UI thread.
[[nodiscard]] QString FaceFamily(int face);
// The face number of the installed family named `name` (any case), or 0 when there is none.
[[nodiscard]] int FindFaceIndex(const QString& name);

}  // namespace skin
