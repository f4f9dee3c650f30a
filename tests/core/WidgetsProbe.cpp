// Built only by a test that expects the build to fail: the core has no Widgets include path.
#include "drawing/TDrawingEngine.h"

#include <QWidget>

int probe() {
    return sizeof(QWidget);
}
