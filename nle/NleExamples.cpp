/*
 * Builds four fixed sample problems once, on the first request, and hands them out by number from
 * 1 to 4. Each sample holds a title, a number, its grid rows and two trailing texts that are empty
 * in every sample but the second. A row is an equation, a guess and a comment; explicit rows get
 * kNotApplicable as their guess, implicit rows the guess written here.
 */
#include "nle/NleExamples.h"

#include <stdexcept>

namespace kes {

namespace {

// An explicit row has no start value, so its guess cell holds kNotApplicable; the equation text
// keeps its trailing blanks as written.
NleRow ee(const char* equation, const char* comment) { return {QLatin1String(equation), QLatin1String(kNotApplicable), QLatin1String(comment)}; }

// The guess is kept as text, so it must be something nle_guess_value reads, such as ".07" or "0";
// QLatin1String only wraps the pointer, which is sound for the string literals passed here.
NleRow nle(const char* equation, const char* guess, const char* comment)
{
    return {QLatin1String(equation), QLatin1String(guess), QLatin1String(comment)};
}

std::vector<NleExample> make_examples()
{
    // Index k holds example k + 1, which is what nle_example relies on.
    std::vector<NleExample> examples(4);
    // The if-then-else expressions give the real roots, or the real and imaginary parts of
    // complex ones.
    examples[0] = {QStringLiteral("Example 1 - Solution of a quadratic equation"), 11,
                   {
                       ee("a = 1   ", "constant of the equation: ax^2+bx+c=0"),
                       ee("b = -12 ", "constant of the equation: ax^2+bx+c=0"),
                       ee("c = 35 ", "constant of the equation: ax^2+bx+c=0"),
                       ee("disc = b^2-4*a*c   ", "discriminant of the equation: ax^2+bx+c=0"),
                       ee("x1 = if (disc>=0) then (-b+sqrt(disc))/(2*a) else (0) ", "First root for disc>=1"),
                       ee("x2 = if (disc>=0) then (-b-sqrt(disc))/(2*a) else (0) ", "Second root for disc>=1"),
                       ee("real1 = if (disc<0) then (-b/(2*a)) else 0   ", "real part of the first root for disc<0"),
                       ee("imag1 = if (disc<0) then (sqrt(-disc)/(2*a)) else 0   ",
                          "imaginary part of the first root for disc<0"),
                   },
                   {},
                   {}};
    // The only sample with exactly one implicit row, so the range controls show; its two trailing
    // texts, 0.04 and 0.1, lie around the guess .07. Its 11 names (V and ten explicit ones) match
    // 1 distinct implicit name plus 10 explicit rows.
    examples[1] = {QStringLiteral("Example 2 - Gas volume from SRK equation of state"), 12,
                   {
                       nle("f(V) = R*T/(V-b)-alpha*a/(V*(V+b))-P  ", ".07",
                           "Gas volume from SRK equation of state (V in L/g-mol)"),
                       ee("a = 0.42747*R^2*Tc^2/Pc  ", "SRK constant a"),
                       ee("b = 0.08664*R*Tc/Pc  ", "SRK constant b"),
                       ee("alpha = (1+m*(1-sqrt(T/Tc)))^2  ", "SRK constant alpha"),
                       ee("m = 0.48508+1.55171*omega-0.1561*omega^2  ", "SRK constant m"),
                       ee("Tc = 304.2  ", "Critical temperature (K)"),
                       ee("Pc = 72.9 ", "Critical pressure (atm)"),
                       ee("R = 0.08206  ", "Gas constant (L-atm/gmol-K)"),
                       ee("omega = 0.225  ", "Acentric factor"),
                       ee("T = 300  ", "Temperature (K)"),
                       ee("P = 100  ", "Pressure (atm)"),
                   },
                   QStringLiteral("0.04"),
                   QStringLiteral("0.1")};
    // Two implicit rows, D and fF. Rows use names defined further down (Re uses v, rho and vis),
    // which the analysis accepts since it only collects names and does not check row order.
    examples[2] = {QStringLiteral("Example 3 - Calculation of pipe diameter"), 12,
                   {
                       nle("f(D) = dp-2*fF*rho*v*v*L/D  ", "0.01",
                           "Calculation of pipe diameter for specified flowrate (D in m)"),
                       nle("f(fF) = if (Re<2100) then (fF-16/Re) else (fF-1/(4*log(Re*sqrt(fF))-0.4)^2) ", "0.001",
                           "Fanning's friction factor (Nikuradse's correlation for turbulent flow in a smooth pipe)"),
                       ee("rho = 46.048+T*(9.418+T*(-0.0329+T*(4.882e-5-T*2.895e-8)))  ", "Liquid density (kg/cu-m)"),
                       ee("vis = exp(-10.547+541.69/(T-144.53))  ", "Liquid viscosity (Pa-s)"),
                       ee("Re = D*v*rho/vis  ", "Reynolds number"),
                       ee("v = q/(pi*D^2/4)  ", "Flow velocity (m/s)"),
                       ee("dp = 103000  ", "Pressure drop (Pa)"),
                       ee("L = 100  ", "Pipe length (m)"),
                       ee("T = 25+273.15  ", "Temperature (K)"),
                       ee("pi=3.1416  ", ""),
                       ee("q = 0.0025  ", "Flow rate (cu-m/s)"),
                   },
                   {},
                   {}};
    // Six implicit rows and fourteen explicit ones; every name the right-hand sides use is defined
    // by some row, while y1 and y2 are defined but used nowhere, which the analysis allows.
    examples[3] = {QStringLiteral("Example 4 - Three phase bubble point"), 21,
                   {
                       nle("f(x11) = x11-0.2/(beta1+(1-beta1)*k11/k12)  ", "0", "Mole fraction of comp. 1 in liquid phase 1"),
                       nle("f(x21) = x21-0.8/(beta1+(1-beta1)*k21/k22) ", "1", "Mole fraction of comp. 2 in liquid phase 1"),
                       nle("f(x12) = x12-x11*k11/k12 ", "1", "Mole fraction of comp. 1 in liquid phase 2"),
                       nle("f(x22) = x22-x21*k21/k22  ", "0", "Mole fraction of comp. 2 in liquid phase 2"),
                       nle("f(t) = x11*(1-k11)+x21*(1-k21)  ", "100", "Bubble point temperature (deg. C)"),
                       nle("f(beta1) = (x11-x12)+(x21-x22)  ", "0.8", "Liquid phase split ratio [L1/(L1+L2)]"),
                       ee("p1 = 10^(7.62231-1417.9/(191.15+t))  ", "Vapor pressure of 1st component (mmHg)"),
                       ee("p2 = 10^(8.10765-1750.29/(235+t))  ", "Vapor pressure of 2nd component (mmHg)"),
                       ee("A = 1.7  ", "Van Laar equations constant A"),
                       ee("B = 0.7  ", "Van Laar equations constant B"),
                       ee("gamma11 = 10^(A*x21*x21/((A*x11/B+x21)^2))  ", "Activity coefficient of comp. 1 in liquid phase 1"),
                       ee("gamma21 = 10^(B*x11*x11/((x11+B*x21/A)^2)) ", "Activity coefficient of of comp. 2 in liquid phase 1"),
                       ee("gamma12 = 10^(A*x22*x22/((A*x12/B+x22)^2)) ", "Activity coefficient of of comp. 1 in liquid phase 2"),
                       ee("gamma22 = 10^(B*x12*x12/((x12+B*x22/A)^2))  ", "Activity coefficient of of comp. 2 in liquid phase 2"),
                       ee("k11 = gamma11*p1/760  ", "Vapor liquid equilibrium ratio of comp. 1 in liquid phase 1"),
                       ee("k21 = gamma21*p2/760 ", "Vapor liquid equilibrium ratio of comp. 2 in liquid phase 1"),
                       ee("k12 = gamma12*p1/760 ", "Vapor liquid equilibrium ratio of comp. 1 in liquid phase 2"),
                       ee("k22 = gamma22*p2/760  ", "Vapor liquid equilibrium ratio of comp. 2 in liquid phase 2"),
                       ee("y1 = k11*x11  ", "Mole fraction of comp. 1 in the vapor phase"),
                       ee("y2 = k21*x21  ", "Mole fraction of comp. 2 in the vapor phase"),
                   },
                   {},
                   {}};
    return examples;
}

}  // namespace

const NleExample& nle_example(int number)
{
    // A function-local static is initialized once, on the first call, with thread-safe
    // initialization in standard C++, and the references returned stay valid to the end of the
    // program.
    static const std::vector<NleExample> examples = make_examples();
    // Any number outside 1 to 4, 0 and negatives included, throws std::out_of_range instead of
    // indexing past the vector.
    if (number < 1 || number > static_cast<int>(examples.size())) throw std::out_of_range("no such example");
    return examples[static_cast<std::size_t>(number - 1)];
}

}  // namespace kes
