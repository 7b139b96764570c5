#include "estimation/femphasemissing1.h"

namespace qt {

void femphasemissing1(CIRow) {}

}  // namespace qt
