#pragma once

#include "DataSet.h"
#include "JobTables.h"
#include "Translator.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>

class QComboBox;
class QWidget;

namespace zb {
class TZbGenelCmp;
class TZbStorage;
class TFileSearch;
class TsSkinManagerZB;
} // namespace zb

namespace zb::backup {

class Scheduler;

// What the service's windows use of the program, handed down to them by the main form that makes
// it: the general component (messages, folders, translation), the settings store, the skin
// manager, the form translator, the three job tables, the scheduler that starts runs and the
// in-memory copies of the run logs. The windows reach nothing else of the main form.
//
// It is also where a job editor tells that a job was stored or deleted (jobStored), so every list
// of jobs can follow whoever opened the editor.
class WindowServices : public QObject {
    Q_OBJECT
public:
    // The parts the main form hands over. Each may be missing; what needs a missing part does
    // nothing (or, for the tables, reads the job files directly).
    struct Parts {
        TZbGenelCmp *genelCmp = nullptr;
        TZbStorage *settings = nullptr;
        TsSkinManagerZB *skin = nullptr;
        TFileSearch *fileSearch = nullptr;
        std::array<TMemTable *, 3> tables{}; // by JobKind
        Scheduler *scheduler = nullptr;
        QStringList *backupLog = nullptr;  // the lines of "backup2.ask"
        QStringList *restoreLog = nullptr; // the lines of "restore2.ask"
        // The program's caption, which the windows show as theirs.
        std::function<QString()> caption;
        // Loads a table from a job file, telling the user what the file holds that the table
        // cannot take; without it the file is read as it is.
        std::function<void(TDataSet &table, const QString &fileName)> loadTable;
        // Reloads the three job tables from their files.
        std::function<void()> reloadTables;
    };

    explicit WindowServices(QObject *parent = nullptr);
    WindowServices(Parts parts, QObject *parent = nullptr);

    void setParts(Parts parts);
    void setGenelCmp(TZbGenelCmp *genelCmp);

    TZbGenelCmp *genelCmp() const { return m_parts.genelCmp; }
    TZbStorage *settings() const { return m_parts.settings; }
    TsSkinManagerZB *skin() const { return m_parts.skin; }
    TFileSearch *fileSearch() const { return m_parts.fileSearch; }
    Scheduler *scheduler() const { return m_parts.scheduler; }
    TMemTable *table(JobKind kind) const;
    QStringList *backupLog() const { return m_parts.backupLog; }
    QStringList *restoreLog() const { return m_parts.restoreLog; }

    // A fixed text in the user's language (the text itself without the general component).
    QString translate(const QString &text) const;
    Translator translator() const;
    // Runs a handler of a window: a refusal ends it quietly, any other error is shown.
    bool guard(const std::function<void()> &handler) const;

    QString caption() const;
    // A window translates its texts from the language file when it is created.
    void translateForm(QWidget *form) const;

    void loadTable(TDataSet &table, const QString &fileName) const;
    void reloadTables() const;
    // Fills a combo with the groups of a table, with "Hepsi" first (selected) when hepsi is set.
    void fillGroupList(QComboBox *combo, TDataSet &table, bool hepsi) const;

    // Starts the named job of the kind (see Scheduler::YedekBaslat).
    void startBackup(JobKind kind, const QString &name, bool Manuel, bool Bekle) const;

    // Raises jobStored: a job editor wrote a job of the kind into its file, or removed one. name
    // is the job to select in a list (empty: none).
    void announceJobStored(JobKind kind, const QString &name);

signals:
    void jobStored(zb::backup::JobKind kind, const QString &name);

private:
    Parts m_parts;
};

} // namespace zb::backup
