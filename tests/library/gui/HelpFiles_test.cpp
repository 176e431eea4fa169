#include "DataSet.h"
#include "FakeShell.h"
#include "HelpFiles.h"
#include "QtPrinters.h"
#include "ScriptedGenelContext.h"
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

// Only a program that opens compiled HTML help is used; another program that happens to be called
// "hh" is never started, and without any the user is told so.
TEST(HelpFiles, OnlyAHelpViewerOpensTheFile) {
    zbtest::ScriptedGenelContext genel;
    QTemporaryDir dir;
    const QString chm = dir.filePath(QStringLiteral("yardim.chm"));
    QFile(chm).open(QIODevice::WriteOnly);
    const QStringList topics{QStringLiteral("TDataSet=kayitlar.htm"),
                             QStringLiteral("TK_YedeklemeF=yedek.htm")};
    TDataSet form; // any object stands for a form; its class name picks the topic
    EXPECT_EQ(FormClassName(&form), QStringLiteral("TDataSet"));

    FakeShell shell;
    // An unrelated "hh" on the PATH and no viewer: nothing is started, the user is told.
    shell.programs[QStringLiteral("hh")] = QStringLiteral("/usr/bin/hh");
    genel.prompt->expect(QStringLiteral("Yardım dosyasını açacak bir program bulunamadı."));
    EXPECT_FALSE(RunCHMFile(chm, &form, topics));
    EXPECT_TRUE(genel.prompt->allAnswered());
    EXPECT_TRUE(shell.started.isEmpty());
    EXPECT_TRUE(shell.urls.isEmpty());
    EXPECT_FALSE(RunCHMFile(dir.filePath(QStringLiteral("yok.chm")), nullptr, topics));

    // The desktop names a program for help files: its handler opens the file.
    shell.mimeDefaults[kChmMimeType] = QStringLiteral("xchm.desktop");
    EXPECT_TRUE(RunCHMFile(chm, &form, topics));
    EXPECT_TRUE(RunCHMFile(chm, nullptr, topics));
    ASSERT_EQ(shell.urls.size(), 2);
    EXPECT_EQ(shell.urls[0], QUrl::fromLocalFile(chm));

    // kchmviewer takes the file; xchm, preferred, is told the form's topic.
    shell.programs[QStringLiteral("kchmviewer")] = QStringLiteral("/usr/bin/kchmviewer");
    EXPECT_TRUE(RunCHMFile(chm, &form, topics));
    shell.programs[QStringLiteral("xchm")] = QStringLiteral("/usr/bin/xchm");
    EXPECT_TRUE(RunCHMFile(chm, &form, topics));
    QObject other;
    EXPECT_TRUE(RunCHMFile(chm, &other, topics));
    EXPECT_TRUE(RunCHMFile(chm, nullptr, topics));
    ASSERT_EQ(shell.started.size(), 4);
    EXPECT_EQ(shell.started[0], (QStringList{QStringLiteral("/usr/bin/kchmviewer"), chm}));
    EXPECT_EQ(shell.started[1],
              (QStringList{QStringLiteral("/usr/bin/xchm"),
                           QStringLiteral("file:") + chm + QStringLiteral("#xchm:/kayitlar.htm")}));
    EXPECT_EQ(shell.started[2], (QStringList{QStringLiteral("/usr/bin/xchm"), chm}))
        << "a form without a line opens the file at its start";
    EXPECT_EQ(shell.started[3], (QStringList{QStringLiteral("/usr/bin/xchm"), chm}));
    EXPECT_EQ(shell.urls.size(), 2);
    for (const QStringList &started : std::as_const(shell.started))
        EXPECT_NE(started.first(), QStringLiteral("/usr/bin/hh"));
}
