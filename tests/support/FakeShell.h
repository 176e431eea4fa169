#pragma once

// A shell for tests of the routines that hand files and addresses to the desktop or start
// programs: it stands in for the real one while it lives.

#include "ShellFiles.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QUrl>

namespace zbtest {

// Records what would have been handed to the desktop or started, and answers as told.
class FakeShell : public zb::ShellHandler {
public:
    FakeShell() { zb::setShellHandler(this); }
    ~FakeShell() override { zb::setShellHandler(nullptr); }
    bool openUrl(const QUrl &url) override {
        urls << url;
        return answer;
    }
    bool startDetached(const QString &program, const QStringList &arguments) override {
        started << (QStringList{program} + arguments);
        return answer;
    }
    QString findExecutable(const QString &name) override { return programs.value(name); }
    QString defaultApplication(const QString &mimeType) override { return mimeDefaults.value(mimeType); }

    bool answer = true;
    QMap<QString, QString> programs;
    QMap<QString, QString> mimeDefaults;
    QList<QUrl> urls;
    QList<QStringList> started;
};

} // namespace zbtest
