#pragma once

// A problem rewritten in other units: the unknowns sx times and the equations sf times those of
// the problem as written, so that one table of problems tries every rule at every magnitude.

#include "nle/NleSolve.h"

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

// The window's input for one equation f(x) = f, rewritten in units, with its guess and search
// range given in the problem's own units, solved by the method numbered method.
inline kes::NleSolveInput single_equation(const QString& f, double guess, double lower, double upper,
                                          const Units& units, int method)
{
    kes::NleSolveInput input;
    input.rows = {{QStringLiteral("f(x) = ") + rewritten(f, {"x"}, units), number(guess * units.sx), {}}};
    input.method = method;
    input.method_text = QLatin1String(kMethodNames[method]);
    input.lower_text = number(lower * units.sx);
    input.upper_text = number(upper * units.sx);
    return input;
}

}  // namespace nle_units
