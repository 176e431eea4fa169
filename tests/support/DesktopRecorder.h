#pragma once

#include "DesktopOpen.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

namespace zbtest {

// While it lives, desktop hand-offs are recorded instead of made: addresses opened and programs
// started. Each can be told to fail, as a desktop without a handler or a program that does not
// start would.
class DesktopRecorder {
public:
    struct Start {
        QString program;
        QStringList arguments;
    };

    DesktopRecorder() {
        m_previousOpener = zb::setUrlOpener([this](const QUrl &url) {
            opened << url;
            return openSucceeds;
        });
        m_previousStarter =
            zb::setProgramStarter([this](const QString &program, const QStringList &args, QString *error) {
                started << Start{program, args};
                if (!startSucceeds && error)
                    *error = QStringLiteral("Process failed to start: Permission denied");
                return startSucceeds;
            });
    }
    ~DesktopRecorder() {
        zb::setUrlOpener(std::move(m_previousOpener));
        zb::setProgramStarter(std::move(m_previousStarter));
    }
    DesktopRecorder(const DesktopRecorder &) = delete;
    DesktopRecorder &operator=(const DesktopRecorder &) = delete;

    QList<QUrl> opened;
    QList<Start> started;
    bool openSucceeds = true;
    bool startSucceeds = true;

private:
    zb::UrlOpener m_previousOpener;
    zb::ProgramStarter m_previousStarter;
};

} // namespace zbtest
