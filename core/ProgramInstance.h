#pragma once

#include "KillClaim.h"
#include "SystemErrorText.h"
#include "Translator.h"

#include <QObject>
#include <QString>

#include <memory>

class QLocalServer;
class QLocalSocket;

namespace zb {

// One program per program folder. The first start holds a lock file below the folder for as long
// as it runs, a claim naming it (KillClaim: the lock of a program that was killed is taken over by
// the next start) and listens on
// a local socket named after the folder's canonical path, in a place only its user can reach. A
// later start on the same folder asks that program to show its window and ends; a start that can
// neither take the lock nor reach its holder says why and ends. Without this every due job would
// run once per started program, and both would write the same job files and logs. Only a regular
// file can be the lock: anything else under its name (a FIFO, a folder, a link) is reported and
// never opened, so no start waits on it.
class ProgramInstance : public QObject {
    Q_OBJECT
public:
    enum class Claim {
        Owner,      // this start holds the folder: it runs
        HandedOver, // the program holding the folder has shown its window: this start ends
        Refused,    // neither the lock nor its holder could be had: this start ends (reason())
    };

    explicit ProgramInstance(const QString &programFolder, QObject *parent = nullptr);
    ~ProgramInstance() override;

    // Translates the Turkish texts of reason() (the user's language file); none leaves them Turkish.
    void setTranslation(Translator translate) { m_translate = std::move(translate); }

    // Takes the folder's lock, or asks its holder to show its window. A holder that has only just
    // started may not listen yet: it is looked for during reachTimeoutMs. A holder that took the
    // request may still be busy starting (its window comes when its start is over): its answer is
    // waited for during answerTimeoutMs.
    Claim claim(int reachTimeoutMs = 5000, int answerTimeoutMs = 30000);

    // Why a claim was refused, or, for an owner, why later starts cannot reach it (a line for the
    // log; the program runs anyway). Turkish, as the user reads it.
    QString reason() const { return m_reason; }
    // What a start that handed over tells its user.
    static QString handedOverText();

    QString lockFilePath() const { return m_lockPath; }
    // The local socket's name: a path in the user's runtime folder when there is one, else a name
    // the local-socket layer puts in the temporary folder (restricted to the user either way).
    QString serverName() const { return m_serverName; }

signals:
    // A later start asked for the window. Its answer is sent only after the connected slots ran.
    void showRequested();

private:
    bool listen();
    void serve(QLocalSocket *socket);
    bool askHolderToShow(int connectTimeoutMs, int answerTimeoutMs);
    QString holderText() const;
    QString tr_(const QString &text) const { return translated(m_translate, text); }

    QString m_folder;
    QString m_lockPath;
    QString m_serverName;
    QString m_reason;
    Translator m_translate;
    KillClaim m_claim; // the lock file, held while this program runs
    QLocalServer *m_server = nullptr;
};

} // namespace zb
