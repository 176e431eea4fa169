#include "DataSet.h"
#include "FakeShell.h"
#include "QtPrinters.h"
#include "ScriptedContext.h"
#include "ShellFiles.h"
#include "TextFile.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPainter>
#include <QPrinter>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QThread>

#include <cups/cups.h>

using namespace zb;
using zbtest::FakeShell;

// A page printed through Qt's PDF output is a ready print file that holds its text; spooling it needs
// a printer, and without one the spooler's failure comes back.
TEST(Printing, APdfPageHoldsItsTextAndAMissingPrinterFails) {
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("sayfa.pdf"));
    {
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        QPainter painter;
        ASSERT_TRUE(painter.begin(&printer));
        painter.setFont(QFont(QStringLiteral("DejaVu Sans"), 14));
        painter.drawText(QPointF(100, 300), QStringLiteral("Yedekleme raporu 125,50 TL"));
        painter.end();
    }
    QProcess text;
    text.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    ASSERT_TRUE(text.waitForFinished(30000)) << "pdftotext (poppler-utils) is needed";
    EXPECT_EQ(text.exitCode(), 0);
    EXPECT_TRUE(QString::fromUtf8(text.readAllStandardOutput())
                    .contains(QStringLiteral("Yedekleme raporu 125,50 TL")));

    EXPECT_EQ(SpoolFile(dir.filePath(QStringLiteral("yok.prn")), QStringLiteral("Herhangi")),
              kSpoolFileNotReadable);
    const int missing = SpoolFile(pdf, QStringLiteral("Olmayan_Yazici_7f3a"));
    EXPECT_NE(missing, 0);
    EXPECT_NE(missing, kSpoolFileNotReadable);

    // A print service that cannot be reached gives the code the header promises, for a named
    // printer and for the default one: a loopback port nobody listens on stands for it.
    quint16 closedPort = 0;
    {
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
        closedPort = probe.serverPort();
    }
    const QByteArray server = "127.0.0.1:" + QByteArray::number(closedPort);
    cupsSetServer(server.constData());
    EXPECT_EQ(SpoolFile(pdf, QStringLiteral("Herhangi")), kSpoolServiceUnavailable);
    EXPECT_EQ(SpoolFile(pdf, QString()), kSpoolServiceUnavailable);
    cupsSetServer(nullptr);
}
