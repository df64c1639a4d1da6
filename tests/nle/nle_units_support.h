#pragma once

// A problem rewritten in other units: the unknowns sx times and the equations sf times those of
// the problem as written, so that one table of problems tries every rule at every magnitude.

#include <QString>
#include <QStringList>

namespace nle_units {

inline const char* const kMethodNames[] = {"fastnewt", "safenewt", "safebroydn", "constrained"};

struct Units {
    double sx;
    double sf;
};
inline const Units kUnits[] = {{1, 1}, {1e-9, 1e-9}, {1e12, 1e-9}, {1e-9, 1e12}, {1e6, 1e12}};

// All the digits of a double, as a guess, limit or factor is typed.
inline QString number(double value) { return QString::number(value, 'g', 17); }

// text with each unknown {u} of names replaced by (u / sx), the whole times sf.
inline QString rewritten(QString text, const QStringList& names, const Units& units)
{
    for (const QString& name : names)
        text.replace(u'{' + name + u'}', units.sx == 1 ? name : u'(' + name + u'/' + number(units.sx) + u')');
    return units.sf == 1 ? text : number(units.sf) + QStringLiteral("*(") + text + u')';
}

}  // namespace nle_units
