/*
 * Returns the stored example tables as lists of text lines in the layout that sample_table_lines
 * documents: the title, a line with the row and column counts, the header line, then one line per
 * data row. Each call builds a new list, so the caller owns what it gets.
 */
#include "table/TableSamples.h"

namespace kes {

// n picks the table: 1, 2 or 3. The Examples menu's random table comes from kRandomSampleFormulas
// instead.
QStringList sample_table_lines(int n)
{
    switch (n) {
    // Vapour-pressure table: its count line gives 10 rows and 9 columns. Seven of its headers are
    // name=formula items with no blanks inside, because single blanks separate the header items.
    // The stored values are what those formulas give; for example, TK=TC+273.15 gives 236.45 for
    // TC = -36.7, and Trec=1/TK gives 0.00422922.
    case 1:
        return {
            QStringLiteral("Fitting Polynomials to vapor pressure data"),
            QStringLiteral("10 9 "),
            QStringLiteral("TC P TK=TC+273.15 logP=log(P) Trec=1/TK logT=log(TK) T2=TK*TK "
                           "var11=15917.8-248.69*TK+1.47168*TK^2-0.00391701*TK^3 "
                           "var1=(P-(var11+3.96315e-06*TK^4))^2/(10-5)"),
            QStringLiteral("-36.7 1 236.45 0 0.00422922 2.3737393 55908.603 -12386.641 0.01369956"),
            QStringLiteral("-19.6 5 253.55 0.69897 0.003944 2.4040636 64287.603 -16374.51 0.01002502"),
            QStringLiteral("-11.5 10 261.65 1. 0.0038219 2.4177207 68460.723 -18564.076 0.09668907"),
            QStringLiteral("-2.6 20 270.55 1.30103 0.00369617 2.4322475 73197.303 -21212.899 0.21825024"),
            QStringLiteral("7.6 40 280.75 1.60206 0.00356189 2.4483198 78820.563 -24582.289 0.05032251"),
            QStringLiteral("15.4 60 288.55 1.7781513 0.0034656 2.4602211 83261.103 -27414.131 0.00059932"),
            QStringLiteral("26.1 100 299.25 2. 0.00334169 2.4760342 89550.563 -31680.967 0.10779903"),
            QStringLiteral("42.2 200 315.35 2.30103 0.00317108 2.4987928 99445.623 -38992.585 0.10277985"),
            QStringLiteral("60.6 400 333.75 2.60206 0.00299625 2.5234213 1.1139E+05 -48772.586 0.01679867"),
            QStringLiteral("80.1 760 353.25 2.8808136 0.00283086 2.5480822 1.2479E+05 -60951.285 0.08554146"),
        };
    // Heat-capacity table: 18 rows of two plain columns. The rows sit three to a source line only
    // for layout; each literal is still its own list item and so its own table line.
    case 2:
        return {
            QStringLiteral("Heat capacity of Hydrogen Bromide"), QStringLiteral("18 2 "), QStringLiteral("T Cp"),
            QStringLiteral("118.99 10.79"), QStringLiteral("120.76 10.8"),  QStringLiteral("122.71 10.86"),
            QStringLiteral("125.48 10.93"), QStringLiteral("127.31 10.99"), QStringLiteral("130.06 10.96"),
            QStringLiteral("132.41 10.98"), QStringLiteral("135.89 11.03"), QStringLiteral("139.02 11.08"),
            QStringLiteral("140.25 11.1"),  QStringLiteral("145.61 11.19"), QStringLiteral("153.45 11.25"),
            QStringLiteral("158.03 11.4"),  QStringLiteral("162.72 11.61"), QStringLiteral("167.67 11.69"),
            QStringLiteral("172.86 11.91"), QStringLiteral("177.52 12.07"), QStringLiteral("182.09 12.32"),
        };
    // Heat-of-hardening table: 13 rows of five plain columns, with no formulas in the header.
    case 3:
        return {
            QStringLiteral("Heat of hardening of portland cement"),
            QStringLiteral("13 5 "),
            QStringLiteral("Wpc1 Wpc2 Wpc3 Wpc4 hard_heat"),
            QStringLiteral("7 26 6 60 78.7"),
            QStringLiteral("1 29 15 52 74.3"),
            QStringLiteral("11 56 8 20 104.3"),
            QStringLiteral("11 31 8 47 87.6"),
            QStringLiteral("7 52 6 33 95.9"),
            QStringLiteral("11 55 9 22 109.2"),
            QStringLiteral("3 71 17 6 102.7"),
            QStringLiteral("1 31 22 44 72.5"),
            QStringLiteral("2 54 18 22 93.1"),
            QStringLiteral("21 47 4 26 115.9"),
            QStringLiteral("1 40 23 34 83.8"),
            QStringLiteral("11 66 9 12 113.3"),
            QStringLiteral("10 68 8 12 109.4"),
        };
    // Any other n, including 0 and negatives, gives an empty list.
    default: return {};
    }
}

}  // namespace kes
