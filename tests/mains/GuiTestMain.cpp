// The main of every test program: an application object on the offscreen platform, so widget
// tests run without a display.
#include "ProcessLocale.h"

#include <QApplication>

#include <gtest/gtest.h>

int main(int argc, char **argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // The C library's locale the program has (see app/main.cpp), so the tests run what it runs.
    zb::useCCaseAndNumbersInProcess();
    QApplication::setApplicationName(QStringLiteral("ZEMBRAKO Yedekleme Servisi"));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
