// The main of the test programs of the widget-free libraries: a core application only, so these
// tests prove that the core and the backup service run without a display or a platform plugin.
#include "ProcessLocale.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    // The C library's locale the program has (see app/main.cpp), so the tests run what it runs.
    zb::useCCaseAndNumbersInProcess();
    QCoreApplication::setApplicationName(QStringLiteral("ZEMBRAKO Yedekleme Servisi"));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
