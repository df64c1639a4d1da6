#pragma once

#include "tests/platform/qstring_printer.h"
#include <QString>

#include <ostream>

