#pragma once

// What a backup run ends with, whatever its kind, told without translation: the engines report
// what happened, and the texts are translated once, where the log line and the popup text are
// made.

#include "Translator.h"

#include <QList>
#include <QMetaType>
#include <QString>

namespace zb::backup {

// The status texts of every engine, untranslated.
namespace status {
inline const QString kBasarili = QStringLiteral("Başarılı");
inline const QString kBasarisiz = QStringLiteral("Başarısız.");
inline const QString kHedefMevcut = QStringLiteral("Hedef dizin mevcut.");
inline const QString kHedefGecersiz = QStringLiteral("Hedef dizin geçersiz.");
inline const QString kKaynakYok = QStringLiteral("Kaynak dizin bulunamadı.");
inline const QString kHedefOlusturulamadi = QStringLiteral("Hedef dizin oluşturulamadı.");
inline const QString kKlasorOkunamadi = QStringLiteral("Bazı klasörler okunamadı.");
inline const QString kDosyaKopyalanamadi = QStringLiteral("Bazı dosyalar yedeklenemedi.");
inline const QString kArsivOlusturulamadi = QStringLiteral("Arşiv oluşturulamadı.");
inline const QString kArsivOkunamiyor = QStringLiteral("Arşiv okunamıyor.");
inline const QString kIkinciHedef = QStringLiteral("İkinci hedefe kopyalanamadı.");
inline const QString kIptal = QStringLiteral("İptal edildi.");
// What the popup of a whole database backup says.
inline const QString kTamamlandi = QStringLiteral("Yedekleme İşlemi Tamamlandı.");
} // namespace status

// Why a run, or one step of it, failed: a fixed text (one of the status texts, or another text of
// the program's; empty when there is none) and a detail (a path, a server's or the system's
// message; empty when there is none). Neither is translated here.
struct RunReason {
    QString text;
    QString detail;
    // A second fixed text that says what the failure left (for example what became of a database
    // a restore was to replace); empty when there is nothing to say. Not translated here.
    QString note = {};

    bool isEmpty() const { return text.isEmpty() && detail.isEmpty() && note.isEmpty(); }
    // The fixed text through tr, then the detail with the system's statements in it through tr
    // (systemErrorText); a space between the two unless the fixed text ends with one. The note,
    // through tr, comes last, on a line of its own after a detail.
    QString translatedText(const Translator &tr = {}) const;
};

// One line of a run's backup log; the module, job name, date and time are the log writer's.
struct RunLogEntry {
    QString source;
    QString target;
    bool success = false;
    QString reason;    // untranslated, one of the status texts; empty on success
    QString detail;    // a path and the system's message; not translated
    QString note = {}; // what the failure left (RunReason::note), untranslated; empty: nothing

    RunReason why() const { return {reason, detail, note}; }
    // The line's DURUMU: "Başarılı", or "Başarısız." directly followed by the reason (see
    // RunReason::translatedText); each fixed text through `tr` when given.
    QString statusText(const Translator &tr = {}) const;
};

// What a run made.
enum class RunOutcome {
    Whole,   // a complete backup: the job's last run is stored and its old backups cleaned up
    Partial, // a backup, but not a whole one: the last run is stored, the old backups stay
    Nothing, // no backup: the job stays due
};
// The outcome of a run that made a backup (made) and a whole one (whole).
RunOutcome runOutcome(bool made, bool whole);

// What every engine's run ends with, whatever its kind. One outcome rule for all: a run that made
// a backup is stamped, also when it is not a whole one, so the next run comes at its normal time;
// only after a whole backup are the job's old backups cleaned up by its rule; a backup that was
// made is handed to the chat program when the job asks for it and it is one file. A run that
// made nothing is not stamped and the job stays due.
struct RunResult {
    RunOutcome outcome = RunOutcome::Nothing;
    // What the run's popup says, untranslated: a status text (status::kBasarili,
    // status::kBasarisiz, status::kHedefMevcut, status::kTamamlandi; empty: nothing to say) and,
    // on a line below it, why.
    QString status;
    RunReason reason;
    QString targetPath;            // the run folder or file that was written
    QList<RunLogEntry> logEntries; // the run's backup-log lines, in order
    bool handOver = true;          // the backup is one file the chat program may take

    bool made() const { return outcome != RunOutcome::Nothing; }
    bool whole() const { return outcome == RunOutcome::Whole; }
    // The popup's text: the status through tr and, on its own line, the reason; empty when the
    // result has nothing to say.
    QString popupText(const Translator &tr = {}) const;
};

} // namespace zb::backup

Q_DECLARE_METATYPE(zb::backup::RunResult)
