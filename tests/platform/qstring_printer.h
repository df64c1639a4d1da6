#pragma once

// QString values in GoogleTest's failure messages as quoted text, not as bytes.

#include <QString>

#include <ostream>

inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }
