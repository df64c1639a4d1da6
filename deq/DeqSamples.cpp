#include "deq/DeqSamples.h"

#include <stdexcept>

namespace kes {

namespace {

DeqSample heat_exchange()
{
    return {QStringLiteral("Example 1 - Heat Exchange in a Series of Tanks"),
            QStringLiteral("t"),
            QStringLiteral("0"),
            QStringLiteral("200"),
            {
                {"d(T1)/d(t) = (W*Cp*(T0-T1)+UA*(Tsteam-T1))/(M*Cp)", "20", "Temperature in the first tank (deg. C)"},
                {"d(T2)/d(t) = (W*Cp*(T1-T2)+UA*(Tsteam-T2))/(M*Cp)", "20", "Temperature in the second tank (deg. C)"},
                {"d(T3)/d(t) = (W*Cp*(T2-T3)+UA*(Tsteam-T3))/(M*Cp)", "20", "Temperature in the third tank (deg. C)"},
                {"W = 100", "n.a.", "Feed flow rate (kg/min)"},
                {"Cp = 2.0", "n.a.", "Heat capacity (kJ/kg -deg. C)"},
                {"T0 = 20", "n.a.", "Feed temperature (deg C)"},
                {"UA = 10.", "n.a.", "Area*heat transfer coefficient (kJ/min *deg C)"},
                {"Tsteam = 250", "n.a.", "Temperature of steam (deg. C)"},
                {"M = 1000", "n.a.", "Total mass in a tank (kg)"},
            }};
}

DeqSample baseball()
{
    return {QStringLiteral("Example 2 - Baseball Trajectory in New York"),
            QStringLiteral("t"),
            QStringLiteral("0"),
            QStringLiteral("4"),
            {
                {"d(x)/d(t) = if (y>0) then (Vx) else (0) ", "0",
                 "Horizontal distance of baseball from hitting point (ft)"},
                {"d(Vx)/d(t) = -k*Vx*sqrt(Vx^2+Vy^2)/m ", "103.92", "Horizontal component of velocity (ft/s)"},
                {"d(Vy)/d(t) = -k*Vy*sqrt(Vx^2+Vy^2)/m-g ", "55", "Vertical component of velocity (ft/s)"},
                {"d(y)/d(t) = Vy ", "5", "Vertical distance of baseball from hitting point (ft)"},
                {"rho = 0.07647*exp(-Z/3.33e4) ", "n.a.", "Density of air (lbm/cu. ft)"},
                {"k = CD*A*rho/(2*32.174) ", "n.a.", "Drag constant"},
                {"m = 0.313 ", "n.a.", "Mass of the baseball (lbm)"},
                {"g = 32.174 ", "n.a.", "Acceleration of gravity (ft/ s^2)"},
                {"A = 0.046 ", "n.a.", "Ball's projected area (sq. ft)"},
                {"CD = 0.44 ", "n.a.", "Drag coefficient"},
                {"Z = 100+y ", "n.a.", "Ball's elevation above sea level (ft)"},
            }};
}

DeqSample stirred_tank()
{
    return {QStringLiteral("Example 3 - Closed loop dynamics of a stirred tank heater"),
            QStringLiteral("t"),
            QStringLiteral("0"),
            QStringLiteral("15"),
            {
                {"d(T)/d(t) = (WC*(Ti-T)+Q)/rhovc", "80", "Temperature in the stirred tank (deg. C)"},
                {"d(Tm)/d(t) = (T-Tm-(1/2)*((WC*(Ti-T)+Q)/rhovc))*2/1", "80",
                 "Temperature measured by the thermocouple (deg. C)"},
                {"d(errsum)/d(t) = Tr-Tm", "0", "Integral of the difference between set point and measured temps."},
                {"Q = 10000+Kc*(Tr-Tm)+Kr*errsum", "n.a.", "Heat supply (kJ/min)"},
                {"Tr = 80", "n.a.", "Set point temperature (deg. C)"},
                {"WC = 500", "n.a.", "(Flow rate)*(heat capacity) (kJ/min-deg. C)"},
                {"rhovc = 4000", "n.a.", "(mass in tank)*(heat capacity) (kJ/deg. C)"},
                {"step = if (t<1) then (0) else (-20)", "n.a.", "Step change in feed temperature (deg. C)"},
                {"Kc = 10000", "n.a.", "Proportional gain of the PI controller"},
                {"Kr = 0", "n.a.", ""},
                {"Ti = 60+step", "n.a.", "Feed temperature (deg. C)"},
            }};
}

// The concentrations at the inner points of the finite-difference grid follow one pattern.
DeqSample diffusion()
{
    DeqSample sample{QStringLiteral("Example 4 - Unsteady-state Diffusion and Reaction in a Semi-Infinite Slab"),
                     QStringLiteral("t"),
                     QStringLiteral("0"),
                     QStringLiteral("0.01"),
                     {}};
    for (int r = 1; r <= 19; ++r) {
        const int n = r + 1;
        const QString equation = QStringLiteral("d(CA%1)/d(t) = DAB*(CA%2-2*CA%1+CA%3)/deltax^2-kprime*CA%1")
                                     .arg(n)
                                     .arg(n + 1)
                                     .arg(n - 1);
        const QString distance = r == 1 ? QStringLiteral("deltax") : QStringLiteral("%1*deltax").arg(r);
        sample.rows.push_back({equation, QStringLiteral("0"),
                               QStringLiteral("Concentration of A at distance of ") + distance +
                                   QStringLiteral(" from the top")});
    }
    const std::vector<DeqGridRow> rest = {
        {"d(Q)/d(t) = -DAB*(-3*CA1+4*CA2-CA3)/(2*deltax)", "0",
         "Total amount of A transferred to the solution (kg-mol/m^2)"},
        {"CA1 = .03", "n.a.", "Concentration of A at top"},
        {"CA21 = 0", "n.a.", "Concentration of A at bottom"},
        {"DAB = 1.5e-9", "n.a.", "Diffusivity coefficient (m^2/s)"},
        {"deltax = 5.0e-7", "n.a.", "Length of finite difference section"},
        {"kprime = 35", "n.a.", "First order reaction rate constant (1/s)"},
    };
    sample.rows.insert(sample.rows.end(), rest.begin(), rest.end());
    return sample;
}

}  // namespace

const DeqSample& deq_sample(int number)
{
    static const DeqSample samples[] = {heat_exchange(), baseball(), stirred_tank(), diffusion()};
    if (number < 1 || number > 4) throw std::out_of_range("no such sample problem");
    return samples[number - 1];
}

}  // namespace kes
