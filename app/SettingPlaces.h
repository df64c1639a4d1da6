#pragma once

#include <QString>
#include <QStringList>

namespace kes {

// Where a setting that a message advises changing is found in the settings window, as the user
// reads it there: "\"Max # of iterations\" under Nonlinear equations > Safe Newton in File > Setup".
// Empty for a key that no message names.
QString setting_place(const QString& key);

// The keys of the table above, for checks that it says what the settings window shows.
QStringList setting_place_keys();

}  // namespace kes
