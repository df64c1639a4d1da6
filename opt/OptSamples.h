#pragma once

#include <QString>
#include <QStringList>

namespace kes {

// A built-in sample problem of Help > Sample Problem: its title, target and row texts, every text
// exactly as the window shows it; no comments.
struct OptSample {
    QString title;
    QString target;
    QStringList rows;
};

// Samples 1 to 3: a shifted paraboloid, a problem in one parameter, and one in a parameter with
// a saddle.
const OptSample& opt_sample(int number);

}  // namespace kes
