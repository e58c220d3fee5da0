#pragma once
// A Qt Test program over the window's own application object (its event-boundary catch
// included), on the offscreen platform unless a display is asked for.

#include <QTest>

#include "ui/application.h"

#define QS_UI_TEST_MAIN(TestClass)                        \
  int main(int argc, char** argv) {                       \
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) { \
      qputenv("QT_QPA_PLATFORM", "offscreen");            \
    }                                                     \
    qs::ui::Application application(argc, argv);          \
    TestClass test;                                       \
    return QTest::qExec(&test, argc, argv);               \
  }
