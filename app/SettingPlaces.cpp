#include "app/SettingPlaces.h"

namespace kes {

namespace {

struct Place {
    const char* key;
    const char* caption;  // as the settings window shows it
    const char* path;     // its categories, outermost first
};

constexpr Place kPlaces[] = {
    {"newt_MAXITS", "Max # of iterations", "Nonlinear equations > Safe Newton"},
    {"broydn_MAXITS", "Max # of iterations", "Nonlinear equations > Safe Broydn"},
    {"BS_eps", "Indep variable accuracy", "Ordinary differential equations > BS"},
    {"Stiff_eps", "Indep variable accuracy", "Ordinary differential equations > Stiff"},
    {"StiffBS_eps", "Indep variable accuracy", "Ordinary differential equations > Stiff-BS"},
    {"cnle_maxiter", "Maximum number of iterations", "Nonlinear equations > Constr NLE"},
    {"RKF45_tetol", "Truncation error tolerance", "Ordinary differential equations > RKF45"},
    {"RKF56_tetol", "Truncation error tolerance", "Ordinary differential equations > RKF56"},
    {"nonlinearreg_maxiter", "Max # iterations", "Regression > Nonlinear > mrqmin"},
    {"nonlinearreg_lm_maxiter", "Max # iterations", "Regression > Nonlinear > LM"},
};

}  // namespace

QString setting_place(const QString& key)
{
    for (const Place& place : kPlaces)
        if (key == QLatin1String(place.key))
            return u'"' + QLatin1String(place.caption) + QStringLiteral("\" under ") + QLatin1String(place.path) +
                   QStringLiteral(" in File > Setup");
    return {};
}

QStringList setting_place_keys()
{
    QStringList keys;
    for (const Place& place : kPlaces) keys << QLatin1String(place.key);
    return keys;
}

}  // namespace kes
