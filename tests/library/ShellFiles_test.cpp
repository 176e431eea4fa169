/*
 * Checks the shell and small-file helpers from the outside. ShellExec, WebTo and MailTo run
 * against a FakeShell made inside each test: its started list holds each program's argument list
 * and its urls list holds each address handed to the desktop, so counts and order can be compared.
 * One test starts a real program instead. StringSaveToFile, FileLoadToString and ZbWriteIniFile
 * are checked on temporary directories and in-memory lists. The ZbDelay tests time waits against a
 * thread timer and against events posted from other threads.
 */
#include "DataSet.h"
#include "FakeShell.h"
#include "QtPrinters.h"
#include "ScriptedContext.h"
#include "ShellFiles.h"
#include "TextFile.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <cups/cups.h>

#include <atomic>
#include <thread>

using namespace zb;
using zbtest::FakeShell;

namespace {

// A missing file reads as "<missing>" rather than as empty bytes, so a file that was never written
// cannot pass for one saved from an empty string.
QByteArray readAll(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

} // namespace

TEST(ShellExec, ProgramsStartWithArgumentsDocumentsAndAddressesGoToTheDesktop) {
    QTemporaryDir dir;
    const QString doc = dir.filePath(QStringLiteral("rapor.pdf"));
    const QString tool = dir.filePath(QStringLiteral("araç.sh"));
    // The document is created empty and left without the execute bit, so ShellExec treats it as
    // something to open rather than to run.
    QFile(doc).open(QIODevice::WriteOnly);
    {
        QFile f(tool);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("#!/bin/sh\n");
    }
    // Setting the owner execute bit is what sends the script to started instead of urls, as the
    // expectations below show.
    QFile::setPermissions(tool, QFile::permissions(tool) | QFileDevice::ExeOwner);

    FakeShell shell;
    shell.programs[QStringLiteral("notepad")] = QStringLiteral("/usr/bin/notepad");
    // The argument text is split into words like a command line: the quoted "a b.txt" stays one
    // word without its quotes, and ";" is just a character inside "x;rm", so it never separates
    // commands.
    EXPECT_TRUE(ShellExec(QStringLiteral("notepad"), QStringLiteral("\"a b.txt\" x;rm -rf y")));
    EXPECT_TRUE(ShellExec(tool, QString()));
    EXPECT_TRUE(ShellExec(doc, QStringLiteral("ignored")));
    EXPECT_TRUE(ShellExec(QStringLiteral("https://www.zembrako.com/?a=1")));
    EXPECT_TRUE(ShellExec(QStringLiteral("mailto:destek@zembrako.com")));
    EXPECT_FALSE(ShellExec(dir.filePath(QStringLiteral("yok.txt"))));
    EXPECT_FALSE(ShellExec(QStringLiteral("olmayanprogram")));
    EXPECT_FALSE(ShellExec(QString()));

    // Only two programs and three addresses are recorded: the missing file, the unknown program
    // name and the empty string fail without starting or opening anything.
    ASSERT_EQ(shell.started.size(), 2);
    EXPECT_EQ(shell.started[0],
              (QStringList{QStringLiteral("/usr/bin/notepad"), QStringLiteral("a b.txt"),
                           QStringLiteral("x;rm"), QStringLiteral("-rf"), QStringLiteral("y")}));
    EXPECT_EQ(shell.started[1], QStringList{tool});
    ASSERT_EQ(shell.urls.size(), 3);
    EXPECT_EQ(shell.urls[0], QUrl::fromLocalFile(doc));
    EXPECT_EQ(shell.urls[1], QUrl(QStringLiteral("https://www.zembrako.com/?a=1")));
    EXPECT_EQ(shell.urls[2], QUrl(QStringLiteral("mailto:destek@zembrako.com")));

    // Setting answer to false makes the fake's hand-over to the desktop fail.
    shell.answer = false;
    EXPECT_FALSE(ShellExec(doc)) << "a hand-over that fails is reported";
}

// The quotes make the whole path one argument for touch; had a shell parsed it, the ";" and ">"
// would have made a file "c" in the directory, which the last check rules out.
TEST(ShellExec, ARealProgramGetsItsArgumentsWithoutAShell) {
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("a b;echo x >c"));
    ASSERT_TRUE(ShellExec(QStringLiteral("touch"), u'"' + target + u'"'));
    QElapsedTimer guard;
    guard.start();
    // The started program runs on its own, so the test polls for the file rather than checking
    // right after ShellExec returns.
    while (!QFile::exists(target) && guard.elapsed() < 120000) // a safety limit only
        QThread::msleep(20);
    EXPECT_TRUE(QFile::exists(target));
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("c"))));
}

TEST(WebAndMail, AddressesGoToTheDesktop) {
    FakeShell shell;
    WebTo(QStringLiteral("www.zembrako.com"));
    MailTo(QStringLiteral("destek@zembrako.com"));
    ASSERT_EQ(shell.urls.size(), 2);
    EXPECT_EQ(shell.urls[0], QUrl(QStringLiteral("http://www.zembrako.com")));
    EXPECT_EQ(shell.urls[1], QUrl(QStringLiteral("mailto:destek@zembrako.com")));
}

