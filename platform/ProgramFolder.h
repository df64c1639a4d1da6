#pragma once

#include <QString>

namespace kes {

// The folder the program's own files lie in: the data files, the help file and the sibling
// property-database program. It is the executable's folder; tests point it at a folder of
// their own, and an empty path restores the executable's.
QString program_folder();
void set_program_folder(const QString& folder);

}  // namespace kes
