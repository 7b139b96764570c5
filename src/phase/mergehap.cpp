#include "phase/mergehap.h"

namespace qt {

void mergehap(CIRow) {}

}  // namespace qt