TEST(SmallFiles, SavedAsLinesInTheAnsiCodePageAtomically) {
    QTemporaryDir dir;
    // The first save also creates the missing "alt" directory.
    const QString path = dir.filePath(QStringLiteral("alt/not.txt"));
    // The lone "\n" and the "\r\n" both come out as "\r\n", and a final "\r\n" is added after the
    // last line, as the expected bytes show.
    StringSaveToFile(QStringLiteral("Çağrı\nikinci\r\nson"), path);
    EXPECT_EQ(readAll(path), QByteArray("\xC7\x61\xF0r\xFD\r\nikinci\r\nson\r\n"));
    StringSaveToFile(QStringLiteral("€ ≠"), path);
    EXPECT_EQ(readAll(path), QByteArray("\xEF\xBB\xBF") + QStringLiteral("€ ≠\r\n").toUtf8())
        << "a character outside the code page: UTF-8 with a byte-order mark, nothing turned into ?";
    // An empty string gives a file of zero bytes, with no line end added.
    StringSaveToFile(QString(), path);
    EXPECT_EQ(readAll(path), QByteArray());
    // Hidden files are listed too, so a leftover temporary file with a dot name would also show up
    // here.
    EXPECT_EQ(QDir(dir.filePath(QStringLiteral("alt"))).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("not.txt")})
        << "no temporary file is left behind";

    // A plain file named "dosya" stands where a directory would have to be created, so the save
    // cannot make its path and raises FileError.
    QFile blocker(dir.filePath(QStringLiteral("dosya")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    EXPECT_THROW(StringSaveToFile(QStringLiteral("x"), dir.filePath(QStringLiteral("dosya/alt.txt"))),
                 FileError);
}

TEST(SmallFiles, ValueOfANameInAFile) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("ayar.ini"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The file holds a section line, a value that itself contains "=", a second spelling of the
    // first name and a line with a non-ASCII byte.
    f.write("[GENEL]\r\nSunucu=192.168.1.5\r\nYOL=C:\\Veri=1\r\nsunucu=ikinci\r\nBo\xFE=\xFE\r\n");
    f.close();
    // Names match without regard to case and the first matching line wins, so "sunucu=ikinci"
    // further down is never returned.
    EXPECT_EQ(FileLoadToString(path, QStringLiteral("SUNUCU")), QStringLiteral("192.168.1.5"));
    // Only the first "=" separates name from value, so "C:\Veri=1" comes back whole.
    EXPECT_EQ(FileLoadToString(path, QStringLiteral("yol")), QStringLiteral("C:\\Veri=1"));
    // The raw byte is read through the code page, so a QString name and value match it.
    EXPECT_EQ(FileLoadToString(path, QStringLiteral("Boş")), QStringLiteral("ş"));
    // A section header is not a name; it and a missing file both give an empty string.
    EXPECT_EQ(FileLoadToString(path, QStringLiteral("GENEL")), QString());
    EXPECT_EQ(FileLoadToString(dir.filePath(QStringLiteral("yok.ini")), QStringLiteral("Sunucu")), QString());
}

TEST(IniLists, ValuesGoIntoTheirSectionOnce) {
    struct Case {
        QStringList before;
        const char *section, *name, *value;
        QStringList after;
    };
    const QString a = QStringLiteral("[A]"), b = QStringLiteral("[B]");
    // A new name goes after the last line of its section, before the next header; a missing
    // section is appended at the end with its header; section names match without regard to case.
    const Case cases[] = {
        {{}, "A", "x", "1", {a, QStringLiteral("x=1")}},
        {{a, QStringLiteral("x=1"), b, QStringLiteral("y=2")},
         "A",
         "z",
         "3",
         {a, QStringLiteral("x=1"), QStringLiteral("z=3"), b, QStringLiteral("y=2")}},
        {{a, QStringLiteral("x=1"), b}, "B", "z", "3", {a, QStringLiteral("x=1"), b, QStringLiteral("z=3")}},
        {{a, QStringLiteral("x=1")},
         "C",
         "z",
         "3",
         {a, QStringLiteral("x=1"), QStringLiteral("[C]"), QStringLiteral("z=3")}},
        // A name already there takes the new value in its place; further copies of it go.
        {{a, QStringLiteral("x=1"), QStringLiteral("y=2"), b},
         "a",
         "X",
         "9",
         {a, QStringLiteral("X=9"), QStringLiteral("y=2"), b}},
        {{a, QStringLiteral("x=1"), QStringLiteral("x=2"), QStringLiteral(" x = 3"), b,
          QStringLiteral("x=4")},
         "A",
         "x",
         "5",
         {a, QStringLiteral("x=5"), b, QStringLiteral("x=4")}},
        {{a, QStringLiteral(" [B] "), QStringLiteral("x=1")},
         "A",
         "x",
         "2",
         {a, QStringLiteral("x=2"), QStringLiteral(" [B] "), QStringLiteral("x=1")}},
    };
    // In the last two cases the spaced " x = 3" still counts as x and is removed, x under [B] is
    // left alone, and the padded " [B] " still ends section A, so its x=1 stays.
    for (const Case &c : cases) {
        QStringList list = c.before;
        ZbWriteIniFile(list, QString::fromLatin1(c.section), QString::fromLatin1(c.name),
                       QString::fromLatin1(c.value));
        EXPECT_EQ(list, c.after) << c.section << ' ' << c.name;
    }
    // Writing the same name twice leaves one line holding the second value.
    QStringList twice;
    ZbWriteIniFile(twice, QStringLiteral("A"), QStringLiteral("k"), QStringLiteral("1"));
    ZbWriteIniFile(twice, QStringLiteral("A"), QStringLiteral("k"), QStringLiteral("2"));
    EXPECT_EQ(twice, (QStringList{a, QStringLiteral("k=2")}));
}

namespace {
// Counts the events it is given.
class EventCounter : public QObject {
public:
    std::atomic<int> received{0};
    // Only QEvent::User is counted and marked handled; every other event goes on to QObject's
    // handler.
    bool event(QEvent *e) override {
        if (e->type() == QEvent::User) {
            ++received;
            return true;
        }
        return QObject::event(e);
    }
};
} // namespace

// Nothing for 0 or less; with nothing arriving, the whole time, and a timer of the thread neither
// ends the wait nor runs during it.
TEST(Delay, WaitsTheWholeTimeWhenNothingArrives) {
    QCoreApplication::processEvents(); // what earlier tests left is seen
    QElapsedTimer t;
    t.start();
    // Zero and negative times return at once; the 1000 ms bound only leaves room for a slow
    // machine.
    ZbDelay(0);
    ZbDelay(-5);
    EXPECT_LT(t.elapsed(), 1000);
    int ticks = 0;
    QTimer timer;
    // A 5 ms timer would tick about a dozen times in 60 ms if ZbDelay ran the thread's events; a
    // count of 0 shows it does not.
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    timer.start(5);
    t.restart();
    ZbDelay(60);
    // 59 rather than 60 allows for millisecond rounding of the elapsed time.
    EXPECT_GE(t.elapsed(), 59);
    EXPECT_EQ(ticks, 0);
}

// An event posted to the thread from another one ends the wait at once; it is left for the
// thread's event loop, which delivers it afterwards.
TEST(Delay, ReturnsWhenAnEventArrivesAndProcessesNone) {
    QCoreApplication::processEvents();
    EventCounter receiver;
    std::atomic<int> posted{0};
    std::atomic<bool> stop{false};
    // The first post comes after 100 ms, so a wait that ended earlier would leave posted at 0 and
    // fail the check below; posts then repeat every 20 ms.
    std::thread poster([&] {
        QThread::msleep(100);
        while (!stop) { // until the wait has seen one
            ++posted;
            QCoreApplication::postEvent(&receiver, new QEvent(QEvent::User));
            QThread::msleep(20);
        }
    });
    QElapsedTimer t;
    t.start();
    // The 20-second limit is far beyond the test's run, so returning under 10 seconds can only
    // come from a posted event.
    ZbDelay(20000);
    const qint64 waited = t.elapsed();
    // Read before stopping the thread, since posts keep coming until then.
    const int postedBeforeReturn = posted;
    stop = true;
    poster.join();
    EXPECT_GE(postedBeforeReturn, 1); // ended by a posted event, not before one came
    EXPECT_LT(waited, 10000);
    EXPECT_EQ(receiver.received, 0); // nothing was processed
    // Delivering the queue now hands over every event posted, including any that came after the
    // wait ended, so the count equals posted.
    QCoreApplication::sendPostedEvents(&receiver);
    EXPECT_EQ(receiver.received, int(posted));
}

// An event that arrived before, and is still waiting for the event loop, does not end the next
// waits: a delay called again and again waits each time instead of spinning.
TEST(Delay, AnEventAlreadyWaitingDoesNotEndTheNextWait) {
    QCoreApplication::processEvents();
    EventCounter receiver;
    // The event is posted and the thread joined before any wait starts, so it is already queued.
    std::thread poster([&] { QCoreApplication::postEvent(&receiver, new QEvent(QEvent::User)); });
    poster.join();
    ZbDelay(20000); // ended by the event posted from the other thread
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        QElapsedTimer t;
        t.start();
        // Each wait runs its full 150 ms although the event is still undelivered; a wait that
        // returned at once on it would loop without pausing.
        ZbDelay(150);
        EXPECT_GE(t.elapsed(), 149);
    }
    EXPECT_EQ(receiver.received, 0);
    QCoreApplication::sendPostedEvents(&receiver);
    // The single event was never lost, only left for delivery.
    EXPECT_EQ(receiver.received, 1);
}
