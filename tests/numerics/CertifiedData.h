#pragma once

// Reader of the reference data sets in tests/fixtures, shared by the tests and the benchmarks
// (so it does not depend on GoogleTest).

#include <fstream>
#include <locale>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace kes::testing {

// Certified values by name and the observations (y, x) of one data set; with several predictors
// xs holds each observation's x values in order (x their first).
struct CertifiedData {
    std::map<std::string, double> certified;
    std::vector<double> y;
    std::vector<double> x;
    std::vector<std::vector<double>> xs;
};

// The lines of a reference file without their line ends (LF or CR LF), leaving out blank lines and
// "#" comments; none when the file cannot be read.
inline std::vector<std::string> data_lines(const std::string& path)
{
    std::vector<std::string> lines;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (!line.empty() && line[0] != '#')
            lines.push_back(line);
    }
    return lines;
}

// Reads lines "certified <name> <value>" and "<y> <x1> [<x2> ...]", skipping blank lines and "#"
// comments, in the C locale. A file that cannot be read gives an empty data set.
inline CertifiedData read_certified_data(const std::string& path)
{
    CertifiedData data;
    for (const std::string& line : data_lines(path)) {
        std::istringstream fields(line);
        fields.imbue(std::locale::classic());
        if (line.rfind("certified ", 0) == 0) {
            std::string word;
            std::string name;
            double value = 0.0;
            fields >> word >> name >> value;
            data.certified[name] = value;
        } else {
            double y = 0.0;
            fields >> y;
            std::vector<double> xs;
            for (double x = 0.0; fields >> x;)
                xs.push_back(x);
            data.y.push_back(y);
            data.x.push_back(xs.empty() ? 0.0 : xs.front());
            data.xs.push_back(std::move(xs));
        }
    }
    return data;
}

}  // namespace kes::testing
